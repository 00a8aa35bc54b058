/*
 * Small builders the gallery pages share: a grey single-line caption, and horizontal or vertical
 * boxes that hold widgets with zero margins.
 */
#pragma once

#include "design/font/FontData.h"
#include "design/text/StyledText.h"

#include <QBoxLayout>
#include <QWidget>
#include <initializer_list>

namespace kx::gallery {

inline const design::FontData captionFont { "Pretendard-Regular", 12, 18, 0 };

/// A small grey note above a sample.
inline QWidget *caption(const QString &text)
{
    auto *label = new design::StyledText(text, captionFont, QColor(0x80, 0x86, 0x8F));
    label->setWordWrap(false);
    return label;
}

// Each child is added with stretch 0 and the given alignment, and the new box becomes its parent.
inline QWidget *stack(
    QBoxLayout::Direction direction, std::initializer_list<QWidget *> children, int spacing, Qt::Alignment alignment)
{
    auto *box = new QWidget;
    auto *layout = new QBoxLayout(direction, box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (auto *child : children)
        layout->addWidget(child, 0, alignment);
    return box;
}

inline QWidget *rowOf(std::initializer_list<QWidget *> children, int spacing = 14)
{
    auto *row = stack(QBoxLayout::LeftToRight, children, spacing, Qt::AlignVCenter);
    // The trailing stretch keeps the row's children packed to the left instead of spread across
    // the width.
    static_cast<QBoxLayout *>(row->layout())->addStretch();
    return row;
}

inline QWidget *columnOf(std::initializer_list<QWidget *> children, int spacing = 10)
{
    // An empty alignment lets each child fill the column's width.
    return stack(QBoxLayout::TopToBottom, children, spacing, Qt::Alignment());
}

} // namespace kx::gallery
