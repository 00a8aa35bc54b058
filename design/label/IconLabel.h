/*
 * Declares the icon label, which keeps a copy of its data and exposes the icon and text views that
 * its constructor always makes.
 */
#pragma once

#include "design/label/IconLabelData.h"

#include <QWidget>

namespace kx::design {

class IconView;
class StyledText;

class IconLabel : public QWidget {
    Q_OBJECT
public:
    explicit IconLabel(const IconLabelData &data, QWidget *parent = nullptr);

    const IconLabelData &data() const { return m_data; }
    IconView *iconView() const { return m_icon; }
    StyledText *textView() const { return m_text; }

private:
    IconLabelData m_data;
    IconView *m_icon = nullptr;
    StyledText *m_text = nullptr;
};

} // namespace kx::design
