/*
 * Pins down the theme's tokens and presets: text styles, colour tokens, gradients and the button
 * spring, then each label, icon label, checkbox, toggle, dropdown, text field, popup and bottom
 * sheet preset against its colours, fonts and paddings, and last the styled text and stroked
 * border helpers. Most tests are tables walked in a loop, with SCOPED_TRACE naming the row that
 * fails.
 */
#include "design/localization/Localization.h"
#include "theme/preset/InputPresets.h"
#include "theme/preset/LabelPresets.h"
#include "theme/token/Theme.h"
#include "theme/view/StyledViews.h"

#include <functional>
#include <gtest/gtest.h>

using namespace kx::theme;
using kx::design::FontData;
using kx::design::FontType;
using kx::design::Localization;

namespace {

// The transparent colour the tables expect wherever a preset leaves a colour empty.
QColor clear()
{
    return Qt::transparent;
}

} // namespace

TEST(ThemeTokenTest, textStylesFollowTheTypeScale)
{
    struct Case {
        const char *name;
        const FontData &style;
        const char *face;
        double size, lineHeight;
        FontType::Case type;
    };
    const Case cases[] = {
        { "regular14", Font::regular14(), "Pretendard-Regular", 14, 22, FontType::pretendardRegular },
        { "regular16", Font::regular16(), "Pretendard-Regular", 16, 26, FontType::pretendardRegular },
        { "medium14", Font::medium14(), "Pretendard-Medium", 14, 22, FontType::pretendardMedium },
        { "semiBold14", Font::semiBold14(), "Pretendard-SemiBold", 14, 22, FontType::pretendardSemiBold },
        { "semiBold16", Font::semiBold16(), "Pretendard-SemiBold", 16, 26, FontType::pretendardSemiBold },
        { "semiBold18", Font::semiBold18(), "Pretendard-SemiBold", 18, 28, FontType::pretendardSemiBold },
        { "bold14", Font::bold14(), "Pretendard-Bold", 14, 22, FontType::pretendardBold },
    };
    // Every style shares a kerning of -0.5; face, size, line height and font type vary by row, and
    // line height grows with size (14 to 22, 16 to 26, 18 to 28).
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.style.fontName, QLatin1String(c.face));
        EXPECT_EQ(c.style.size, c.size);
        EXPECT_EQ(c.style.lineHeight, c.lineHeight);
        EXPECT_EQ(c.style.kerning, -0.5);
        EXPECT_EQ(c.style.fontType, c.type);
    }
    // A face name the type scale does not know falls back to notoSansRegular.
    EXPECT_EQ(FontData("NoSuchFace", 14, 22, -0.5).fontType, FontType::notoSansRegular);
}

TEST(ThemeTokenTest, colourGradientAndSpringTokens)
{
    // Every colour token is a real catalogue colour.
    for (const QColor *token : { &Color::primaryMain(), &Color::primaryLight(), &Color::primaryDark(),
             &Color::primaryBase(), &Color::secondaryMain(), &Color::gray60(), &Color::gray70(), &Color::gray75(),
             &Color::gray80(), &Color::gray85(), &Color::gray90(), &Color::gray95(), &Color::dim10(), &Color::dim20(),
             &Color::dim40(), &Color::error() })
        EXPECT_TRUE(token->isValid());
    // An unknown colour name gives an invalid colour.
    EXPECT_FALSE(Color::named("No_Such_Colour").isValid());

    // Both gradients run leading to trailing and end on the dark primary.
    const auto &light = Gradient::primaryLightToDark();
    const auto &base = Gradient::primaryBaseToDark();
    // Both gradients have two stops, end on primaryDark and run horizontally along the midline,
    // from (0, 0.5) to (1, 0.5).
    for (const auto *gradient : { &light, &base }) {
        ASSERT_EQ(gradient->stops.size(), 2);
        EXPECT_EQ(gradient->stops[1].second, Color::primaryDark());
        EXPECT_EQ(gradient->startPoint, QPointF(0, 0.5));
        EXPECT_EQ(gradient->endPoint, QPointF(1, 0.5));
    }
    // The gradients differ only in their first stop.
    EXPECT_EQ(light.stops[0].second, Color::primaryLight());
    EXPECT_EQ(base.stops[0].second, Color::primaryBase());
    // The empty gradient has no stops; presets with no gradient expect it (resolved below).
    EXPECT_TRUE(Gradient::empty().stops.isEmpty());

    // Spring compares all three fields; the easing check shows the 0.7 damping is reported as an
    // overshooting curve.
    EXPECT_EQ(buttonSpring(), (Spring { 0.15, 0.7, 0 }));
    EXPECT_EQ(buttonSpring().animation().curve.type(), QEasingCurve::OutBack); // under-damped
}

TEST(LabelPresetTest, buttonLabels)
{
    // Which gradient a row expects, resolved to a Gradient in the loop.
    enum Bg { lightGrad, baseGrad, none };
    struct Case {
        const char *name;
        kx::design::OutlineBoxLabelData data;
        QString text;
        QColor textColor;
        const FontData &font;
        QColor backgroundColor;
        Bg background;
        QColor borderColor;
        double verticalPadding;
    };
    // Builders that take text get `t` and echo it; the constant presets carry their own text from
    // a localisation key, looked up through loc.
    const QString t = QStringLiteral("x");
    auto loc = [](const char *key) { return Localization::localized(key); };
    // Vertical padding tells the families apart: 13 for primary, line, gray and the constants, 9
    // for popup, 12 for login. Hover variants keep the padding and font of their base and swap the
    // light gradient for the base one, or gray text for white.
    const Case cases[] = {
        { "primary", OutlineBoxLabelPreset::primary(t), t, Qt::white, Font::semiBold14(), clear(), lightGrad, clear(),
            13 },
        { "primaryHover", OutlineBoxLabelPreset::primaryHover(t), t, Qt::white, Font::semiBold14(), clear(), baseGrad,
            clear(), 13 },
        { "popup", OutlineBoxLabelPreset::popup(t), t, Qt::white, Font::semiBold14(), clear(), lightGrad, clear(), 9 },
        { "popupHover", OutlineBoxLabelPreset::popupHover(t), t, Qt::white, Font::semiBold14(), clear(), baseGrad,
            clear(), 9 },
        { "primaryLine", OutlineBoxLabelPreset::primaryLine(t), t, Color::primaryMain(), Font::semiBold14(), Qt::white,
            none, Color::primaryMain(), 13 },
        { "popupLine", OutlineBoxLabelPreset::popupLine(t), t, Color::primaryMain(), Font::semiBold14(), Qt::white,
            none, Color::primaryMain(), 9 },
        { "login", OutlineBoxLabelPreset::login(t), t, Qt::white, Font::semiBold18(), clear(), lightGrad, clear(), 12 },
        { "loginHover", OutlineBoxLabelPreset::loginHover(t), t, Qt::white, Font::semiBold18(), clear(), baseGrad,
            clear(), 12 },
        { "gray", OutlineBoxLabelPreset::gray(t), t, Color::gray85(), Font::semiBold14(), Color::gray60(), none,
            clear(), 13 },
        { "grayHover", OutlineBoxLabelPreset::grayHover(t), t, Qt::white, Font::semiBold14(), Color::gray60(), none,
            clear(), 13 },
        { "loginLight", OutlineBoxLabelPreset::loginLight(), loc("Login"), Qt::white, Font::semiBold18(), clear(),
            lightGrad, clear(), 12 },
        { "loginBase", OutlineBoxLabelPreset::loginBase(), loc("Login"), Qt::white, Font::semiBold18(), clear(),
            baseGrad, clear(), 12 },
        { "doConnectLight", OutlineBoxLabelPreset::doConnectLight(), loc("Do_Connect"), Qt::white, Font::semiBold14(),
            clear(), lightGrad, clear(), 13 },
        { "doConnectBase", OutlineBoxLabelPreset::doConnectBase(), loc("Do_Connect"), Qt::white, Font::semiBold14(),
            clear(), baseGrad, clear(), 13 },
        { "serviceApply", OutlineBoxLabelPreset::serviceApply(), loc("Do_Service_Apply"), Qt::white, Font::semiBold14(),
            clear(), lightGrad, clear(), 13 },
        { "doDisconnectA", OutlineBoxLabelPreset::doDisconnectA(), loc("Do_Disconnect"), Color::gray85(),
            Font::semiBold14(), Color::gray60(), none, clear(), 13 },
        { "doDisconnectB", OutlineBoxLabelPreset::doDisconnectB(), loc("Do_Disconnect"), Qt::white, Font::semiBold14(),
            Color::gray60(), none, clear(), 13 },
        { "doDisconnectC", OutlineBoxLabelPreset::doDisconnectC(), loc("Do_Disconnect"), Qt::white, Font::semiBold14(),
            Color::gray60(), none, clear(), 13 },
        { "plainLight", OutlineBoxLabelPreset::plainLight(), loc("Save"), Qt::white, Font::semiBold14(), clear(),
            lightGrad, clear(), 13 },
        { "plainBase", OutlineBoxLabelPreset::plainBase(), loc("Save"), Qt::white, Font::semiBold14(), clear(),
            baseGrad, clear(), 13 },
        { "vpnResetA", OutlineBoxLabelPreset::vpnResetA(), loc("VPN_Reset"), Color::primaryMain(), Font::semiBold14(),
            Qt::white, none, Color::primaryMain(), 13 },
        { "paymentDetails", OutlineBoxLabelPreset::paymentDetails(), loc("Go_To_System"), Color::primaryMain(),
            Font::semiBold14(), Qt::white, none, Color::primaryMain(), 13 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.data.text, c.text);
        // Fails if a localisation key had no text and looked up as empty.
        EXPECT_NE(c.data.text, QString()); // a constant's key has a text
        EXPECT_EQ(c.data.textColor, c.textColor);
        EXPECT_EQ(c.data.font, c.font);
        EXPECT_EQ(c.data.backgroundColor, c.backgroundColor);
        // lightGrad maps to primaryLightToDark, baseGrad to primaryBaseToDark and none to the
        // empty gradient.
        const auto expected = c.background == lightGrad ? Gradient::primaryLightToDark()
            : c.background == baseGrad                  ? Gradient::primaryBaseToDark()
                                                        : Gradient::empty();
        EXPECT_EQ(c.data.background, expected);
        EXPECT_EQ(c.data.borderColor, c.borderColor);
        EXPECT_EQ(c.data.borderWidth, 1); // even where the border is clear
        // None of these presets sets a border, icon, horizontal padding or corner radius.
        EXPECT_FALSE(c.data.border.has_value());
        EXPECT_FALSE(c.data.icon.has_value());
        EXPECT_EQ(c.data.horizontalPadding, 0);
        EXPECT_EQ(c.data.verticalPadding, c.verticalPadding);
        EXPECT_EQ(c.data.cornerRadius, 0);
    }
}

TEST(LabelPresetTest, linksIconLabelsCheckBoxesAndToggle)
{
    // Link presets differ by text colour; the bold and default text builders differ by font,
    // bold14 against regular14.
    EXPECT_EQ(FillBoxLabelPreset::findIDPWLinkGray75().textColor, Color::gray75());
    EXPECT_EQ(FillBoxLabelPreset::findIDPWLinkGray60().textColor, Color::gray60());
    EXPECT_EQ(FillBoxLabelPreset::signUpLinkPrimary().text, Localization::localized("Sign_Up"));
    EXPECT_EQ(FillBoxLabelPreset::signUpLinkDark().textColor, Color::primaryDark());
    EXPECT_EQ(FillBoxLabelPreset::textBold("a", Qt::red).font, Font::bold14());
    EXPECT_EQ(FillBoxLabelPreset::textDefault("a", Qt::red).font, Font::regular14());

    struct IconCase {
        const char *name;
        kx::design::IconLabelData data;
        QColor text, icon;
        kx::design::IconLabelAlignment alignment;
        double size, spacing;
    };
    using A = kx::design::IconLabelAlignment;
    // tab75 is the only row whose icon colour, gray85, differs from its text colour, gray75;
    // logout is the only right-aligned icon.
    const IconCase icons[] = {
        { "logout", IconLabelPreset::logout(), Color::gray75(), Color::gray75(), A::right, 14, 6 },
        { "logoutHover", IconLabelPreset::logoutHover(), Color::primaryMain(), Color::primaryMain(), A::right, 14, 6 },
        { "reciept", IconLabelPreset::reciept(), Color::gray75(), Color::gray75(), A::left, 20, 10 },
        { "tab75", IconLabelPreset::tabServiceItemGray75(), Color::gray75(), Color::gray85(), A::left, 18, 8 },
        { "tab60", IconLabelPreset::tabHomepageItemGray60(), Color::gray60(), Color::gray60(), A::left, 18, 8 },
    };
    for (const IconCase &c : icons) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.data.textColor, c.text);
        EXPECT_EQ(c.data.iconColor, c.icon);
        EXPECT_EQ(c.data.iconAlignment, c.alignment);
        EXPECT_EQ(c.data.size, c.size);
        EXPECT_EQ(c.data.spacing, c.spacing);
        EXPECT_FALSE(c.data.icon.isNull()); // the icon is drawn from the catalogue
    }
    // The process-wide values can be replaced.
    auto changed = IconLabelPreset::reciept();
    // setReciept replaces the value for the whole process, so any later read of reciept() in this
    // process sees spacing 3.
    changed.spacing = 3;
    IconLabelPreset::setReciept(changed);
    EXPECT_EQ(IconLabelPreset::reciept().spacing, 3);

    const auto &box = SquareCheckboxPreset::saveIDPrimary();
    // A radius of half the size, 8 for 16, makes the rounded square a circle.
    EXPECT_EQ(box.cornerRadius * 2, box.size); // drawn as a circle
    EXPECT_EQ(box.size, 16);
    EXPECT_EQ(box.foregroundColor, Color::primaryMain());
    EXPECT_EQ(SquareCheckboxPreset::autoLoginGray80().outlineColor, Color::gray80());
    EXPECT_EQ(SquareCheckboxPreset::autoLoginGray80().text, Localization::localized("Auto_Login"));

    // The two states differ in border colour among the checked fields; the enabled background is
    // the same for both.
    const auto on = OutlineCircleTogglePreset::toggle(true);
    const auto off = OutlineCircleTogglePreset::toggle(false);
    EXPECT_EQ(on.borderColor, Color::primaryMain());
    EXPECT_EQ(off.borderColor, Color::gray75());
    EXPECT_EQ(on.size, 14);
    EXPECT_EQ(on.width, 30);
    EXPECT_EQ(on.padding, 2);
    // Warning text takes the error colour and check text secondaryMain.
    EXPECT_EQ(on.backgroundEnableColor, off.backgroundEnableColor);
    EXPECT_EQ(OutlineCircleLabelPreset::warning("w").textColor, Color::error());
    EXPECT_EQ(OutlineCircleLabelPreset::check("c").textColor, Color::secondaryMain());
}

TEST(InputPresetTest, dropDowns)
{
    // References to the process-wide presets, compared field by field.
    const auto &gray85 = BoxDropDownPreset::dropdownGray85();
    const auto &gray80 = BoxDropDownPreset::dropdownGray80();
    const auto &detail = BoxDropDownPreset::vpnDetailDropdown();
    EXPECT_EQ(gray85.outlineColor, Color::gray85());
    EXPECT_EQ(gray80.outlineColor, Color::gray80());
    EXPECT_EQ(gray80.verticalPadding, 8);
    EXPECT_EQ(detail.verticalPadding, 7.5);
    // A copy of the detail dropdown with gray80's padding of 8: its outline matches gray80's, and
    // the icon size and both paddings of 12 are checked on it.
    auto same = detail;
    same.verticalPadding = 8;
    EXPECT_EQ(same.outlineColor, gray80.outlineColor);
    EXPECT_EQ(same.iconSize, 20);
    EXPECT_EQ(same.textHorizontalPadding, 12);
    EXPECT_EQ(same.iconHorizontalPadding, 12);
    EXPECT_FALSE(same.icon.isNull());

    const auto &list = BoxDropdownListPreset::dropdownList();
    EXPECT_EQ(list.horizontalPadding, 4);
    EXPECT_EQ(list.outlineColor, Color::gray80());
    // The list's hover state keeps regular14 while select and selectHover use semiBold14; both
    // hover states share the gray95 background.
    EXPECT_EQ(list.hover.font, Font::regular14()); // hover keeps the regular weight
    EXPECT_EQ(list.hover.backgroundColor, Color::gray95());
    EXPECT_EQ(list.select.font, Font::semiBold14());
    EXPECT_EQ(list.selectHover.font, Font::semiBold14());
    EXPECT_EQ(list.selectHover.backgroundColor, Color::gray95());
    // The list's enabled item is the item preset itself, padded 8.
    EXPECT_EQ(list.enable, BoxDropdownItemPreset::itemEnable());
    EXPECT_EQ(list.enable.verticalPadding, 8);
}

TEST(InputPresetTest, textFields)
{
    struct Case {
        const char *name;
        kx::design::DescriptionTextFieldData data;
        QString placeholder;
        QColor outline, description;
        double horizontalPadding;
    };
    // Login fields use the localised ID and Password texts as placeholders; the other builders
    // take `p`.
    const QString id = Localization::localized("ID");
    const QString password = Localization::localized("Password");
    // Login constants are padded 46 with no title; the titled builders are padded 16, and their
    // description is always in the error colour.
    const Case cases[] = {
        { "idGray85", DescriptionTextFieldPreset::idGray85(), id, Color::gray85(), clear(), 46 },
        { "idGray75", DescriptionTextFieldPreset::idGray75(), id, Color::gray75(), clear(), 46 },
        { "idPrimary", DescriptionTextFieldPreset::idPrimary(), id, Color::error(), Color::primaryMain(), 46 },
        { "passwordGray85", DescriptionTextFieldPreset::passwordGray85(), password, Color::gray85(), clear(), 46 },
        { "passwordPrimary", DescriptionTextFieldPreset::passwordPrimary(), password, Color::error(),
            Color::primaryMain(), 46 },
        { "enable", DescriptionTextFieldPreset::enable("T", "p"), "p", Color::gray85(), Color::error(), 16 },
        { "focus", DescriptionTextFieldPreset::focus(std::nullopt, "p"), "p", Color::gray75(), Color::error(), 16 },
        { "error", DescriptionTextFieldPreset::error("T", "p"), "p", Color::error(), Color::error(), 16 },
        { "disable", DescriptionTextFieldPreset::disable("T", "p"), "p", Color::gray60(), Color::error(), 16 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.data.placeholder, c.placeholder);
        EXPECT_EQ(c.data.outlineColor, c.outline);
        EXPECT_EQ(c.data.descriptionColor, c.description);
        EXPECT_EQ(c.data.horizontalPadding, c.horizontalPadding);
        EXPECT_EQ(c.data.verticalPadding, 13);
        EXPECT_EQ(c.data.textColor, Color::gray60());
        EXPECT_EQ(c.data.placeholderColor, Color::gray80());
        EXPECT_EQ(c.data.font, Font::regular14());
        EXPECT_EQ(c.data.descriptionFont, Font::regular14());
        EXPECT_FALSE(c.data.iconEnable.has_value());
        EXPECT_EQ(c.data.iconSize, 0);
        // Padding 16 marks the titled rows: they get a regular16 title in gray60 with spacings of
        // 6, the login rows a regular14 title that is clear with spacings of 0.
        const bool titled = c.horizontalPadding == 16;
        EXPECT_EQ(c.data.titleFont, titled ? Font::regular16() : Font::regular14());
        EXPECT_EQ(c.data.titleColor, titled ? Color::gray60() : clear());
        EXPECT_EQ(c.data.titleSpacing, titled ? 6 : 0);
        EXPECT_EQ(c.data.descriptionSpacing, titled ? 6 : 0);
    }
    // A builder keeps the title it was given; a login constant has none.
    EXPECT_EQ(DescriptionTextFieldPreset::enable("T", "p").title, QString("T"));
    EXPECT_FALSE(DescriptionTextFieldPreset::idGray85().title.has_value());
    // The login constants are the login builders' records for the localised key.
    const auto built = DescriptionTextFieldPreset::focusLogin(id);
    EXPECT_EQ(built.outlineColor, DescriptionTextFieldPreset::idGray75().outlineColor);
    EXPECT_EQ(built.placeholder, DescriptionTextFieldPreset::idGray75().placeholder);
}

TEST(InputPresetTest, popupsAndBottomSheet)
{
    // common and empty are checked against the same values: no title, paddings 30 and 6, content
    // spacing 20, square corners.
    for (const auto &card : { HeaderOnePopupPreset::common("ignored"), HeaderOnePopupPreset::empty() }) {
        EXPECT_FALSE(card.title.has_value()); // the argument never reaches the card
        EXPECT_EQ(card.horizontalPadding, 30);
        EXPECT_EQ(card.verticalPadding, 6);
        EXPECT_EQ(card.contentSpacing, 20);
        EXPECT_EQ(card.cornerRadius, 0);
        // The shadow is transparent with zero offset and blur.
        EXPECT_EQ(card.shadow, (kx::design::ShadowData { clear(), 0, 0, 0 }));
        EXPECT_EQ(card.backgroundColor, QColor(Qt::white));
    }
    // The two-button popup lays buttons out horizontally, 10 apart, with the same side padding of
    // 30.
    const auto two = HeaderTwoPopupPreset::common("ignored");
    EXPECT_FALSE(two.title.has_value());
    EXPECT_EQ(two.buttonSpacing, 10);
    EXPECT_EQ(two.buttonAlignment, kx::design::ButtonAlignment::horizontal);
    EXPECT_EQ(two.horizontalPadding, 30);

    // The bottom sheet dims behind it with dim40, rounds by 12, pads 20 at the sides, 15 at the
    // top and 40 at the bottom.
    const auto &sheet = BasicBottomSheetPreset::popup();
    EXPECT_EQ(sheet.dimmColor, Color::dim40());
    EXPECT_EQ(sheet.cornerRadius, 12);
    EXPECT_EQ(sheet.horizontalPadding, 20);
    EXPECT_EQ(sheet.topPadding, 15);
    EXPECT_EQ(sheet.bottomPadding, 40);
    EXPECT_EQ(BasicBottomSheetItemPreset::popupItemGray80().textColor, Color::gray80());
    EXPECT_EQ(BasicBottomSheetItemPreset::popupItemGray60().textColor, Color::gray60());
    EXPECT_EQ(BasicBottomSheetItemPreset::popupItemGray60().verticalPadding, 10);
    EXPECT_FALSE(BasicBottomSheetItemPreset::popupItemGray60().icon.has_value());
}

TEST(StyledViewTest, styledTextAndStrokedBorder)
{
    // styledText hands back a new object, owned here; by default it uses regular14 in gray60, and
    // a colour argument replaces the foreground.
    std::unique_ptr<kx::design::StyledText> plain(styledText("12:00:01"));
    EXPECT_EQ(plain->fontStyle(), Font::regular14());
    EXPECT_EQ(plain->foreground(), Color::gray60());
    std::unique_ptr<kx::design::StyledText> coloured(styledText("x", Color::secondaryMain()));
    EXPECT_EQ(coloured->foreground(), Color::secondaryMain());

    QWidget host;
    host.resize(40, 30);
    // The border is made with the host as parent and sized to it here.
    StrokedBorder *border = strokedBorder(&host);
    border->resize(host.size());
    // A white image, so any pixel the border does not paint stays white and the inside check can
    // tell.
    QImage picture(host.size(), QImage::Format_ARGB32);
    picture.fill(Qt::white);
    border->render(&picture);
    // At 40x30 the edge midpoints are x = 0 and x = 39 at y = 15 and y = 29 at x = 20; the top
    // edge is not sampled.
    EXPECT_EQ(picture.pixelColor(0, 15), Color::gray90()); // left edge
    EXPECT_EQ(picture.pixelColor(39, 15), Color::gray90()); // right edge
    EXPECT_EQ(picture.pixelColor(20, 29), Color::gray90()); // bottom edge
    EXPECT_EQ(picture.pixelColor(20, 15), QColor(Qt::white)); // inside stays clear
    // Clicks pass through the border to what lies under it.
    EXPECT_TRUE(border->testAttribute(Qt::WA_TransparentForMouseEvents));
}
