#pragma once

#include <QColor>
#include <QWidget>

namespace kx {

/// The loading cover of a screen: a fill over the whole screen, title bar included, with
/// the dot indicator in its middle. It takes every click while it shows.
class ScreenLoadingCover : public QWidget {
    Q_OBJECT
public:
    explicit ScreenLoadingCover(const QColor &background, QWidget *parent = nullptr);

    QWidget *indicator() const { return m_indicator; }
    /// Shows or hides the cover, always over its siblings, across the whole parent.
    void follow(bool show);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QColor m_background;
    QWidget *m_indicator;
};

} // namespace kx
