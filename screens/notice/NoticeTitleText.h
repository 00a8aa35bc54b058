#pragma once

#include <QHash>
#include <QTextDocument>
#include <QWidget>

namespace kx {

/// A notice title in the semi-bold 16-point style, wrapped over as many lines as it needs,
/// followed inline by the "New" image while the notice is recent. The title is set as plain
/// text: markup in it is shown, never interpreted. The title is laid out again only when its
/// text or the width it is laid out for changes: the heights asked for other widths are kept.
class NoticeTitleText : public QWidget {
    Q_OBJECT
public:
    NoticeTitleText(const QString &title, bool isNew, QWidget *parent = nullptr);

    /// Shows another title; nothing is laid out again when it is the one shown.
    void setTitle(const QString &title, bool isNew);

    QString text() const { return m_title; }
    bool isNew() const { return m_isNew; }
    const QTextDocument &document() const { return m_document; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void fill();
    /// Lays the document out for `width` unless it already is.
    void layOutFor(int width) const;

    QString m_title;
    bool m_isNew;
    mutable QTextDocument m_document;
    /// The width the document is laid out for; -1 before the first layout.
    mutable int m_laidOutWidth = -1;
    /// The height of the title at each width asked for since the text last changed.
    mutable QHash<int, int> m_heights;
};

} // namespace kx
