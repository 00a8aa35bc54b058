/*
 * Builds the style records for buttons, text links, icon labels, circle labels, checkboxes and the
 * toggle. Helpers in the anonymous namespace fill each kind of record, and the public presets
 * choose a look, text, colour or padding. Fixed presets are built once, on first call, and
 * returned by reference, so their localized text is read only then. Parametrised presets build a
 * new record, icon included, on every call. Three icon-label records can be replaced at run time;
 * they share one mutex.
 */
#include "theme/preset/LabelPresets.h"

#include "design/localization/Localization.h"
#include "theme/asset/KELDRIXAsset.h"
#include "theme/token/Theme.h"

#include <QMutex>
#include <QMutexLocker>

namespace kx::theme {

using design::Localization;

// Unlike KELDRIXImages::image, this never stops the program. A name the catalogue lacks, or a file
// that is not a drawable SVG, gives a null image. Each call draws the SVG again.
QImage presetImage(const QString &name)
{
    // Large enough for the biggest preset icon at twice the scale; the components scale down.
    return renderAssetImage(name, QSize(48, 48));
}

namespace {

// Button looks: the two gradients, the same gradients with the larger font, an outline on white,
// and two flat Gray60 fills.
enum class Look { primaryLight, primaryBase, largeLight, largeBase, outlined, dimmed, dark };

design::OutlineBoxLabelData button(const QString &text, Look look, double verticalPadding)
{
    design::OutlineBoxLabelData data;
    data.text = text;
    // Every look starts from these defaults: white semi-bold 14 text, no gradient, transparent
    // fill and border, and a border width of 1. Each case overrides only what differs, so only the
    // outlined look shows a border.
    data.iconColor = Qt::transparent;
    data.borderWidth = 1;
    data.verticalPadding = verticalPadding;
    data.background = Gradient::empty();
    data.backgroundColor = Qt::transparent;
    data.borderColor = Qt::transparent;
    data.textColor = Qt::white;
    data.font = Font::semiBold14();
    // For example, Look::dimmed keeps the empty gradient and gives Gray85 text on a Gray60 fill,
    // while Look::dark keeps white text on the same fill.
    switch (look) {
    case Look::primaryLight:
        data.background = Gradient::primaryLightToDark();
        break;
    case Look::primaryBase:
        data.background = Gradient::primaryBaseToDark();
        break;
    case Look::largeLight:
        data.font = Font::semiBold18();
        data.background = Gradient::primaryLightToDark();
        break;
    case Look::largeBase:
        data.font = Font::semiBold18();
        data.background = Gradient::primaryBaseToDark();
        break;
    case Look::outlined:
        data.textColor = Color::primaryMain();
        data.backgroundColor = Qt::white;
        data.borderColor = Color::primaryMain();
        break;
    case Look::dimmed:
        data.textColor = Color::gray85();
        data.backgroundColor = Color::gray60();
        break;
    case Look::dark:
        data.backgroundColor = Color::gray60();
        break;
    }
    return data;
}

// Links are text only: a transparent fill, no gradient and a transparent icon. Callers choose the
// colour and font.
design::FillBoxLabelData link(const QString &text, const QColor &color, const design::FontData &font)
{
    design::FillBoxLabelData data;
    data.text = text;
    data.textColor = color;
    data.font = font;
    data.iconColor = Qt::transparent;
    data.backgroundColor = Qt::transparent;
    data.background = Gradient::empty();
    return data;
}

// The icon comes from presetImage, so a missing icon name gives a null icon instead of stopping
// the program.
design::IconLabelData iconLabel(const QString &text, const QColor &textColor, const QColor &iconColor,
    const design::FontData &font, const QString &icon, design::IconLabelAlignment alignment, double size,
    double spacing)
{
    return { .text = text,
        .textColor = textColor,
        .iconColor = iconColor,
        .font = font,
        .icon = presetImage(icon),
        .iconAlignment = alignment,
        .size = size,
        .spacing = spacing };
}

// Circle labels show a white icon in a transparent, borderless circle; the text colour and icon
// vary.
design::OutlineCircleLabelData circle(const QString &text, const QColor &textColor, const QString &icon)
{
    design::OutlineCircleLabelData data;
    data.text = text;
    data.textColor = textColor;
    data.font = Font::regular14();
    data.icon = presetImage(icon);
    data.iconColor = Qt::white;
    data.borderColor = Qt::transparent;
    data.backgroundColor = Qt::transparent;
    return data;
}

// The colour argument sets the outline and the foreground. The text stays Gray75 in both states,
// beside a 16-pixel box with the Check icon.
design::SquareCheckboxData checkbox(const QString &text, const QColor &color)
{
    design::SquareCheckboxData data;
    data.font = Font::medium14();
    data.text = text;
    data.textColor = Color::gray75();
    data.spacing = 6;
    data.size = 16;
    data.icon = presetImage(QStringLiteral("Check"));
    data.iconSize = 16;
    data.cornerRadius = 8;
    data.backgroundColor = Qt::white;
    data.foregroundColor = color;
    data.outlineWidth = 1;
    data.outlineColor = color;
    return data;
}

// Guards the three replaceable icon labels; each getter and setter below holds it.
QMutex variablesLock;

} // namespace

// clang-format off
design::OutlineBoxLabelData OutlineBoxLabelPreset::primary(const QString &t) { return button(t, Look::primaryLight, 13); }
// Hover swaps the light-to-dark gradient for the base-to-dark one and keeps the padding of 13.
design::OutlineBoxLabelData OutlineBoxLabelPreset::primaryHover(const QString &t) { return button(t, Look::primaryBase, 13); }
// Popup buttons match the primary ones, with 9 instead of 13 vertical padding.
design::OutlineBoxLabelData OutlineBoxLabelPreset::popup(const QString &t) { return button(t, Look::primaryLight, 9); }
design::OutlineBoxLabelData OutlineBoxLabelPreset::popupHover(const QString &t) { return button(t, Look::primaryBase, 9); }
design::OutlineBoxLabelData OutlineBoxLabelPreset::primaryLine(const QString &t) { return button(t, Look::outlined, 13); }
// The outlined buttons give the same record with or without hover.
design::OutlineBoxLabelData OutlineBoxLabelPreset::primaryLineHover(const QString &t) { return button(t, Look::outlined, 13); }
design::OutlineBoxLabelData OutlineBoxLabelPreset::popupLine(const QString &t) { return button(t, Look::outlined, 9); }
design::OutlineBoxLabelData OutlineBoxLabelPreset::popupLineHover(const QString &t) { return button(t, Look::outlined, 9); }
// Login buttons use the larger semi-bold 18 font with a padding of 12.
design::OutlineBoxLabelData OutlineBoxLabelPreset::login(const QString &t) { return button(t, Look::largeLight, 12); }
design::OutlineBoxLabelData OutlineBoxLabelPreset::loginHover(const QString &t) { return button(t, Look::largeBase, 12); }
design::OutlineBoxLabelData OutlineBoxLabelPreset::gray(const QString &t) { return button(t, Look::dimmed, 13); }
// grayHover and disable both give white text on Gray60.
design::OutlineBoxLabelData OutlineBoxLabelPreset::grayHover(const QString &t) { return button(t, Look::dark, 13); }
design::OutlineBoxLabelData OutlineBoxLabelPreset::disable(const QString &t) { return button(t, Look::dark, 13); }
// clang-format on

#define KX_CONSTANT(Type, Owner, member, expression)                                                                   \
    const Type &Owner::member()                                                                                        \
    {                                                                                                                  \
        static const Type value = expression;                                                                          \
        return value;                                                                                                  \
    }

// doDisconnectB and doDisconnectC build equal records. So do vpnResetA and vpnResetB, and
// paymentDetails and its hover.
KX_CONSTANT(design::OutlineBoxLabelData, OutlineBoxLabelPreset, loginLight,
    button(Localization::localized("Login"), Look::largeLight, 12))
KX_CONSTANT(design::OutlineBoxLabelData, OutlineBoxLabelPreset, loginBase,
    button(Localization::localized("Login"), Look::largeBase, 12))
KX_CONSTANT(design::OutlineBoxLabelData, OutlineBoxLabelPreset, doConnectLight,
    button(Localization::localized("Do_Connect"), Look::primaryLight, 13))
KX_CONSTANT(design::OutlineBoxLabelData, OutlineBoxLabelPreset, doConnectBase,
    button(Localization::localized("Do_Connect"), Look::primaryBase, 13))
KX_CONSTANT(design::OutlineBoxLabelData, OutlineBoxLabelPreset, serviceApply,
    button(Localization::localized("Do_Service_Apply"), Look::primaryLight, 13))
KX_CONSTANT(design::OutlineBoxLabelData, OutlineBoxLabelPreset, doDisconnectA,
    button(Localization::localized("Do_Disconnect"), Look::dimmed, 13))
KX_CONSTANT(design::OutlineBoxLabelData, OutlineBoxLabelPreset, doDisconnectB,
    button(Localization::localized("Do_Disconnect"), Look::dark, 13))
KX_CONSTANT(design::OutlineBoxLabelData, OutlineBoxLabelPreset, doDisconnectC,
    button(Localization::localized("Do_Disconnect"), Look::dark, 13))
KX_CONSTANT(design::OutlineBoxLabelData, OutlineBoxLabelPreset, plainLight,
    button(Localization::localized("Save"), Look::primaryLight, 13))
KX_CONSTANT(design::OutlineBoxLabelData, OutlineBoxLabelPreset, plainBase,
    button(Localization::localized("Save"), Look::primaryBase, 13))
KX_CONSTANT(design::OutlineBoxLabelData, OutlineBoxLabelPreset, vpnResetA,
    button(Localization::localized("VPN_Reset"), Look::outlined, 13))
KX_CONSTANT(design::OutlineBoxLabelData, OutlineBoxLabelPreset, vpnResetB,
    button(Localization::localized("VPN_Reset"), Look::outlined, 13))
KX_CONSTANT(design::OutlineBoxLabelData, OutlineBoxLabelPreset, paymentDetails,
    button(Localization::localized("Go_To_System"), Look::outlined, 13))
KX_CONSTANT(design::OutlineBoxLabelData, OutlineBoxLabelPreset, paymentDetailsHover,
    button(Localization::localized("Go_To_System"), Look::outlined, 13))

design::FillBoxLabelData FillBoxLabelPreset::textDefault(const QString &text, const QColor &color)
{
    // Regular 14; textBold differs only in using bold 14.
    return link(text, color, Font::regular14());
}

design::FillBoxLabelData FillBoxLabelPreset::textBold(const QString &text, const QColor &color)
{
    return link(text, color, Font::bold14());
}

// Each link text comes in two colours: Gray75 and Gray60, or PrimaryMain and PrimaryDark.
KX_CONSTANT(design::FillBoxLabelData, FillBoxLabelPreset, findIDPWLinkGray75,
    textDefault(Localization::localized("Find_ID_PW"), Color::gray75()))
KX_CONSTANT(design::FillBoxLabelData, FillBoxLabelPreset, findIDPWLinkGray60,
    textDefault(Localization::localized("Find_ID_PW"), Color::gray60()))
KX_CONSTANT(design::FillBoxLabelData, FillBoxLabelPreset, signUpLinkPrimary,
    textDefault(Localization::localized("Sign_Up"), Color::primaryMain()))
KX_CONSTANT(design::FillBoxLabelData, FillBoxLabelPreset, signUpLinkDark,
    textDefault(Localization::localized("Sign_Up"), Color::primaryDark()))

namespace {

// Logout's text and icon share Gray75, with the icon on the right at size 14 and spacing 6. The
// hover record only recolours both to PrimaryMain.
design::IconLabelData &logoutValue()
{
    static design::IconLabelData value = iconLabel(Localization::localized("Logout"), Color::gray75(), Color::gray75(),
        Font::medium14(), QStringLiteral("Logout"), design::IconLabelAlignment::right, 14, 6);
    return value;
}

design::IconLabelData &logoutHoverValue()
{
    static design::IconLabelData value = iconLabel(Localization::localized("Logout"), Color::primaryMain(),
        Color::primaryMain(), Font::medium14(), QStringLiteral("Logout"), design::IconLabelAlignment::right, 14, 6);
    return value;
}

// The receipt label puts its icon on the left, at size 20 with spacing 10.
design::IconLabelData &recieptValue()
{
    static design::IconLabelData value = iconLabel(Localization::localized("Receipt"), Color::gray75(), Color::gray75(),
        Font::medium14(), QStringLiteral("Receipt"), design::IconLabelAlignment::left, 20, 10);
    return value;
}

} // namespace

// Returns a copy made under the lock; the first call also builds the start value there.
design::IconLabelData IconLabelPreset::logout()
{
    QMutexLocker lock(&variablesLock);
    return logoutValue();
}

// Replaces what every later logout() returns; records already returned keep their old contents.
void IconLabelPreset::setLogout(const design::IconLabelData &value)
{
    QMutexLocker lock(&variablesLock);
    logoutValue() = value;
}

design::IconLabelData IconLabelPreset::logoutHover()
{
    QMutexLocker lock(&variablesLock);
    return logoutHoverValue();
}

void IconLabelPreset::setLogoutHover(const design::IconLabelData &value)
{
    QMutexLocker lock(&variablesLock);
    logoutHoverValue() = value;
}

design::IconLabelData IconLabelPreset::reciept()
{
    QMutexLocker lock(&variablesLock);
    return recieptValue();
}

void IconLabelPreset::setReciept(const design::IconLabelData &value)
{
    QMutexLocker lock(&variablesLock);
    recieptValue() = value;
}

// At rest, a tab item has Gray75 text with a Gray85 icon on the left, at size 18 with spacing 8.
// select turns both to Gray60.
design::IconLabelData IconLabelPreset::enable(const QString &text, const QString &imageName)
{
    return iconLabel(
        text, Color::gray75(), Color::gray85(), Font::regular14(), imageName, design::IconLabelAlignment::left, 18, 8);
}

design::IconLabelData IconLabelPreset::select(const QString &text, const QString &imageName)
{
    return iconLabel(
        text, Color::gray60(), Color::gray60(), Font::regular14(), imageName, design::IconLabelAlignment::left, 18, 8);
}

// Each tab has a constant from enable and one from select, both with the matching menu icon.
KX_CONSTANT(design::IconLabelData, IconLabelPreset, tabServiceItemGray75,
    enable(Localization::localized("Tab_Service"), QStringLiteral("Menu_Service")))
KX_CONSTANT(design::IconLabelData, IconLabelPreset, tabServiceItemGray60,
    select(Localization::localized("Tab_Service"), QStringLiteral("Menu_Service")))
KX_CONSTANT(design::IconLabelData, IconLabelPreset, tabNoticeItemGray75,
    enable(Localization::localized("Tab_Notice"), QStringLiteral("Menu_Notice")))
KX_CONSTANT(design::IconLabelData, IconLabelPreset, tabNoticeItemGray60,
    select(Localization::localized("Tab_Notice"), QStringLiteral("Menu_Notice")))
KX_CONSTANT(design::IconLabelData, IconLabelPreset, tabSettingItemGray75,
    enable(Localization::localized("Tab_Setting"), QStringLiteral("Menu_Setting")))
KX_CONSTANT(design::IconLabelData, IconLabelPreset, tabSettingItemGray60,
    select(Localization::localized("Tab_Setting"), QStringLiteral("Menu_Setting")))
KX_CONSTANT(design::IconLabelData, IconLabelPreset, tabHomepageItemGray75,
    enable(Localization::localized("Tab_Homepage"), QStringLiteral("Menu_Homepage")))
KX_CONSTANT(design::IconLabelData, IconLabelPreset, tabHomepageItemGray60,
    select(Localization::localized("Tab_Homepage"), QStringLiteral("Menu_Homepage")))

design::OutlineCircleLabelData OutlineCircleLabelPreset::check(const QString &text)
{
    // SecondaryMain text with the Check icon; warning uses Error text with the Info icon.
    return circle(text, Color::secondaryMain(), QStringLiteral("Check"));
}

design::OutlineCircleLabelData OutlineCircleLabelPreset::warning(const QString &text)
{
    return circle(text, Color::error(), QStringLiteral("Info"));
}

// Each checkbox text comes with a PrimaryMain and a Gray80 outline; the text itself stays Gray75
// in both.
KX_CONSTANT(design::SquareCheckboxData, SquareCheckboxPreset, saveIDPrimary,
    checkbox(Localization::localized("Save_ID"), Color::primaryMain()))
KX_CONSTANT(design::SquareCheckboxData, SquareCheckboxPreset, saveIDGray80,
    checkbox(Localization::localized("Save_ID"), Color::gray80()))
KX_CONSTANT(design::SquareCheckboxData, SquareCheckboxPreset, autoLoginPrimary,
    checkbox(Localization::localized("Auto_Login"), Color::primaryMain()))
KX_CONSTANT(design::SquareCheckboxData, SquareCheckboxPreset, autoLoginGray80,
    checkbox(Localization::localized("Auto_Login"), Color::gray80()))

#undef KX_CONSTANT

design::OutlineCircleToggleData OutlineCircleTogglePreset::toggle(bool isOn)
{
    // Only the border depends on isOn: PrimaryMain when on, Gray75 when off. Both colour pairs and
    // the 30 by 14 size with 2 padding are set the same whatever isOn is.
    return { .enableColor = Qt::white,
        .disableColor = Color::gray75(),
        .borderColor = isOn ? Color::primaryMain() : Color::gray75(),
        .borderWidth = 1,
        .backgroundEnableColor = Color::primaryMain(),
        .backgroundDisableColor = Qt::white,
        .size = 14,
        .width = 30,
        .padding = 2 };
}

} // namespace kx::theme
