/*
 * Holds helpers the labels share: one makes a styled text view, and one lays given widgets out on
 * their owner.
 */
#include "design/label/LabelParts.h"

#include "design/text/StyledText.h"

#include <QWidget>
#include <cmath>

namespace kx::design {

StyledText *makeLabelText(
    const QString &text, const FontData &font, const QColor &color, Qt::Alignment lines, bool wrap)
{
    auto *view = new StyledText(text, font, color);
    view->setTextAlignment(lines);
    view->setWordWrap(wrap);
    return view;
}

QBoxLayout *stackChildren(
    QWidget *owner, QBoxLayout::Direction direction, double spacing, const QList<QWidget *> &children)
{
    auto *layout = new QBoxLayout(direction, owner);
    layout->setContentsMargins(0, 0, 0, 0);
    // The spacing is rounded to whole pixels, so 7.5 becomes 8.
    layout->setSpacing(int(std::round(spacing)));
    const bool row = direction == QBoxLayout::LeftToRight;
    for (auto *child : children)
        layout->addWidget(child, 0, row ? Qt::AlignVCenter : Qt::AlignHCenter);
    // With a fixed policy the owner keeps its layout's size hint and does not stretch.
    owner->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return layout;
}

} // namespace kx::design
