/*
 * Builds one gallery page: a two-column grid in which each row pairs a caption naming a call with
 * the string that a date, number, colour, localisation or text-wrapping helper returned for it.
 * The rows are computed once, when the page is built, and the date rows are offsets from the
 * current time. As a result, those values differ between runs while the captions stay fixed.
 */
#include "design/format/ColorFormat.h"
#include "design/format/DateFormatting.h"
#include "design/format/DateTextFormatting.h"
#include "design/format/NumberFormatting.h"
#include "design/format/TextFormatting.h"
#include "design/localization/Localization.h"
#include "tests/design/gallery/GalleryPage.h"
#include "tests/design/gallery/PageParts.h"

#include <QGridLayout>

using namespace kx::design;
using namespace kx::gallery;

namespace {

QWidget *formattingPage()
{
    const FontData regular("Pretendard-Regular", 14, 22, -0.5);
    const QDateTime now = QDateTime::currentDateTime();
    // Both offsets are measured from the moment the page is built: 5 h 7 min 30 s is 18,450 s
    // ahead. They are turned into text in the yyyy-MM-dd HH:mm:ss form that the text-based date
    // helpers are given.
    const QString in5h = now.addSecs(5 * 3600 + 7 * 60 + 30).toString("yyyy-MM-dd HH:mm:ss");
    const QString in26h = now.addSecs(26 * 3600).toString("yyyy-MM-dd HH:mm:ss");
    // Each row is a caption and an already computed result. The caption is a UTF-8 C string
    // converted when the grid is filled; 3,725 s in the convertTime row is 1 h 2 min 5 s.
    const struct {
        const char *what;
        QString shown;
    } rows[] = {
        { "relativeDateTime, 26 h ahead", DateTextFormatting::relativeDateTime(in26h) },
        { "relativeDateTime, 5 h 7 min ahead", DateTextFormatting::relativeDateTime(in5h) },
        { "relativeDateTimeLocalized (text)", DateTextFormatting::relativeDateTimeLocalized(in5h) },
        { "convertTime, connected 3,725 s ago", DateFormatting::convertTime(now.addSecs(-3725), true, now) },
        { "convertLocalDate of 2024-03-01 18:30:00", DateTextFormatting::convertLocalDate("2024-03-01 18:30:00") },
        { "convertDotFullDate of an unreadable text", DateTextFormatting::convertDotFullDate("2024/03/01") },
        { "formatPrice 1234567, text", NumberFormatting::formatPrice("1234567", std::nullopt, CurrencyStyle::text) },
        { "formatPrice 15000, symbol", NumberFormatting::formatPrice("15000", QString("KRW"), CurrencyStyle::symbol) },
        { "withThousandSeparator 1234567", NumberFormatting::withThousandSeparator(1234567) },
        { "toHex of grey 0.5", ColorFormat::toHex(QColor::fromRgbF(0.5, 0.5, 0.5), false) },
        { "localized Tab_Setting · Missing_Key",
            Localization::localized("Tab_Setting") + " · " + Localization::localized("Missing_Key") },
        { "byCharWrapping (breaks anywhere)", TextFormatting::byCharWrapping("서비스점검안내문") },
    };
    auto *table = new QWidget;
    auto *grid = new QGridLayout(table);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(16);
    int row = 0;
    for (const auto &entry : rows) {
        grid->addWidget(caption(QString::fromUtf8(entry.what)), row, 0);
        // An empty result is shown as "(empty)", so a helper that returns nothing still leaves a
        // visible row instead of a blank cell.
        auto *value = new StyledText(
            entry.shown.isEmpty() ? QStringLiteral("(empty)") : entry.shown, regular, QColor(0x33, 0x33, 0x33));
        value->setWordWrap(false);
        // The row counter advances only after the value is placed, so the caption and value of one
        // entry share a row.
        grid->addWidget(value, row++, 1);
    }
    // Column 2 holds no widget; giving it all the stretch pushes spare width there, so the caption
    // and value columns keep their natural widths.
    grid->setColumnStretch(2, 1);
    return table;
}

} // namespace

KX_GALLERY_PAGE(90, "Formatting and localisation", formattingPage);
