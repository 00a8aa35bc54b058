#pragma once

#include "design/dropdown/BoxDropDownData.h"
#include "design/input/TextFieldData.h"
#include "design/popup/PopupData.h"
#include "design/sheet/BottomSheetData.h"

#include <QString>
#include <optional>

namespace kx::theme {

/// Closed drop-down boxes.
struct BoxDropDownPreset {
    static const design::BoxDropDownData &dropdownGray85();
    static const design::BoxDropDownData &dropdownGray80();
    static const design::BoxDropDownData &vpnDetailDropdown();
};

/// Rows of an open drop-down list and the list itself.
struct BoxDropdownItemPreset {
    static const design::BoxDropdownItemData &itemEnable();
    static const design::BoxDropdownItemData &itemHover();
    static const design::BoxDropdownItemData &itemSelect();
    static const design::BoxDropdownItemData &itemSelectHover();
};

struct BoxDropdownListPreset {
    static const design::BoxDropdownListData &dropdownList();
};

/// Outlined text fields. The login fields' constants (placeholder keys "ID" and
/// "Password") are the records the login builders give for those texts: Gray85 at rest,
/// Gray75 with focus, the error look with a wrong entry.
struct DescriptionTextFieldPreset {
    static const design::DescriptionTextFieldData &idGray85();
    static const design::DescriptionTextFieldData &idGray75();
    static const design::DescriptionTextFieldData &idPrimary();
    static const design::DescriptionTextFieldData &passwordGray85();
    static const design::DescriptionTextFieldData &passwordGray75();
    static const design::DescriptionTextFieldData &passwordPrimary();

    static design::DescriptionTextFieldData enableLogin(const QString &placeholder);
    static design::DescriptionTextFieldData focusLogin(const QString &placeholder);
    static design::DescriptionTextFieldData errorLogin(const QString &placeholder);

    static design::DescriptionTextFieldData enable(const std::optional<QString> &title, const QString &placeholder);
    static design::DescriptionTextFieldData focus(const std::optional<QString> &title, const QString &placeholder);
    static design::DescriptionTextFieldData error(const std::optional<QString> &title, const QString &placeholder);
    static design::DescriptionTextFieldData disable(const QString &title, const QString &placeholder);
};

/// Popup cards with a header. The argument never reaches the card: its title stays absent.
struct HeaderOnePopupPreset {
    static design::HeaderOnePopupData common(const std::optional<QString> &title = std::nullopt);
    /// A process-wide value that starts as `common()`.
    static design::HeaderOnePopupData empty();
    static void setEmpty(const design::HeaderOnePopupData &value);
};

struct HeaderTwoPopupPreset {
    static design::HeaderTwoPopupData common(const std::optional<QString> &title = std::nullopt);
};

/// The popup's bottom sheet and its rows (Gray80 for a row, Gray60 for the chosen row).
struct BasicBottomSheetPreset {
    static const design::BasicBottomSheetData &popup();
};

struct BasicBottomSheetItemPreset {
    static const design::BasicBottomSheetItemData &popupItemGray80();
    static const design::BasicBottomSheetItemData &popupItemGray60();
};

} // namespace kx::theme
