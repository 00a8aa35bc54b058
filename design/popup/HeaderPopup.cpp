/*
 * Lays out a header widget over a popup card. The card fills the width below a reserved band, and
 * the header, centred horizontally, is drawn across that band. The band's height comes from the
 * header's measured height and the alignment, and the height hints add it above the card. Resizes
 * of the header (seen through the event filter) and of the popup, plus a delayed measurement after
 * showing, keep the offset and the geometry current. HeaderOnePopup and HeaderTwoPopup build a
 * shadowless basic card and pass both parts to the base, which casts the single shadow.
 */
#include "design/popup/HeaderPopup.h"

#include <QEvent>
#include <QTimer>
#include <cmath>

namespace kx::design {

HeaderPopup::HeaderPopup(VerticalAlignment alignment, const ShadowData &shadowData, const Parts &parts, QWidget *parent)
    : QWidget(parent)
    , m_alignment(alignment)
    , m_header(parts.header)
    , m_card(parts.card)
{
    // The card is parented first and the header second, then raised, so the header paints over the
    // card where they overlap.
    m_card->setParent(this);
    m_header->setParent(this);
    m_header->raise(); // in front of the card
    // Each resize of the header runs measureHeader, which is where the offset is recomputed.
    m_header->installEventFilter(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The shadow is applied to the whole popup, so it covers header and card together. It is null
    // when the shadow colour is clear.
    m_shadow = applyShadow(this, shadowData);
}

QSize HeaderPopup::headerSize(int width) const
{
    // A header without a layout of its own gives no hint: its fixed or minimum size stands in.
    QSize size = m_header->sizeHint().expandedTo(m_header->minimumSize());
    // The width is capped at the offered width so the header never overflows it. sizeHint passes
    // QWIDGETSIZE_MAX to lift the cap.
    size.setWidth(std::min(size.width(), width));
    if (m_header->hasHeightForWidth())
        size.setHeight(m_header->heightForWidth(size.width()));
    return size;
}

int HeaderPopup::cardHeight(int width) const
{
    return m_card->hasHeightForWidth() ? m_card->heightForWidth(width) : m_card->sizeHint().height();
}

int HeaderPopup::heightForWidth(int width) const
{
    const double above = -m_offset;
    // Example: a top header 30 high over a 120-high card gives an offset of -30 and a height of 30
    // + max(120, 30) = 150.
    return int(std::ceil(above)) + std::max(cardHeight(width), headerSize(width).height());
}

QSize HeaderPopup::sizeHint() const
{
    // Takes the wider of the card's preferred width and the header's uncapped width.
    const int width = std::max(m_card->sizeHint().width(), headerSize(QWIDGETSIZE_MAX).width());
    return QSize(width, heightForWidth(width));
}

QSize HeaderPopup::minimumSizeHint() const
{
    // The minimum height follows the current width, so a layout cannot squeeze the popup below
    // what its parts need at that width.
    return QSize(0, heightForWidth(width()));
}

void HeaderPopup::measureHeader()
{
    // Uses the header's actual height, which place sets, so the offset is right only after the
    // header has been resized.
    const double h = m_header->height();
    double offset = 0;
    if (m_alignment == VerticalAlignment::top)
        offset = -h;
    else if (m_alignment == VerticalAlignment::center)
        offset = h * -0.5;
    // An unchanged offset returns early. This ends the loop in which place resizes the header and
    // so re-enters through the event filter.
    if (offset == m_offset)
        return;
    m_offset = offset;
    // updateGeometry makes the parent layout ask heightForWidth again now that the band has
    // changed.
    updateGeometry();
    place();
}

void HeaderPopup::place()
{
    // Rounding up keeps the band a whole number of pixels covering the overhang. Example: a
    // 25-high center header overhangs by 12.5, so the band is 13 and the header lands at y = 13 +
    // round(-12.5) = 0.
    const int above = int(std::ceil(-m_offset));
    const QSize header = headerSize(width());
    // The card always gets the full width and its own height for that width.
    m_card->setGeometry(0, above, width(), cardHeight(width()));
    // The header's layout place is the top of the card; the offset moves only its drawing.
    m_header->setGeometry(
        (width() - header.width()) / 2, above + int(std::round(m_offset)), header.width(), header.height());
    // The shadow follows the header and the card together, so it is drawn again once they are placed.
    if (m_shadow)
        m_shadow->refresh();
}

bool HeaderPopup::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_header && event->type() == QEvent::Resize)
        measureHeader();
    return false;
}

void HeaderPopup::resizeEvent(QResizeEvent *)
{
    // Every size change of the popup places both parts again.
    place();
}

void HeaderPopup::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // One more measurement once the header is on screen and laid out.
    QTimer::singleShot(100, this, &HeaderPopup::measureHeader);
}

// Delegates to the private constructor. Brace order runs header() before the card is built, and
// the card gets an empty shadow so only the popup casts one.
HeaderOnePopup::HeaderOnePopup(const HeaderOnePopupData &data, const ViewBuilder &header, const ViewBuilder &content,
    const ViewBuilder &buttonLabel, std::function<void()> onClick, QWidget *parent)
    : HeaderOnePopup(data,
        { header(),
            new BasicOnePopup({ .backgroundColor = data.backgroundColor,
                                  .horizontalPadding = data.horizontalPadding,
                                  .verticalPadding = data.verticalPadding,
                                  .contentSpacing = data.contentSpacing,
                                  .cornerRadius = data.cornerRadius,
                                  .title = data.title,
                                  .titleColor = data.titleColor,
                                  .titlePadding = data.titlePadding,
                                  .font = data.font,
                                  .shadow = {} },
                content, buttonLabel, std::move(onClick)) },
        parent)
{ }

// The base receives the data's header alignment and shadow, and a copy of the data is kept for
// data().
HeaderOnePopup::HeaderOnePopup(const HeaderOnePopupData &data, const Parts &parts, QWidget *parent)
    : HeaderPopup(data.headerAlignment, data.shadow, parts, parent)
    , m_data(data)
{ }

// Follows the same scheme as HeaderOnePopup and also forwards the button spacing and alignment to
// the card.
HeaderTwoPopup::HeaderTwoPopup(const HeaderTwoPopupData &data, const ViewBuilder &header, const ViewBuilder &content,
    const ViewBuilder &leftButtonLabel, const ViewBuilder &rightButtonLabel, std::function<void(bool)> onClick,
    QWidget *parent)
    : HeaderTwoPopup(data,
        { header(),
            new BasicTwoPopup({ .buttonSpacing = data.buttonSpacing,
                                  .buttonAlignment = data.buttonAlignment,
                                  .backgroundColor = data.backgroundColor,
                                  .horizontalPadding = data.horizontalPadding,
                                  .verticalPadding = data.verticalPadding,
                                  .contentSpacing = data.contentSpacing,
                                  .cornerRadius = data.cornerRadius,
                                  .title = data.title,
                                  .titleColor = data.titleColor,
                                  .titlePadding = data.titlePadding,
                                  .font = data.font,
                                  .shadow = {} },
                content, leftButtonLabel, rightButtonLabel, std::move(onClick)) },
        parent)
{ }

HeaderTwoPopup::HeaderTwoPopup(const HeaderTwoPopupData &data, const Parts &parts, QWidget *parent)
    : HeaderPopup(data.headerAlignment, data.shadow, parts, parent)
    , m_data(data)
{ }

} // namespace kx::design
