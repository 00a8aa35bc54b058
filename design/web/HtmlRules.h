#pragma once

#include "design/font/FontData.h"

#include <QString>

namespace kx::design {

/// Pieces of style sheet and markup the three fragment documents share.
class HtmlRules {
public:
    /// The head's viewport element.
    static QString viewport();
    /// The body rule in a text style, colour and margins.
    static QString body(const FontData &font, const QString &color, double marginHorizontal, double marginVertical);
    /// The figure and image rules that keep pictures inside the page's width.
    static QString figureAndImage();
    /// The divider rule under the header.
    static QString divider(const QString &color, double spacing);
    /// The header block: title, description and divider, or nothing without a title.
    /// Title and description are texts and are escaped.
    static QString header(const std::optional<QString> &title, const QString &description);
    /// The whole document around the head markup, the style rules and the body content.
    static QString document(const QString &headMarkup, const QString &rules, const QString &body);
};

} // namespace kx::design
