#pragma once

#include <QColor>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <array>

class QVariantAnimation;

namespace kx {

/// The loading animation: four coloured dots in a 70 × 28 frame, one of them enlarged, the enlarged
/// place moving one dot to the right every 0.28 s while the indicator is on screen.
class DotIndicator : public QWidget {
    Q_OBJECT
public:
    static constexpr int interval = 280; ///< ms between moves
    static constexpr int scaleDuration = 250; ///< ms of a dot's growth or shrink
    static constexpr double dotSize = 8;
    static constexpr double dotSpacing = 6;
    static constexpr double activeScale = 1.2;
    static constexpr double restScale = 0.9;

    explicit DotIndicator(QWidget *parent = nullptr);
    ~DotIndicator() override;

    /// The enlarged dot, 0 to 3.
    int activeIndex() const { return m_activeIndex; }
    /// The running timer; null while the indicator is off screen.
    QTimer *timer() const { return m_timer; }
    /// The dots' colours by index: the primary colour, then three lighter reds.
    static const std::array<QColor, 4> &colors();
    /// Dot `index`'s scale as drawn now (animations included).
    double dotScale(int index) const { return m_scales.at(std::size_t(index)); }
    /// Dot `index`'s laid-out 8 × 8 cell.
    QRectF dotRect(int index) const;

    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void start();
    void stop();
    void tick();

    int m_activeIndex = 0;
    QPointer<QTimer> m_timer;
    std::array<double, 4> m_scales { activeScale, restScale, restScale, restScale };
    std::array<double, 4> m_from {};
    QVariantAnimation *m_animation;
};

} // namespace kx
