#pragma once

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <functional>

namespace kx::design {

/// Reports a widget's frame in a coordinate space: about 0.1 s after the widget is shown (even when
/// the frame never changes) and again whenever the frame changes. Owned by the widget.
class RectReader : public QObject {
    Q_OBJECT
public:
    static constexpr int appearDelayMs = 100;

    /// `space` null: global (screen) coordinates.
    RectReader(QWidget *view, QWidget *space, std::function<void(QRectF)> onChange);

    /// The widget's frame in the space now.
    QRectF frame() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void publish();

    QWidget *m_view;
    QPointer<QWidget> m_space;
    std::function<void(QRectF)> m_onChange;
    QRectF m_published;
};

/// Reports `view`'s frame in `space` to `onChange` (see RectReader).
RectReader *getRect(QWidget *view, QWidget *space, std::function<void(QRectF)> onChange);

} // namespace kx::design
