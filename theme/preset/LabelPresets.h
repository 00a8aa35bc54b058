#pragma once

#include "design/label/FillBoxLabelData.h"
#include "design/label/IconLabelData.h"
#include "design/label/OutlineBoxLabelData.h"
#include "design/label/OutlineCircleLabelData.h"
#include "design/toggle/OutlineCircleToggleData.h"
#include "design/toggle/SquareCheckboxData.h"

#include <QImage>
#include <QString>

namespace kx::theme {

/// The image of the catalogue named `name`, at the size presets hand to the view library.
QImage presetImage(const QString &name);

/// Button labels. Builders take display text; constants localise their key on first read.
/// Screens use them in pairs: the label, and the look `StatusButtonStyle` shows while the
/// button is pressed or hovered (the builder or constant of the same kind ending in Hover,
/// Base or B).
struct OutlineBoxLabelPreset {
    static design::OutlineBoxLabelData primary(const QString &text);
    static design::OutlineBoxLabelData primaryHover(const QString &text);
    static design::OutlineBoxLabelData popup(const QString &text);
    static design::OutlineBoxLabelData popupHover(const QString &text);
    static design::OutlineBoxLabelData primaryLine(const QString &text);
    static design::OutlineBoxLabelData primaryLineHover(const QString &text);
    static design::OutlineBoxLabelData popupLine(const QString &text);
    static design::OutlineBoxLabelData popupLineHover(const QString &text);
    static design::OutlineBoxLabelData login(const QString &text);
    static design::OutlineBoxLabelData loginHover(const QString &text);
    static design::OutlineBoxLabelData gray(const QString &text);
    static design::OutlineBoxLabelData grayHover(const QString &text);
    static design::OutlineBoxLabelData disable(const QString &text);

    static const design::OutlineBoxLabelData &loginLight();
    static const design::OutlineBoxLabelData &loginBase();
    static const design::OutlineBoxLabelData &doConnectLight();
    static const design::OutlineBoxLabelData &doConnectBase();
    static const design::OutlineBoxLabelData &serviceApply();
    static const design::OutlineBoxLabelData &doDisconnectA();
    static const design::OutlineBoxLabelData &doDisconnectB();
    static const design::OutlineBoxLabelData &doDisconnectC();
    static const design::OutlineBoxLabelData &plainLight();
    static const design::OutlineBoxLabelData &plainBase();
    static const design::OutlineBoxLabelData &vpnResetA();
    static const design::OutlineBoxLabelData &vpnResetB();
    static const design::OutlineBoxLabelData &paymentDetails();
    static const design::OutlineBoxLabelData &paymentDetailsHover();
};

/// Text links.
struct FillBoxLabelPreset {
    static design::FillBoxLabelData textDefault(const QString &text, const QColor &color);
    static design::FillBoxLabelData textBold(const QString &text, const QColor &color);
    static const design::FillBoxLabelData &findIDPWLinkGray75();
    static const design::FillBoxLabelData &findIDPWLinkGray60();
    static const design::FillBoxLabelData &signUpLinkPrimary();
    static const design::FillBoxLabelData &signUpLinkDark();
};

/// Icon labels: the logout link, the receipt link and the side menu's tab entries.
/// `logout`, `logoutHover` and `reciept` are process-wide values that may be replaced.
struct IconLabelPreset {
    static design::IconLabelData logout();
    static void setLogout(const design::IconLabelData &value);
    static design::IconLabelData logoutHover();
    static void setLogoutHover(const design::IconLabelData &value);
    static design::IconLabelData reciept();
    static void setReciept(const design::IconLabelData &value);

    static design::IconLabelData enable(const QString &text, const QString &imageName);
    static design::IconLabelData select(const QString &text, const QString &imageName);

    static const design::IconLabelData &tabServiceItemGray75();
    static const design::IconLabelData &tabServiceItemGray60();
    static const design::IconLabelData &tabNoticeItemGray75();
    static const design::IconLabelData &tabNoticeItemGray60();
    static const design::IconLabelData &tabSettingItemGray75();
    static const design::IconLabelData &tabSettingItemGray60();
    static const design::IconLabelData &tabHomepageItemGray75();
    static const design::IconLabelData &tabHomepageItemGray60();
};

struct OutlineCircleLabelPreset {
    static design::OutlineCircleLabelData check(const QString &text);
    static design::OutlineCircleLabelData warning(const QString &text);
};

/// The login screen's check boxes, ticked (Primary) and unticked (Gray80).
struct SquareCheckboxPreset {
    static const design::SquareCheckboxData &saveIDPrimary();
    static const design::SquareCheckboxData &saveIDGray80();
    static const design::SquareCheckboxData &autoLoginPrimary();
    static const design::SquareCheckboxData &autoLoginGray80();
};

struct OutlineCircleTogglePreset {
    static design::OutlineCircleToggleData toggle(bool isOn);
};

} // namespace kx::theme
