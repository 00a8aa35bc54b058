#pragma once

#include "design/toggle/SquareCheckboxData.h"

#include <QWidget>

namespace kx::design {

class StyledText;

/// A square box with an optional mark and an optional caption beside it. It has no state and no action.
/// The widget keeps room around the box for an outline or mark that reaches beyond it.
class SquareCheckbox : public QWidget {
    Q_OBJECT
public:
    explicit SquareCheckbox(const SquareCheckboxData &data, QWidget *parent = nullptr);

    void setData(const SquareCheckboxData &data);
    const SquareCheckboxData &data() const { return m_data; }

    /// The size × size box, in widget coordinates.
    QRectF boxRect() const;
    /// The iconSize × iconSize frame of the mark (centred on the box).
    QRectF markRect() const;
    /// The caption, when shown.
    StyledText *caption() const { return m_caption; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    double overflow() const;
    void place();

    SquareCheckboxData m_data;
    StyledText *m_caption = nullptr;
};

} // namespace kx::design
