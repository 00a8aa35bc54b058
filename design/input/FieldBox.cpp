/*
 * Assembles a text field's box from a FieldStyle. It holds a line entry (a SecureEntry when
 * secure) with a transparent background, a placeholder label laid over it, an outline overlay or
 * an underline, and an optional eye button. setStyle creates the edge widgets, fixes the height
 * and calls place, which positions every child from the style; each resize calls place again.
 * textChanged toggles the placeholder. The eye button only emits eyePressed, leaving the owner to
 * call setPasswordShown, which masks or unmasks a secure entry and swaps the icon.
 */
#include "design/input/FieldBox.h"

#include "design/divider/LineDivider.h"
#include "design/input/SecureEntry.h"
#include "design/localization/Localization.h"
#include "design/paint/ImagePainter.h"
#include "design/paint/OutlinedBox.h"
#include "design/text/StyledText.h"
#include "design/text/ViewModifiers.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPainter>
#include <cmath>

namespace kx::design {

namespace {

/// The eye button: its icon fitted into a square, nothing else.
class EyeButton : public QAbstractButton {
public:
    explicit EyeButton(QWidget *parent)
        : QAbstractButton(parent)
    {
        setFocusPolicy(Qt::NoFocus); // the entry keeps the focus
        setCursor(Qt::PointingHandCursor);
    }
    void setIcon(const QImage &icon)
    {
        m_icon = icon;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        ImagePainter::drawFitted(painter, m_icon, QRectF(rect()), std::nullopt);
    }

private:
    QImage m_icon;
};

} // namespace

FieldBox::FieldBox(bool secure, bool eye, QWidget *parent)
    : QWidget(parent)
    , m_entry(secure ? new SecureEntry(this) : new QLineEdit(this))
    , m_placeholder(new StyledText(this))
{
    m_entry->setFrame(false);
    m_entry->setAutoFillBackground(false);
    // A transparent Base lets the box's own painted fill show through the entry.
    QPalette palette = m_entry->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    m_entry->setPalette(palette);
    m_placeholder->setWordWrap(false);
    // Clicks on the placeholder pass through to the entry beneath it.
    m_placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(m_entry, &QLineEdit::textChanged, this, &FieldBox::updatePlaceholder);
    if (eye) {
        m_eyeButton = new EyeButton(this);
        connect(m_eyeButton, &QAbstractButton::clicked, this, &FieldBox::eyePressed);
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusProxy(m_entry);
    // A secure entry starts masked. The default style has no icons yet, so updateEye hides the eye
    // until setStyle supplies them.
    setPasswordShown(false);
}

QAbstractButton *FieldBox::eyeButton() const
{
    // isHidden checks only an explicit hide, so the button still counts while the whole field is
    // not yet on screen.
    return m_eyeButton && !m_eyeButton->isHidden() ? m_eyeButton : nullptr;
}

void FieldBox::setStyle(const FieldStyle &style)
{
    m_style = style;
    fontStyle(m_entry, style.font);
    QPalette palette = m_entry->palette();
    palette.setColor(QPalette::Text, style.textColor);
    m_entry->setPalette(palette);
    m_placeholder->setText(style.placeholder);
    m_placeholder->setFontStyle(style.font);
    m_placeholder->setForeground(style.placeholderColor);
    // The placeholder is what a screen reader announces of an empty field.
    m_entry->setPlaceholderText(QString());
    m_entry->setAccessibleDescription(style.placeholder);

    // Restyling deletes the previous edge widgets so that only one outline or underline exists; on
    // the first call both pointers are null and delete does nothing.
    delete m_outline;
    m_outline = nullptr;
    delete m_underline;
    m_underline = nullptr;
    if (style.edge == FieldStyle::Edge::outline) {
        m_outline = new OutlineOverlay(
            { .cornerRadius = style.cornerRadius, .outlineWidth = style.lineWidth, .outlineColor = style.lineColor },
            this);
        m_outline->show();
    } else {
        m_underline = new LineDivider(style.lineColor, style.lineWidth, this);
        m_underline->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_underline->show();
    }
    // Example: verticalPadding 8 and line height 20 without a fixed height give a box of 36.
    setFixedHeight(int(std::round(style.boxHeight())));
    // The eye is updated after the underline exists so that its stacking rule applies to the new
    // line.
    updateEye();
    updatePlaceholder();
    place();
    update();
}

void FieldBox::setPasswordShown(bool shown)
{
    m_shown = shown;
    // qobject_cast gives null for a plain QLineEdit, so only a secure entry is masked, though
    // m_shown is still recorded.
    if (auto *secure = qobject_cast<SecureEntry *>(m_entry))
        secure->setMasked(!shown);
    updateEye();
}

void FieldBox::updateEye()
{
    if (!m_eyeButton)
        return;
    const auto &icon = m_shown ? m_style.iconDisable : m_style.iconEnable;
    m_eyeButton->setVisible(icon.has_value());
    if (icon)
        static_cast<EyeButton *>(m_eyeButton)->setIcon(*icon);
    m_eyeButton->setAccessibleName(Localization::localized(m_shown ? "Hide_Password" : "Show_Password"));
    // With an underline, the line lies over the icon while the text is visible and under it while hidden.
    if (m_underline) {
        if (m_shown)
            m_underline->raise();
        else
            m_eyeButton->raise();
    }
}

void FieldBox::updatePlaceholder()
{
    m_placeholder->setVisible(m_entry->text().isEmpty());
}

void FieldBox::place()
{
    // Half the outline width keeps the entry inside the stroke; an underline needs no inset.
    const double inset = m_style.edge == FieldStyle::Edge::outline ? m_style.lineWidth / 2 : 0;
    const double boxHeight = m_style.boxHeight();
    const double lineHeight = m_style.font.lineHeight;
    // With height 40 and verticalPadding 8, the entry sits at top 8 in a 56 box. Without a height,
    // line height 20 and padding 8 give (36 − 20) / 2 = 8.
    const double entryTop = m_style.height ? m_style.verticalPadding + inset : (boxHeight - lineHeight) / 2;
    const double entryLeft = m_style.horizontalPadding + inset;
    m_entry->setGeometry(QRectF(entryLeft, entryTop, width() - 2 * entryLeft, lineHeight).toRect());
    // The placeholder starts where typed text starts and stays centred, also over an entry at the top.
    m_placeholder->setGeometry(QRectF(
        m_style.horizontalPadding, (boxHeight - lineHeight) / 2, width() - 2 * m_style.horizontalPadding, lineHeight)
                                   .toRect());
    if (m_underline)
        m_underline->setGeometry(QRectF(0, boxHeight - m_style.lineWidth, width(), m_style.lineWidth).toAlignedRect());
    if (m_eyeButton) {
        const double side = m_style.iconSize;
        // The icon sits iconPadding in from the right edge, centred vertically in the box.
        m_eyeButton->setGeometry(
            QRectF(width() - m_style.iconPadding - side, (boxHeight - side) / 2, side, side).toRect());
    }
}

QSize FieldBox::sizeHint() const
{
    // Leaves 100 pixels for text beyond the side paddings; the minimum hint below keeps only the
    // paddings.
    return QSize(int(std::round(2 * m_style.horizontalPadding)) + 100, int(std::round(m_style.boxHeight())));
}

QSize FieldBox::minimumSizeHint() const
{
    return QSize(int(std::round(2 * m_style.horizontalPadding)), int(std::round(m_style.boxHeight())));
}

void FieldBox::resizeEvent(QResizeEvent *)
{
    place();
}

void FieldBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const bool rounded = m_style.edge == FieldStyle::Edge::outline;
    // The fill's corners are rounded only for the outline edge so that they match the overlay; an
    // underlined box is filled square.
    OutlinedBox { .fill = m_style.backgroundColor, .cornerRadius = rounded ? m_style.cornerRadius : 0 }.paintFill(
        painter, QRectF(rect()));
}

} // namespace kx::design
