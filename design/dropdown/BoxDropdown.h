#pragma once

#include "design/dropdown/BoxDropDownData.h"

#include <QWidget>

namespace kx::design {

class StyledText;

/// The closed drop-down box. It shows `text` as given and reacts to nothing: the screen decides what a
/// click on it does.
class BoxDropdown : public QWidget {
    Q_OBJECT
public:
    BoxDropdown(const QString &text, const BoxDropDownData &data, QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const;
    const BoxDropDownData &data() const { return m_data; }

    /// Where the text and the icon are drawn, in this widget's coordinates.
    QRect textRect() const;
    QRect iconRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    BoxDropDownData m_data;
    StyledText *m_text;
    QWidget *m_icon;
};

} // namespace kx::design
