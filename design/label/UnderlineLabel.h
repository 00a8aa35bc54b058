#pragma once

#include "design/label/UnderlineLabelData.h"

#include <QWidget>

namespace kx::design {

class LineDivider;
class StyledText;

/// A text over a 1-point line, at the text's natural size (it neither wraps nor stretches).
class UnderlineLabel : public QWidget {
    Q_OBJECT
public:
    explicit UnderlineLabel(const UnderlineLabelData &data, QWidget *parent = nullptr);

    const UnderlineLabelData &data() const { return m_data; }
    StyledText *textView() const { return m_text; }
    LineDivider *line() const { return m_line; }

private:
    UnderlineLabelData m_data;
    StyledText *m_text = nullptr;
    LineDivider *m_line = nullptr;
};

} // namespace kx::design
