#pragma once

#include <QImage>
#include <QWidget>

namespace kx {

/// Content over the full-window backdrop: the image "BG" scaled with its aspect ratio kept to fill the
/// whole widget, centred (cut at the edges that overflow), and the content filling the widget above it.
class RootBackground : public QWidget {
    Q_OBJECT
public:
    explicit RootBackground(QWidget *content, QWidget *parent = nullptr);

    QWidget *content() const { return m_content; }
    /// Where the backdrop is drawn now, in widget coordinates.
    QRect imageRect() const;
    /// The picture drawn now: the one every backdrop of the same size shares.
    const QImage &picture() const { return m_cache; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_content;
    QSize m_natural;
    QImage m_cache;
};

/// `content` over the full-window backdrop.
RootBackground *rootBackground(QWidget *content, QWidget *parent = nullptr);

} // namespace kx
