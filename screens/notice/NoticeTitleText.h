#pragma once

#include <QTextDocument>
#include <QWidget>

namespace kx {

/// A notice title in the semi-bold 16-point style, wrapped over as many lines as it needs,
/// followed inline by the "New" image while the notice is recent. The title is set as plain
/// text: markup in it is shown, never interpreted.
class NoticeTitleText : public QWidget {
    Q_OBJECT
public:
    NoticeTitleText(const QString &title, bool isNew, QWidget *parent = nullptr);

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
    QString m_title;
    bool m_isNew;
    mutable QTextDocument m_document;
};

} // namespace kx
