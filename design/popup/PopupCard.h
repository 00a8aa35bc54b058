#pragma once

#include "design/popup/PopupData.h"

#include <QList>
#include <QWidget>
#include <functional>

class QAbstractButton;

namespace kx::design {

class StyledText;

/// Casts the popup's shadow; a clear one draws nothing (null).
DropShadow *applyShadow(QWidget *view, const ShadowData &data);

/// Builds one of the caller's views; a card calls each builder once, while it is constructed.
using ViewBuilder = std::function<QWidget *()>;

/// What the popup cards share: a filled card clipped to rounded corners holding an optional title, the
/// caller's content and one or two buttons whose labels are the caller's views. A press only calls back:
/// the card never hides itself, and it takes the whole width it is offered.
class PopupCard : public QWidget {
    Q_OBJECT
public:
    /// Everything inside the paddings (basic), or only the title and content with the buttons running
    /// edge to edge below a line (divide).
    enum class Kind { basic, divide };

    struct Style {
        Kind kind = Kind::basic;
        QColor backgroundColor {};
        double horizontalPadding = 0;
        double verticalPadding = 0;
        double contentSpacing = 0; ///< basic cards only
        double cornerRadius = 0;
        std::optional<QString> title {};
        QColor titleColor {};
        double titlePadding = 0;
        std::optional<FontData> font {};
        QColor dividerColor {}; ///< divide cards only
        double dividerHeight = 0; ///< divide cards with two buttons in a row
        double buttonSpacing = 0;
        ButtonAlignment buttonAlignment = ButtonAlignment::horizontal;
    };

    /// The caller's views, built in the order they are listed (braces evaluate left to right).
    struct Views {
        QWidget *content;
        QList<QWidget *> labels;
    };

    /// One label: `pressed(0)`; two labels: `pressed(0)` for the left (upper) and `pressed(1)` for the
    /// right (lower) button.
    PopupCard(const Style &style, const Views &views, std::function<void(int)> pressed, QWidget *parent = nullptr);

    /// The title row, or null when the card has none.
    StyledText *titleView() const { return m_title; }
    QWidget *content() const { return m_content; }
    const QList<QAbstractButton *> &buttons() const { return m_buttons; }
    /// The lines and bars of a divide card, top to bottom and left to right.
    const QList<QWidget *> &dividers() const { return m_dividers; }
    const Style &style() const { return m_style; }

    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *buildButtons(const QList<QWidget *> &labels);
    QAbstractButton *makeButton(QWidget *label, int index);

    Style m_style;
    StyledText *m_title = nullptr;
    QWidget *m_content;
    QList<QAbstractButton *> m_buttons;
    QList<QWidget *> m_dividers;
    std::function<void(int)> m_pressed;
};

/// One button, everything inside the paddings; a press calls `onClick()`.
class BasicOnePopup : public PopupCard {
    Q_OBJECT
public:
    BasicOnePopup(const BasicOnePopupData &data, const ViewBuilder &content, const ViewBuilder &buttonLabel,
        std::function<void()> onClick, QWidget *parent = nullptr);
    const BasicOnePopupData &data() const { return m_data; }

private:
    BasicOnePopupData m_data;
};

/// Two buttons, everything inside the paddings; the left button calls `onClick(false)`, the right
/// `onClick(true)`.
class BasicTwoPopup : public PopupCard {
    Q_OBJECT
public:
    BasicTwoPopup(const BasicTwoPopupData &data, const ViewBuilder &content, const ViewBuilder &leftButtonLabel,
        const ViewBuilder &rightButtonLabel, std::function<void(bool)> onClick, QWidget *parent = nullptr);
    const BasicTwoPopupData &data() const { return m_data; }

private:
    BasicTwoPopupData m_data;
};

/// One button across the whole card below a line.
class DivideOnePopup : public PopupCard {
    Q_OBJECT
public:
    DivideOnePopup(const DivideOnePopupData &data, const ViewBuilder &content, const ViewBuilder &buttonLabel,
        std::function<void()> onClick, QWidget *parent = nullptr);
    const DivideOnePopupData &data() const { return m_data; }

private:
    DivideOnePopupData m_data;
};

/// Two buttons across the whole card below a line, with a divider between them.
class DivideTwoPopup : public PopupCard {
    Q_OBJECT
public:
    DivideTwoPopup(const DivideTwoPopupData &data, const ViewBuilder &content, const ViewBuilder &leftButtonLabel,
        const ViewBuilder &rightButtonLabel, std::function<void(bool)> onClick, QWidget *parent = nullptr);
    const DivideTwoPopupData &data() const { return m_data; }

private:
    DivideTwoPopupData m_data;
};

} // namespace kx::design
