#pragma once

#include "design/font/FontData.h"

#include <QBoxLayout>
#include <QColor>
#include <QList>
#include <QString>

class QWidget;

namespace kx::design {

class StyledText;

/// The text element of the labels: the text unchanged, in the style and colour, lines aligned as asked.
StyledText *makeLabelText(
    const QString &text, const FontData &font, const QColor &color, Qt::Alignment lines, bool wrap = true);

/// Lays `children` out in `owner` as a row (centred vertically) or a column (centred horizontally)
/// with `spacing` between them and no padding; the owner takes its content size.
QBoxLayout *stackChildren(
    QWidget *owner, QBoxLayout::Direction direction, double spacing, const QList<QWidget *> &children);

} // namespace kx::design
