/*
 * Builds the style records for drop-downs, text fields, popup cards and bottom sheets from theme
 * colours and fonts. Helpers in the anonymous namespace fill the shared fields, and each public
 * preset passes its outline colour, padding or text. Records with fixed text are built once and
 * returned by reference; parametrised presets build a new record on every call. The one-header
 * popup's empty record is the only value that can change, and it is kept behind a mutex.
 */
#include "theme/preset/InputPresets.h"

#include "design/localization/Localization.h"
#include "theme/preset/LabelPresets.h"
#include "theme/token/Theme.h"

#include <QMutex>
#include <QMutexLocker>

namespace kx::theme {

using design::Localization;

namespace {

// All closed boxes share regular 14 Gray60 text, the Triangle_Down icon at 20 and a white square
// box; only the outline colour and vertical padding vary.
design::BoxDropDownData dropDown(const QColor &outline, double verticalPadding)
{
    return { .font = Font::regular14(),
        .textColor = Color::gray60(),
        .icon = presetImage(QStringLiteral("Triangle_Down")),
        .iconSize = 20,
        .iconColor = Color::gray60(),
        .spacing = 0,
        .verticalPadding = verticalPadding,
        .textHorizontalPadding = 12,
        .iconHorizontalPadding = 12,
        .outlineWidth = 1,
        .outlineColor = outline,
        .cornerRadius = 0,
        .backgroundColor = Qt::white };
}

// Callers choose the font and the two colours; the 12 by 8 padding and square corners are the same
// for all four row presets.
design::BoxDropdownItemData row(const design::FontData &font, const QColor &text, const QColor &background)
{
    return { .font = font,
        .textColor = text,
        .backgroundColor = background,
        .horizontalPadding = 12,
        .verticalPadding = 8,
        .cornerRadius = 0 };
}

// Base for every text field. Horizontal padding, title and description are left for untitled or
// titled to set.
design::DescriptionTextFieldData field(const QString &placeholder, const QColor &outline)
{
    design::DescriptionTextFieldData data;
    data.backgroundColor = Qt::white;
    data.outlineWidth = 1;
    data.outlineColor = outline;
    data.textColor = Color::gray60();
    data.font = Font::regular14();
    data.placeholder = placeholder;
    data.placeholderColor = Color::gray80();
    data.cornerRadius = 0;
    data.verticalPadding = 13;
    return data;
}

// Untitled: the login fields, with room for the leading icon the screen draws.
design::DescriptionTextFieldData untitled(const QString &placeholder, const QColor &outline, bool errorVariant)
{
    design::DescriptionTextFieldData data = field(placeholder, outline);
    data.horizontalPadding = 46;
    // The title takes the body font but is transparent, so no title shows even when one is set.
    data.titleFont = data.font;
    data.titleColor = Qt::transparent;
    data.descriptionFont = Font::regular14();
    // The description shows only in the error variant. errorLogin passes Color::error() as the
    // outline and true here, so its message is drawn in PrimaryMain while its outline uses Error.
    data.descriptionColor = errorVariant ? Color::primaryMain() : QColor(Qt::transparent);
    return data;
}

// Titled fields use regular 16 Gray60 titles and Error descriptions, with 6 as both spacings; an
// absent title leaves the title unset.
design::DescriptionTextFieldData titled(
    const std::optional<QString> &title, const QString &placeholder, const QColor &outline)
{
    design::DescriptionTextFieldData data = field(placeholder, outline);
    data.horizontalPadding = 16;
    data.title = title;
    data.titleFont = Font::regular16();
    data.titleColor = Color::gray60();
    data.titleSpacing = 6;
    data.descriptionFont = Font::regular14();
    data.descriptionColor = Color::error();
    data.descriptionSpacing = 6;
    return data;
}

// Rows are regular 14 on white with 10 vertical padding and no icon; only the text colour differs
// between the two row presets.
design::BasicBottomSheetItemData sheetRow(const QColor &text)
{
    return { .textColor = text,
        .font = Font::regular14(),
        .backgroundColor = Qt::white,
        .cornerRaius = 0,
        .verticalPadding = 10,
        .horizontalPadding = 0,
        .icon = std::nullopt,
        .iconColor = Qt::transparent,
        .iconAlignment = design::IconAlignment::left,
        .iconSize = 0,
        .spacing = 0 };
}

// Guards emptyValue; every read and write of it goes through this lock.
QMutex emptyLock;

design::HeaderOnePopupData &emptyValue()
{
    // Built from common() on first use, which happens while the lock is held.
    static design::HeaderOnePopupData value = HeaderOnePopupPreset::common();
    return value;
}

} // namespace

// Each use defines a getter that builds its record on the first call and returns a reference to
// that stored record afterwards. The language runs that first build once, even when threads race,
// so localized texts are read at the first call only.
#define KX_CONSTANT(Type, Owner, member, expression)                                                                   \
    const Type &Owner::member()                                                                                        \
    {                                                                                                                  \
        static const Type value = expression;                                                                          \
        return value;                                                                                                  \
    }

// The closed-box constants differ only in outline and padding: Gray85 with 8, Gray80 with 8, and
// Gray80 with 7.5. The list constant calls the four row getters, so building it builds them too.
KX_CONSTANT(design::BoxDropDownData, BoxDropDownPreset, dropdownGray85, dropDown(Color::gray85(), 8))
KX_CONSTANT(design::BoxDropDownData, BoxDropDownPreset, dropdownGray80, dropDown(Color::gray80(), 8))
KX_CONSTANT(design::BoxDropDownData, BoxDropDownPreset, vpnDetailDropdown, dropDown(Color::gray80(), 7.5))

KX_CONSTANT(
    design::BoxDropdownItemData, BoxDropdownItemPreset, itemEnable, row(Font::regular14(), Color::gray80(), Qt::white))
KX_CONSTANT(design::BoxDropdownItemData, BoxDropdownItemPreset, itemHover,
    row(Font::regular14(), Color::gray80(), Color::gray95()))
KX_CONSTANT(
    design::BoxDropdownItemData, BoxDropdownItemPreset, itemSelect, row(Font::semiBold14(), Color::gray60(), Qt::white))
KX_CONSTANT(design::BoxDropdownItemData, BoxDropdownItemPreset, itemSelectHover,
    row(Font::semiBold14(), Color::gray60(), Color::gray95()))

KX_CONSTANT(design::BoxDropdownListData, BoxDropdownListPreset, dropdownList,
    design::BoxDropdownListData::make(1, Color::gray80(), Qt::white, 4, 0, 0, 0, BoxDropdownItemPreset::itemEnable(),
        BoxDropdownItemPreset::itemSelect(), BoxDropdownItemPreset::itemHover(),
        BoxDropdownItemPreset::itemSelectHover()))

KX_CONSTANT(
    design::DescriptionTextFieldData, DescriptionTextFieldPreset, idGray85, enableLogin(Localization::localized("ID")))
KX_CONSTANT(
    design::DescriptionTextFieldData, DescriptionTextFieldPreset, idGray75, focusLogin(Localization::localized("ID")))
KX_CONSTANT(
    design::DescriptionTextFieldData, DescriptionTextFieldPreset, idPrimary, errorLogin(Localization::localized("ID")))
KX_CONSTANT(design::DescriptionTextFieldData, DescriptionTextFieldPreset, passwordGray85,
    enableLogin(Localization::localized("Password")))
KX_CONSTANT(design::DescriptionTextFieldData, DescriptionTextFieldPreset, passwordGray75,
    focusLogin(Localization::localized("Password")))
KX_CONSTANT(design::DescriptionTextFieldData, DescriptionTextFieldPreset, passwordPrimary,
    errorLogin(Localization::localized("Password")))

KX_CONSTANT(design::BasicBottomSheetData, BasicBottomSheetPreset, popup,
    (design::BasicBottomSheetData { .dimmColor = Color::dim40(),
        .backgroundColor = Qt::white,
        .cornerRadius = 12,
        .horizontalPadding = 20,
        .topPadding = 15,
        .bottomPadding = 40 }))
KX_CONSTANT(design::BasicBottomSheetItemData, BasicBottomSheetItemPreset, popupItemGray80, sheetRow(Color::gray80()))
KX_CONSTANT(design::BasicBottomSheetItemData, BasicBottomSheetItemPreset, popupItemGray60, sheetRow(Color::gray60()))

#undef KX_CONSTANT

design::DescriptionTextFieldData DescriptionTextFieldPreset::enableLogin(const QString &placeholder)
{
    // The login field at rest has a Gray85 outline and no visible description.
    return untitled(placeholder, Color::gray85(), false);
}

// With focus, only the outline changes, to Gray75.
design::DescriptionTextFieldData DescriptionTextFieldPreset::focusLogin(const QString &placeholder)
{
    return untitled(placeholder, Color::gray75(), false);
}

design::DescriptionTextFieldData DescriptionTextFieldPreset::errorLogin(const QString &placeholder)
{
    return untitled(placeholder, Color::error(), true);
}

// These build a new record on every call, so the title and placeholder can differ per use.
design::DescriptionTextFieldData DescriptionTextFieldPreset::enable(
    const std::optional<QString> &title, const QString &placeholder)
{
    return titled(title, placeholder, Color::gray85());
}

design::DescriptionTextFieldData DescriptionTextFieldPreset::focus(
    const std::optional<QString> &title, const QString &placeholder)
{
    return titled(title, placeholder, Color::gray75());
}

design::DescriptionTextFieldData DescriptionTextFieldPreset::error(
    const std::optional<QString> &title, const QString &placeholder)
{
    return titled(title, placeholder, Color::error());
}

// Differs from enable only in its Gray60 outline; the plain title becomes the optional title.
design::DescriptionTextFieldData DescriptionTextFieldPreset::disable(const QString &title, const QString &placeholder)
{
    return titled(title, placeholder, Color::gray60());
}

// The title argument is ignored, so the card's title stays unset and its colour transparent. The
// shadow has zero radius and offset and a transparent colour.
design::HeaderOnePopupData HeaderOnePopupPreset::common(const std::optional<QString> &)
{
    design::HeaderOnePopupData data;
    data.backgroundColor = Qt::white;
    data.horizontalPadding = 30;
    data.verticalPadding = 6;
    data.contentSpacing = 20;
    data.titleColor = Qt::transparent;
    data.headerAlignment = design::VerticalAlignment::top;
    data.shadow = { .color = Qt::transparent, .radius = 0, .x = 0, .y = 0 };
    return data;
}

// Returns a copy made under the lock, so a later setEmpty leaves records already handed out
// unchanged.
design::HeaderOnePopupData HeaderOnePopupPreset::empty()
{
    QMutexLocker lock(&emptyLock);
    return emptyValue();
}

// Every later empty() returns this value; a first call here still builds the common() start value
// before overwriting it.
void HeaderOnePopupPreset::setEmpty(const design::HeaderOnePopupData &value)
{
    QMutexLocker lock(&emptyLock);
    emptyValue() = value;
}

// Adds 10 button spacing and a horizontal button row to the one-header look. Only the seven fields
// copied below come from common(); any other field keeps HeaderTwoPopupData's default, so a field
// added to the one-header preset has to be copied here as well.
design::HeaderTwoPopupData HeaderTwoPopupPreset::common(const std::optional<QString> &)
{
    const design::HeaderOnePopupData one = HeaderOnePopupPreset::common();
    design::HeaderTwoPopupData data;
    data.buttonSpacing = 10;
    data.buttonAlignment = design::ButtonAlignment::horizontal;
    data.backgroundColor = one.backgroundColor;
    data.horizontalPadding = one.horizontalPadding;
    data.verticalPadding = one.verticalPadding;
    data.contentSpacing = one.contentSpacing;
    data.titleColor = one.titleColor;
    data.headerAlignment = one.headerAlignment;
    data.shadow = one.shadow;
    return data;
}

} // namespace kx::theme
