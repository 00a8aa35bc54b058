#pragma once

#include "design/label/BoxSurface.h"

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

    void paintEvent(QPaintEvent *event) override;

private:
    BoxSurface m_surface;
    IconView *m_icon = nullptr;
    StyledText *m_text = nullptr;
};

} // namespace kx::design
