/*
 * Declares the image label, which keeps a copy of its data and exposes its image view (an IconView
 * without tint) and text view, both made by its constructor.
 */
#pragma once

#include "design/label/ImageLabelData.h"

#include <QWidget>

namespace kx::design {

class IconView;
class StyledText;

class ImageLabel : public QWidget {
    Q_OBJECT
public:
    explicit ImageLabel(const ImageLabelData &data, QWidget *parent = nullptr);

    const ImageLabelData &data() const { return m_data; }
    IconView *iconView() const { return m_icon; }
    StyledText *textView() const { return m_text; }

private:
    ImageLabelData m_data;
    IconView *m_icon = nullptr;
    StyledText *m_text = nullptr;
};

} // namespace kx::design
