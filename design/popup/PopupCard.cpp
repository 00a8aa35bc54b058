/*
 * Builds popup cards: an optional centred title above the caller's content, then one or two
 * buttons made from the caller's label widgets, on a painted background. Style::kind picks the
 * layout. The basic kind pads the whole card and adds spacing before the buttons. The divide kind
 * pads only the text block and puts lines after it and between the buttons. Each button reports
 * its index to one pressed callback, which the one- and two-button subclasses adapt to the
 * caller's void() or void(bool) callback. applyShadow builds no shadow widget for a clear colour,
 * and each subclass applies the shadow to itself.
 */
#include "design/popup/PopupCard.h"

#include "design/button/DesignButton.h"
#include "design/divider/LineDivider.h"
#include "design/geometry/Points.h"
#include "design/paint/OutlinedBox.h"
#include "design/text/StyledText.h"
#include "design/text/ViewModifiers.h"

#include <QBoxLayout>
#include <QPainter>
#include <cmath>

namespace kx::design {

namespace {

/// Whether a caller's view takes all the width it is offered (by its own policy or its layout's).
bool fillsWidth(QWidget *view)
{
    const QSizePolicy::Policy policy = view->sizePolicy().horizontalPolicy();
    // Any policy that carries ExpandFlag counts as filling, including Expanding, MinimumExpanding
    // and Ignored.
    if (policy & QSizePolicy::ExpandFlag)
        return true;
    // A policy that can only grow counts just when the view's own layout wants horizontal room.
    return (policy & QSizePolicy::GrowFlag) && view->layout()
        && (view->layout()->expandingDirections() & Qt::Horizontal);
}

/// A vertical bar `width` wide and `height` high, centred in the row's height.
class DividerBar : public QWidget {
public:
    // One pixel wide and free to stretch vertically, the bar paints m_height pixels centred in
    // whatever height its row gives it.
    DividerBar(const QColor &color, double height)
        : m_color(color)
        , m_height(height)
    {
        setFixedWidth(1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    }
    // The hint rounds the bar's height up, so a 12.5-high bar asks for 13 pixels.
    QSize sizeHint() const override { return QSize(1, int(std::ceil(m_height))); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // When the row is shorter than m_height, the top goes negative and the painter clips the
        // bar at both ends.
        painter.fillRect(QRectF(0, (height() - m_height) / 2, 1, m_height), m_color);
    }

private:
    QColor m_color;
    double m_height;
};

} // namespace

DropShadow *applyShadow(QWidget *view, const ShadowData &data)
{
    // A clear shadow draws nothing: no need for a shadow widget.
    return data.color.isValid() && data.color.alpha() > 0 ? shadow(view, data) : nullptr;
}

PopupCard::PopupCard(const Style &style, const Views &views, std::function<void(int)> pressed, QWidget *parent)
    : QWidget(parent)
    , m_style(style)
    , m_content(views.content)
    , m_pressed(std::move(pressed))
{
    const bool divide = style.kind == Kind::divide;
    // The padding values are converted with toPixels. The kind decides whether they pad the whole
    // card or only the text block.
    const QMargins padding(toPixels(style.horizontalPadding), toPixels(style.verticalPadding),
        toPixels(style.horizontalPadding), toPixels(style.verticalPadding));

    auto *textBlock = new QVBoxLayout;
    textBlock->setSpacing(0);
    // The title appears only when both a text and a font are given, and the title padding goes
    // below it.
    if (style.title && style.font) {
        m_title = new StyledText(*style.title, *style.font, style.titleColor);
        m_title->setTextAlignment(Qt::AlignHCenter);
        m_title->setAccessibleName(*style.title);
        textBlock->addWidget(m_title);
        textBlock->addSpacing(toPixels(style.titlePadding));
    }
    // Content that fills the width spans the block; any other content keeps its own width and is
    // centred.
    textBlock->addWidget(m_content, 0, fillsWidth(m_content) ? Qt::Alignment() : Qt::AlignHCenter);

    auto *card = new QVBoxLayout(this);
    card->setSpacing(0);
    // For the divide kind the card has no margins, so the dividers run edge to edge, and only the
    // text block is padded.
    if (divide) {
        card->setContentsMargins(0, 0, 0, 0);
        textBlock->setContentsMargins(padding);
        card->addLayout(textBlock);
        auto *line = new LineDivider(style.dividerColor, 1);
        m_dividers.append(line);
        card->addWidget(line);
    } else {
        // For the basic kind padding surrounds everything, and contentSpacing separates the text
        // from the buttons.
        card->setContentsMargins(padding);
        card->addLayout(textBlock);
        card->addSpacing(toPixels(style.contentSpacing));
    }
    card->addWidget(buildButtons(views.labels));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    if (style.cornerRadius > 0)
        cornerRadius(this, style.cornerRadius, Corner::all);
}

QAbstractButton *PopupCard::makeButton(QWidget *label, int index)
{
    // Plain buttons: the label is all that shows.
    auto *button = new DesignButton(label);
    // A label that does not fill the width is centred inside its button.
    if (!fillsWidth(label))
        button->layout()->setAlignment(label, Qt::AlignCenter);
    // The index is captured by value, so each button reports its own position. With an empty
    // m_pressed, clicks do nothing.
    connect(button, &QAbstractButton::clicked, this, [this, index] {
        if (m_pressed)
            m_pressed(index);
    });
    m_buttons.append(button);
    return button;
}

QWidget *PopupCard::buildButtons(const QList<QWidget *> &labels)
{
    auto *area = new QWidget;
    // Only exactly two labels with horizontal alignment form a row. A single label, or a vertical
    // alignment, stacks top to bottom.
    const bool row = labels.size() == 2 && m_style.buttonAlignment == ButtonAlignment::horizontal;
    auto *layout = new QBoxLayout(row ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, area);
    layout->setContentsMargins(0, 0, 0, 0);
    // Spacing only matters between two buttons, so a single button gets none.
    layout->setSpacing(labels.size() == 2 ? toPixels(m_style.buttonSpacing) : 0);
    if (labels.size() == 1) {
        auto *button = makeButton(labels[0], 0);
        // A single button always spans the width, whatever its label does, and keeps its vertical
        // policy.
        button->setSizePolicy(QSizePolicy::Expanding, button->sizePolicy().verticalPolicy());
        layout->addWidget(button);
        return area;
    }
    // Two buttons keep their labels' sizes and are centred in the full width; labels that take the full
    // width share it.
    const bool shareWidth = row && fillsWidth(labels[0]) && fillsWidth(labels[1]);
    const Qt::Alignment align = row ? Qt::AlignVCenter : Qt::AlignHCenter;
    // Stretches on both sides centre the pair in the row when the labels keep their own sizes.
    if (row && !shareWidth)
        layout->addStretch();
    auto *left = makeButton(labels[0], 0);
    auto *right = makeButton(labels[1], 1);
    // In a column, a filling label spans the width and any other label is centred. In a row that
    // does not share the width, each button is centred vertically.
    layout->addWidget(left, 0, shareWidth || (!row && fillsWidth(labels[0])) ? Qt::Alignment() : align);
    if (m_style.kind == Kind::divide) {
        // A row gets a vertical bar of dividerHeight between the buttons, and a column gets a
        // one-pixel horizontal line.
        QWidget *divider = row ? static_cast<QWidget *>(new DividerBar(m_style.dividerColor, m_style.dividerHeight))
                               : new LineDivider(m_style.dividerColor, 1);
        m_dividers.append(divider);
        layout->addWidget(divider);
    }
    layout->addWidget(right, 0, shareWidth || (!row && fillsWidth(labels[1])) ? Qt::Alignment() : align);
    if (row && !shareWidth)
        layout->addStretch();
    return area;
}

bool PopupCard::hasHeightForWidth() const
{
    // Both height hints come from the card's layout, which is what HeaderPopup uses to size the
    // card under its header.
    return layout()->hasHeightForWidth();
}

int PopupCard::heightForWidth(int width) const
{
    // totalHeightForWidth includes the layout's contents margins, so the padding is counted.
    return layout()->totalHeightForWidth(width);
}

void PopupCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Only the fill is painted, with the style's radius on every corner; no outline is drawn.
    OutlinedBox { .fill = m_style.backgroundColor, .cornerRadius = m_style.cornerRadius }.paintFill(
        painter, QRectF(rect()));
}

namespace {

template <typename Data> PopupCard::Style basicStyle(const Data &data)
{
    // The basic style sets no divider fields and no button spacing or alignment, and twoButtons
    // adds the latter two.
    return { .kind = PopupCard::Kind::basic,
        .backgroundColor = data.backgroundColor,
        .horizontalPadding = data.horizontalPadding,
        .verticalPadding = data.verticalPadding,
        .contentSpacing = data.contentSpacing,
        .cornerRadius = data.cornerRadius,
        .title = data.title,
        .titleColor = data.titleColor,
        .titlePadding = data.titlePadding,
        .font = data.font };
}

template <typename Data> PopupCard::Style twoButtons(PopupCard::Style style, const Data &data)
{
    style.buttonSpacing = data.buttonSpacing;
    style.buttonAlignment = data.buttonAlignment;
    return style;
}

template <typename Data> PopupCard::Style divideStyle(const Data &data)
{
    // The divide style has no content spacing because the divide layout puts a line after the text
    // instead.
    return { .kind = PopupCard::Kind::divide,
        .backgroundColor = data.backgroundColor,
        .horizontalPadding = data.horizontalPadding,
        .verticalPadding = data.verticalPadding,
        .cornerRadius = data.cornerRadius,
        .title = data.title,
        .titleColor = data.titleColor,
        .titlePadding = data.titlePadding,
        .font = data.font,
        .dividerColor = data.dividerColor };
}

std::function<void(int)> one(std::function<void()> onClick)
{
    // The index is ignored, so the single button always calls onClick. An empty onClick does
    // nothing.
    return [onClick = std::move(onClick)](int) {
        if (onClick)
            onClick();
    };
}

std::function<void(int)> two(std::function<void(bool)> onClick)
{
    return [onClick = std::move(onClick)](int index) {
        // Index 1 is the right button, so the callback receives true for the right button and
        // false for the left.
        if (onClick)
            onClick(index == 1);
    };
}

} // namespace

BasicOnePopup::BasicOnePopup(const BasicOnePopupData &data, const ViewBuilder &content, const ViewBuilder &buttonLabel,
    std::function<void()> onClick, QWidget *parent)
    : PopupCard(basicStyle(data), { content(), { buttonLabel() } }, one(std::move(onClick)), parent)
    , m_data(data)
{
    // The shadow is applied to the card itself, and the returned pointer is not kept.
    applyShadow(this, data.shadow);
}

BasicTwoPopup::BasicTwoPopup(const BasicTwoPopupData &data, const ViewBuilder &content,
    const ViewBuilder &leftButtonLabel, const ViewBuilder &rightButtonLabel, std::function<void(bool)> onClick,
    QWidget *parent)
    : PopupCard(twoButtons(basicStyle(data), data), { content(), { leftButtonLabel(), rightButtonLabel() } },
        two(std::move(onClick)), parent)
    , m_data(data)
{
    // The shadow falls on the whole two-button card, and nothing is applied when its colour is
    // clear.
    applyShadow(this, data.shadow);
}

DivideOnePopup::DivideOnePopup(const DivideOnePopupData &data, const ViewBuilder &content,
    const ViewBuilder &buttonLabel, std::function<void()> onClick, QWidget *parent)
    : PopupCard(divideStyle(data), { content(), { buttonLabel() } }, one(std::move(onClick)), parent)
    , m_data(data)
{
    applyShadow(this, data.shadow);
}

DivideTwoPopup::DivideTwoPopup(const DivideTwoPopupData &data, const ViewBuilder &content,
    const ViewBuilder &leftButtonLabel, const ViewBuilder &rightButtonLabel, std::function<void(bool)> onClick,
    QWidget *parent)
    : PopupCard(
        [&] {
            auto style = twoButtons(divideStyle(data), data);
            // Only this popup sets dividerHeight, which sizes the vertical bar between its two
            // buttons when they form a row.
            style.dividerHeight = data.dividerHeight;
            return style;
        }(),
        { content(), { leftButtonLabel(), rightButtonLabel() } }, two(std::move(onClick)), parent)
    , m_data(data)
{
    // As with the other cards, a clear shadow colour creates no shadow widget.
    applyShadow(this, data.shadow);
}

} // namespace kx::design
