#pragma once

#include "design/font/FontData.h"
#include "design/shape/Corner.h"
#include "design/shape/EdgeBorder.h"

#include <QColor>
#include <QList>

class QLineEdit;
class QWidget;

namespace kx::design {

class CornerRadiusClip;
class EdgeBorderOverlay;

/// Sets the colour a widget draws its text and marks with.
void foreground(QWidget *view, const QColor &color);
/// Clips the widget to a RoundedCorner with that radius on those corners.
CornerRadiusClip *cornerRadius(QWidget *view, double radius, Corner corner);
/// Lays an EdgeBorder of that width on those edges, in the colour, over the widget.
EdgeBorderOverlay *border(QWidget *view, double width, const QList<EdgeBorder::Edge> &edges, const QColor &color);
/// Styles an editable (or password) field like a StyledText: face, size, kerning and the vertical padding
/// that makes its line `lineHeight` high.
void fontStyle(QLineEdit *field, const FontData &style);

} // namespace kx::design
