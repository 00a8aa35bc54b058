#pragma once

#include "design/alignment/IconAlignment.h"
#include "design/label/BoxSurface.h"
#include "design/label/IconView.h"
#include "design/label/LabelParts.h"

#include <QBoxLayout>
#include <QWidget>

namespace kx::design {

class IconView;
class StyledText;

/// What the box labels share: content in a row or a column with spacing, padding around it, two
/// background layers clipped to a rounded box and an optional border on the box edge.
class BoxLabel : public QWidget {
    Q_OBJECT
public:
    /// The rounded box, in widget coordinates.
    QRectF boxRect() const;
    /// The icon and the text, when shown.
    IconView *iconView() const { return m_icon; }
    StyledText *textView() const { return m_text; }
    const BoxSurface &surface() const { return m_surface; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    explicit BoxLabel(QWidget *parent = nullptr);

    struct Content {
        QBoxLayout::Direction direction = QBoxLayout::LeftToRight;
        double spacing = 0;
        double horizontalPadding = 0;
        double verticalPadding = 0;
        /// true: the box takes the full width offered and centres the content; false: content width.
        bool fullWidth = true;
        IconView *icon = nullptr;
        StyledText *text = nullptr;
        bool iconFirst = true;
    };
    void build(const BoxSurface &surface, const Content &content);

    /// The background layers in `order`, the corner and, for the outlined labels, the border.
    template <typename Data> static BoxSurface surfaceOf(const Data &data, BoxSurface::Order order);
    /// Icon and text side by side, across the full width offered.
    template <typename Data> static Content rowOf(const Data &data);
    /// Icon above the text (shown when it has a font and words), as wide as the content.
    template <typename Data> static Content columnOf(const Data &data);

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    BoxSurface m_surface;
    IconView *m_icon = nullptr;
    StyledText *m_text = nullptr;
};

template <typename Data> BoxSurface BoxLabel::surfaceOf(const Data &data, BoxSurface::Order order)
{
    BoxSurface surface;
    surface.backgroundColor = data.backgroundColor;
    surface.background = data.background;
    surface.order = order;
    surface.cornerRadius = data.cornerRadius;
    if constexpr (requires { data.border; }) {
        surface.borderWidth = data.borderWidth;
        surface.borderColor = data.borderColor;
        surface.border = data.border;
    }
    return surface;
}

template <typename Data> BoxLabel::Content BoxLabel::rowOf(const Data &data)
{
    Content content;
    content.spacing = data.spacing;
    content.horizontalPadding = data.horizontalPadding;
    content.verticalPadding = data.verticalPadding;
    content.fullWidth = true;
    content.text = makeLabelText(data.text, data.font, data.textColor, Qt::AlignHCenter);
    if (data.icon)
        content.icon = new IconView(*data.icon, data.iconSize, data.iconColor);
    content.iconFirst = data.iconAlignment == IconAlignment::left;
    return content;
}

template <typename Data> BoxLabel::Content BoxLabel::columnOf(const Data &data)
{
    Content content;
    content.direction = QBoxLayout::TopToBottom;
    content.spacing = data.spacing;
    content.horizontalPadding = data.horizontalPadding;
    content.verticalPadding = data.verticalPadding;
    content.fullWidth = false;
    if (data.font && !data.text.isEmpty())
        content.text = makeLabelText(data.text, *data.font, data.textColor, Qt::AlignHCenter);
    if (data.icon)
        content.icon = new IconView(*data.icon, data.iconSize, data.iconColor);
    return content;
}

} // namespace kx::design
