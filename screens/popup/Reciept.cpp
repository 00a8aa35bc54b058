/*
 * Builds the receipt sheet: a backdrop filled with the background colour, a web view of the
 * receipt, and a strip holding a close button, all positioned by place() when built and on every
 * resize. The sheet is the widget minus `vertical` at top and bottom; the page and strip are drawn
 * shrunk to 1 - scale about its centre. The close button's size is fixed once in the constructor,
 * and place() reads it back from the label. Clicking close only calls the binding with false, and
 * does nothing while the binding is empty.
 */
#include "screens/popup/Reciept.h"

#include "design/button/DesignButton.h"
#include "design/label/IconView.h"
#include "design/localization/Localization.h"
#include "design/web/BasicWebView.h"
#include "theme/asset/KELDRIXAsset.h"
#include "theme/token/Theme.h"

#include <QUrl>
#include <cmath>

namespace kx {

namespace {

// Gives a plain widget a solid colour through the palette's Window role; autoFillBackground makes
// Qt paint that role behind it.
QWidget *filled(const QColor &color, QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setAutoFillBackground(true);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Window, color);
    box->setPalette(palette);
    return box;
}

// Rounds each edge rather than the size, so shapes that share an edge stay flush: QRectF(10.4, 0,
// 99.8, 50) has its right edge at 110.2, so it becomes left 10 and inclusive right 109, a width of
// 100.
QRect rounded(const QRectF &rect)
{
    return QRect(QPoint(int(std::lround(rect.left())), int(std::lround(rect.top()))),
        QPoint(int(std::lround(rect.right())) - 1, int(std::lround(rect.bottom())) - 1));
}

} // namespace

// StrictMode parsing turns malformed input invalid; a relative address or one with an empty host
// also fails.
bool Reciept::isLoadable(const QString &url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    return parsed.isValid() && parsed.scheme() == QLatin1String("https") && !parsed.host().isEmpty();
}

Reciept::Reciept(const QString &url, Binding isShow, QSizeF size, double spacing, double vertical,
    const QColor &background, double offset, double scale, QWidget *parent)
    : QWidget(parent)
    , m_url(url)
    , m_isShow(std::move(isShow))
    , m_size(size)
    , m_spacing(spacing)
    , m_vertical(vertical)
    , m_offset(offset)
    , m_scale(scale)
{
    m_backdrop = filled(background, this);
    // An address that fails the check loads an empty page, but m_url still keeps the given string.
    m_page = new design::BasicWebView(isLoadable(url) ? url : QString(), this);
    m_page->setZoomFactor(1 - scale);
    m_page->setAccessibleName(design::Localization::localized(QStringLiteral("Receipt")));

    m_strip = filled(background, this);
    // The icon and its padding are built at 1 + scale and drawn, with the page, at 1 - scale.
    m_closeLabel = filled(background, nullptr);
    const double drawn = 1 - scale;
    // With size 20, spacing 5 and scale 0.1: icon = 20 × 1.1 × 0.9 = 19.8 and button = 30 × 1.1 ×
    // 0.9 = 29.7, rounded to 30.
    const double icon = size.width() * (1 + scale) * drawn;
    const QSizeF button(
        (size.width() + 2 * spacing) * (1 + scale) * drawn, (size.height() + 2 * spacing) * (1 + scale) * drawn);
    m_closeLabel->setFixedSize(int(std::lround(button.width())), int(std::lround(button.height())));
    auto *iconView
        = new design::IconView(theme::KELDRIXAsset::close.image(QSize(48, 48)), icon, std::nullopt, m_closeLabel);
    iconView->setGeometry(QRectF((button.width() - icon) / 2, (button.height() - icon) / 2, icon, icon).toRect());
    m_close = new design::DesignButton(m_closeLabel, m_strip);
    m_close->setStyle(design::BasicButtonStyle { theme::buttonSpring().animation() });
    m_close->setAccessibleName(design::Localization::localized(QStringLiteral("Close")));
    connect(m_close, &QAbstractButton::clicked, this, [this] {
        if (m_isShow)
            m_isShow(false);
    });
    // Keeps the strip above the page, which it overlaps along the page's top.
    m_strip->raise();
    place();
}

void Reciept::resizeEvent(QResizeEvent *)
{
    place();
}

void Reciept::place()
{
    // A widget 400 × 600 with vertical 20 gives a sheet of 400 × 560 starting at y 20.
    const QRectF sheet = QRectF(rect()).adjusted(0, m_vertical, 0, -m_vertical);
    const double drawn = 1 - m_scale;
    const QSizeF shrunk = sheet.size() * drawn;
    // With scale 0.1 that sheet shrinks to 360 × 504 about its centre (200, 300), so the page
    // starts at (20, 48).
    const QRectF page(sheet.center() - QPointF(shrunk.width() / 2, shrunk.height() / 2), shrunk);
    m_backdrop->setGeometry(rounded(page));
    m_page->setGeometry(rounded(page));
    const QSize button = m_closeLabel->size();
    const QRectF strip(page.left(), page.top() + m_offset * drawn, page.width(), button.height());
    m_strip->setGeometry(rounded(strip));
    // Coordinates are relative to the strip: the button sits flush against its right end.
    m_close->setGeometry(m_strip->width() - button.width(), 0, button.width(), button.height());
}

} // namespace kx
