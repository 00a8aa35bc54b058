#pragma once

#include "design/text/StyledText.h"

#include <QColor>
#include <QWidget>

namespace kx::theme {

/// `text` in the regular 14-point style and the given colour (gray 60 by default).
design::StyledText *styledText(const QString &text, const QColor &color, QWidget *parent = nullptr);
design::StyledText *styledText(const QString &text, QWidget *parent = nullptr);

/// A one-point rectangle outline in gray 90 around the whole widget: butt caps, miter
/// joins (limit 10), no dash. It lets mouse events through to what lies under it.
class StrokedBorder : public QWidget {
    Q_OBJECT
public:
    explicit StrokedBorder(QWidget *parent = nullptr);
    QColor color() const;

protected:
    void paintEvent(QPaintEvent *event) override;
};

StrokedBorder *strokedBorder(QWidget *parent = nullptr);

} // namespace kx::theme
