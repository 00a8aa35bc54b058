/*
 * Holds the asset catalogue as constant data: a fixed colour table searched by exact name, and an
 * image-name list built once. Every lookup is a linear scan in the catalogue's own order. Name
 * matching is case-sensitive, so "primary_base" finds no colour and "Ok" finds no image.
 */
#include "app/theme/AssetCatalogue.h"

#include <array>

namespace kx {

namespace {

// Primary is the brand blue, secondary the green of a live connection, tertiary an
// accent orange. Dim steps are black at N percent; gray steps darken towards 05.
constexpr std::array<NamedColor, 42> colorTable { {
    { "Primary_Base", 0xFF2F5BEAu },
    { "Primary_Dark", 0xFF1E3FB8u },
    { "Primary_Light", 0xFF6E95FFu },
    { "Primary_Main", 0xFF3A6CF4u },
    { "Secondary_Base", 0xFF12A87Au },
    { "Secondary_Dark", 0xFF0B7F5Cu },
    { "Secondary_Light", 0xFF5AD6AAu },
    { "Secondary_Main", 0xFF19B98Au },
    { "Tertiary_Base", 0xFFE97F1Bu },
    { "Tertiary_Dark", 0xFFBF6410u },
    { "Tertiary_Light", 0xFFFFB766u },
    { "Tertiary_Main", 0xFFF59A3Cu },
    { "Dim_10", 0x1A000000u },
    { "Dim_20", 0x33000000u },
    { "Dim_30", 0x4C000000u },
    { "Dim_40", 0x66000000u },
    { "Dim_50", 0x80000000u },
    { "Dim_60", 0x99000000u },
    { "Dim_70", 0xB2000000u },
    { "Dim_80", 0xCC000000u },
    { "Dim_90", 0xE6000000u },
    { "Gray_05", 0xFF010104u },
    { "Gray_10", 0xFF040407u },
    { "Gray_15", 0xFF08080Bu },
    { "Gray_20", 0xFF0E0E11u },
    { "Gray_25", 0xFF151518u },
    { "Gray_30", 0xFF1D1D20u },
    { "Gray_35", 0xFF27272Au },
    { "Gray_40", 0xFF313134u },
    { "Gray_45", 0xFF3D3D40u },
    { "Gray_50", 0xFF49494Cu },
    { "Gray_55", 0xFF57575Au },
    { "Gray_60", 0xFF666669u },
    { "Gray_65", 0xFF757578u },
    { "Gray_70", 0xFF868689u },
    { "Gray_75", 0xFF98989Bu },
    { "Gray_80", 0xFFABABAEu },
    { "Gray_85", 0xFFBEBEC1u },
    { "Gray_90", 0xFFD3D3D6u },
    { "Gray_95", 0xFFE9E9ECu },
    { "Error", 0xFFE5484Du },
    { "Shadow", 0x1F0B1A3Du },
} };

} // namespace

std::span<const NamedColor> AssetCatalogue::colors()
{
    return colorTable;
}

std::optional<quint32> AssetCatalogue::colorValue(QStringView name)
{
    for (const NamedColor &color : colorTable) {
        // Compares a UTF-16 view with a Latin-1 name without building a QString; the first exact
        // match wins.
        if (name == QLatin1String(color.name))
            return color.argb;
    }
    return std::nullopt;
}

const QStringList &AssetCatalogue::imageNames()
{
    // A function-local static, built once on first call, with thread-safe initialization by C++
    // rules; every later call returns the same list.
    static const QStringList names {
        "Arrow_Left",
        "Arrow_Right",
        "Arrow_Up",
        "Check",
        "Chevron_Down",
        "Chevron_Right",
        "Chevron_Up",
        "Clock",
        "Close",
        "Eye_Disable",
        "Eye_Enable",
        "Hamburger",
        "Info",
        "Link",
        "List_Item",
        "Lock",
        "Logout",
        "Menu_Homepage",
        "Menu_Notice",
        "Menu_Service",
        "Menu_Setting",
        "OK",
        "Person",
        "Receipt",
        "Refresh",
        "Triangle_Down",
        "Triangle_Right",
        "BG",
        "Find",
        "Header",
        "Loading",
        "Network_Error",
        "New",
        "Radio_Disable",
        "Radio_Enable",
        "Radio_Selected",
        "Success",
        "VPN_Dynamic",
        "VPN_Static",
        "App_Full_Icon",
        "App_Full_Logo",
        "App_Icon",
        "App_Logo",
    };
    return names;
}

bool AssetCatalogue::hasImage(QStringView name)
{
    // Copies the view into a QString because QStringList::contains takes one; the match is
    // case-sensitive.
    return imageNames().contains(name.toString());
}

} // namespace kx
