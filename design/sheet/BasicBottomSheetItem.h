#pragma once

#include "design/sheet/BottomSheetData.h"

#include <QWidget>

namespace kx::design {

class StyledText;

/// The library's bottom-sheet row: an optional template icon before or after the text, padded, on the
/// row's rounded fill.
class BasicBottomSheetItem : public QWidget {
    Q_OBJECT
public:
    BasicBottomSheetItem(const QString &text, const BottomSheetItemData &data, QWidget *parent = nullptr);

    const BottomSheetItemData &data() const { return m_data; }
    QString text() const { return m_text; }
    /// The icon's place, or null without one.
    QWidget *iconView() const { return m_icon; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    BottomSheetItemData m_data;
    QString m_text;
    QWidget *m_icon = nullptr;
};

using BottomSheetItem = BasicBottomSheetItem;

} // namespace kx::design
