#pragma once

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

namespace kx::theme {

/// Where the catalogue's images live: the program's own resources.
class KELDRIXResources {
public:
    /// The same folder on every read.
    static const QString &bundle();
    /// The file of the image named `name` inside the bundle (it may not exist).
    static QString imagePath(const QString &name);
};

/// A named colour of the catalogue.
class KELDRIXColors {
public:
    explicit KELDRIXColors(QString name)
        : m_name(std::move(name))
    { }
    const QString &name() const { return m_name; }
    /// The colour; a name the catalogue lacks stops the program with
    /// "Unable to load color asset named <name>.".
    QColor color() const;
    /// The colour, or an invalid colour (drawn as nothing) when the catalogue lacks it.
    QColor frameworkColor() const;

private:
    QString m_name;
};

/// A named image of the catalogue, drawn from its SVG file.
struct KELDRIXImages {
    QString name;

    /// The image at `size` pixels (its own size when empty); a name the catalogue lacks
    /// stops the program with "Unable to load image asset named <name>.".
    QImage image(QSize size = {}) const;
    /// The same, or a null image when the catalogue lacks it.
    QImage frameworkImage(QSize size = {}) const;
    /// The image's own size, read from its SVG's view box without drawing it; empty when the
    /// catalogue lacks it.
    QSize viewBoxSize() const;
};

/// Draws the SVG image named `name` at `size` (its own size when empty). Null when the
/// bundle has no such image or the file is not a drawable SVG.
QImage renderAssetImage(const QString &name, QSize size = {});

/// One constant per catalogue entry, named after the asset.
namespace KELDRIXAsset {
// clang-format off
inline const KELDRIXColors primaryBase { "Primary_Base" }, primaryDark { "Primary_Dark" },
    primaryLight { "Primary_Light" }, primaryMain { "Primary_Main" },
    secondaryBase { "Secondary_Base" }, secondaryDark { "Secondary_Dark" },
    secondaryLight { "Secondary_Light" }, secondaryMain { "Secondary_Main" },
    tertiaryBase { "Tertiary_Base" }, tertiaryDark { "Tertiary_Dark" },
    tertiaryLight { "Tertiary_Light" }, tertiaryMain { "Tertiary_Main" },
    dim10 { "Dim_10" }, dim20 { "Dim_20" }, dim30 { "Dim_30" }, dim40 { "Dim_40" }, dim50 { "Dim_50" },
    dim60 { "Dim_60" }, dim70 { "Dim_70" }, dim80 { "Dim_80" }, dim90 { "Dim_90" },
    gray05 { "Gray_05" }, gray10 { "Gray_10" }, gray15 { "Gray_15" }, gray20 { "Gray_20" }, gray25 { "Gray_25" },
    gray30 { "Gray_30" }, gray35 { "Gray_35" }, gray40 { "Gray_40" }, gray45 { "Gray_45" }, gray50 { "Gray_50" },
    gray55 { "Gray_55" }, gray60 { "Gray_60" }, gray65 { "Gray_65" }, gray70 { "Gray_70" }, gray75 { "Gray_75" },
    gray80 { "Gray_80" }, gray85 { "Gray_85" }, gray90 { "Gray_90" }, gray95 { "Gray_95" },
    error { "Error" }, shadow { "Shadow" };

inline const KELDRIXImages arrowLeft { "Arrow_Left" }, arrowRight { "Arrow_Right" }, arrowUp { "Arrow_Up" },
    check { "Check" }, chevronDown { "Chevron_Down" }, chevronRight { "Chevron_Right" },
    chevronUp { "Chevron_Up" }, clock { "Clock" }, close { "Close" }, eyeDisable { "Eye_Disable" },
    eyeEnable { "Eye_Enable" }, hamburger { "Hamburger" }, info { "Info" }, link { "Link" },
    listItem { "List_Item" }, lock { "Lock" }, logout { "Logout" }, menuHomepage { "Menu_Homepage" },
    menuNotice { "Menu_Notice" }, menuService { "Menu_Service" }, menuSetting { "Menu_Setting" }, ok { "OK" },
    person { "Person" }, receipt { "Receipt" }, refresh { "Refresh" }, triangleDown { "Triangle_Down" },
    triangleRight { "Triangle_Right" }, bg { "BG" }, find { "Find" }, header { "Header" }, loading { "Loading" },
    networkError { "Network_Error" }, new_ { "New" }, radioDisable { "Radio_Disable" },
    radioEnable { "Radio_Enable" }, radioSelected { "Radio_Selected" }, success { "Success" },
    vpnDynamic { "VPN_Dynamic" }, vpnStatic { "VPN_Static" }, appFullIcon { "App_Full_Icon" },
    appFullLogo { "App_Full_Logo" }, appIcon { "App_Icon" }, appLogo { "App_Logo" };
// clang-format on
} // namespace KELDRIXAsset

} // namespace kx::theme
