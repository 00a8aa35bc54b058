#pragma once

#include "design/font/FontType.h"

#include <QColor>
#include <QUrl>
#include <QWebEngineView>
#include <optional>

namespace kx::design {

/// Shows an HTML fragment under an optional title, description and divider, in one of
/// the bundle's faces loaded straight from its file.
class HTMLViewer : public QWebEngineView {
    Q_OBJECT
public:
    struct Content {
        QString htmlStr;
        QUrl fontURL; ///< the face's file in the bundle, or the bundle itself; the page's base
        QString fontName; ///< PostScript name of the face
        double textSize = 0;
        std::optional<QString> title;
        double titleSize = 0;
        double titlePadding = 0;
        QString description;
        double descriptionSize = 0;
        double descriptionPadding = 0;
        QString descriptionColor; ///< hexadecimal text
        QString dividerColor; ///< hexadecimal text
        double spacing = 0;
        double margin = 0;

        static Content make(const QString &htmlStr, FontType fontType, double textSize,
            const std::optional<QString> &title, double titleSize, double titlePadding, const QString &description,
            double descriptionSize, double descriptionPadding, const QColor &descriptionColor,
            const QColor &dividerColor, double spacing, double margin, const QString &bundle);
        QString document() const;
    };

    HTMLViewer(const QString &htmlStr, FontType fontType, double textSize, const std::optional<QString> &title,
        double titleSize, double titlePadding, const QString &description, double descriptionSize,
        double descriptionPadding, const QColor &descriptionColor, const QColor &dividerColor, double spacing,
        double margin, QWidget *parent = nullptr);

    const Content &content() const { return m_content; }

private:
    Content m_content;
};

} // namespace kx::design
