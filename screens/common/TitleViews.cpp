/*
 * Builds the two title bars and the round Refresh button they share. Each bar is a vertical
 * column: a horizontal row of content, then a one-pixel gray divider under it. In the row, a
 * stretch pushes the optional Refresh button to the trailing end. Buttons get an initial label
 * widget plus a style whose factories build new label widgets on demand. Caller callbacks are
 * moved into click handlers and are only called when they are non-empty.
 */
#include "screens/common/TitleViews.h"

#include "design/animation/Animation.h"
#include "design/button/DesignButton.h"
#include "design/divider/LineDivider.h"
#include "design/label/CircleView.h"
#include "design/label/IconView.h"
#include "design/localization/Localization.h"
#include "design/text/StyledText.h"
#include "theme/asset/KELDRIXAsset.h"
#include "theme/token/Theme.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <cmath>

namespace kx {

namespace {

// The icon inside the Refresh circle keeps this size whatever circle size the caller passes.
constexpr double refreshIconSize = 12;

// Word wrap is off, so each text stays on one line and its width follows the text.
design::StyledText *plainText(const QString &text, const design::FontData &font, const QColor &color, QWidget *parent)
{
    auto *label = new design::StyledText(text, font, color, parent);
    label->setWordWrap(false);
    return label;
}

QWidget *refreshLook(double iconSize)
{
    auto *circle = new design::CircleView(iconSize, theme::Color::gray60(), std::nullopt);
    // The asset is rendered at 48 by 48 and handed to the circle with a display size of
    // refreshIconSize.
    circle->setIcon(theme::KELDRIXAsset::refresh.image(QSize(48, 48)), refreshIconSize, Qt::white);
    return circle;
}

// The back button's label: the arrow and the title.
QWidget *backLook(const QString &title)
{
    auto *label = new QWidget;
    auto *row = new QHBoxLayout(label);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(new design::IconView(theme::KELDRIXAsset::arrowLeft.image(QSize(48, 48)),
                       NavigationTitleView::iconSize, NavigationTitleView::iconColor(), label),
        0, Qt::AlignVCenter);
    row->addWidget(plainText(title, theme::Font::bold14(), theme::Color::gray60(), label), 0, Qt::AlignVCenter);
    return label;
}

// The same factory fills both slots, so the button keeps one appearance. Each call builds a fresh
// widget, because a widget can belong to only one parent.
design::StatusButtonStyle sameLook(const std::function<QWidget *()> &look)
{
    return design::StatusButtonStyle(look, look, design::Animation::linear(0.1));
}

} // namespace

design::DesignButton *makeRefreshButton(double iconSize, std::function<void()> refresh, QWidget *parent)
{
    auto *button = new design::DesignButton(refreshLook(iconSize), parent);
    // The factory captures `iconSize` by value, so later looks match the initial one.
    button->setStyle(sameLook([iconSize] { return refreshLook(iconSize); }));
    button->setAccessibleName(design::Localization::localized(QStringLiteral("Refresh")));
    // The button is the connection's context, so the handler is dropped together with the button.
    QObject::connect(button, &QAbstractButton::clicked, button, [refresh = std::move(refresh)] {
        if (refresh)
            refresh();
    });
    return button;
}

ListTitleView::ListTitleView(const QString &first, const QString &second, const QString &third,
    std::function<void()> refresh, double iconSize, QWidget *parent)
    : QWidget(parent)
{
    // A fixed vertical policy keeps the header at its size-hint height, leaving extra height to
    // whatever sits below it.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_first = plainText(first, theme::Font::bold14(), theme::Color::gray60(), this);
    m_second = plainText(second, theme::Font::bold14(), theme::Color::primaryMain(), this);
    m_third = plainText(third, theme::Font::regular14(), theme::Color::gray60(), this);
    // The row's spacing is zero, so the three texts sit back to back and read as one phrase.
    for (QWidget *text : { m_first, m_second, m_third })
        row->addWidget(text, 0, Qt::AlignVCenter);
    // Without a Refresh button the stretch simply absorbs the spare width, keeping the texts at
    // the leading edge.
    row->addStretch(1);
    if (refresh) {
        m_refresh = makeRefreshButton(iconSize, std::move(refresh), this);
        row->addWidget(m_refresh, 0, Qt::AlignVCenter);
    }
    column->addLayout(row);
    m_divider = new design::LineDivider(theme::Color::gray60(), 1, this);
    column->addWidget(m_divider);
}

QColor NavigationTitleView::iconColor()
{
    return theme::Color::gray60();
}

NavigationTitleView::NavigationTitleView(const QString &title, bool isShowPrev, std::function<void()> refresh,
    std::function<void()> dismiss, QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The layout constants are doubles, rounded to whole pixels; with horizontal and vertical both
    // 0, the row has no margins.
    column->setSpacing(int(std::lround(spacing)));
    m_row = new QWidget(this);
    auto *row = new QHBoxLayout(m_row);
    const int h = int(std::lround(horizontal));
    const int v = int(std::lround(vertical));
    row->setContentsMargins(h, v, h, v);
    row->setSpacing(6);
    if (isShowPrev) {
        m_back = new design::DesignButton(backLook(title), m_row);
        m_back->setStyle(sameLook([title] { return backLook(title); }));
        // An empty title would leave the button unnamed, so the localized "Back" is used instead.
        m_back->setAccessibleName(title.isEmpty() ? design::Localization::localized(QStringLiteral("Back")) : title);
        connect(m_back, &QAbstractButton::clicked, this, [dismiss = std::move(dismiss)] {
            if (dismiss)
                dismiss();
        });
        row->addWidget(m_back, 0, Qt::AlignVCenter);
    } else {
        m_title = plainText(title, theme::Font::bold14(), theme::Color::gray60(), m_row);
        row->addWidget(m_title, 0, Qt::AlignVCenter);
    }
    row->addStretch(1);
    if (refresh) {
        m_refresh = makeRefreshButton(iconSize, std::move(refresh), m_row);
        row->addWidget(m_refresh, 0, Qt::AlignVCenter);
    }
    column->addWidget(m_row);
    m_divider = new design::LineDivider(theme::Color::gray60(), 1, this);
    column->addWidget(m_divider);
}

} // namespace kx
