/*
 * Builds the detail screen's white card and its protocol row, and redraws both from the view model
 * each time the model emits changed. The card stacks a centred status dot and text with the
 * sub-ID, then the connect view, the protocol row and the button view, and lays a stroked border
 * on top. The protocol row sends box clicks to the model as toggleRadio. It emits boxMoved when it
 * or its box moves, resizes or shows, so the screen can place an open list again. The card
 * re-emits that signal on its own resize, and a press on the card asks the model to close the
 * list.
 */
#include "screens/detail/VPNDetailContentView.h"

#include "design/button/DesignButton.h"
#include "design/dropdown/BoxDropdown.h"
#include "design/localization/Localization.h"
#include "design/text/DisplayText.h"
#include "design/text/StyledText.h"
#include "screens/detail/VPNDetailButtonView.h"
#include "screens/detail/VPNDetailConnectView.h"
#include "screens/detail/VPNDetailViewModel.h"
#include "theme/preset/InputPresets.h"
#include "theme/token/Theme.h"
#include "theme/view/StyledViews.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace kx {

namespace {

using design::Localization;

// Sets the widget's Window role to one colour. autoFillBackground makes Qt clear the widget with
// that role before painting; without it the palette change alone would show nothing.
void fill(QWidget *widget, const QColor &color)
{
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
}

/// The round status dot.
class StatusDot : public QWidget {
public:
    explicit StatusDot(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(VPNDetailContentView::circleSize, VPNDetailContentView::circleSize);
    }
    // Repaints only on a real change, so the refresh that runs on every model change costs no
    // redraw while the colour stays the same.
    void setColor(const QColor &color)
    {
        if (m_color == color)
            return;
        m_color = color;
        update();
    }
    QColor color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color);
        // The ellipse fills the whole fixed circleSize square, 8 by 8, which gives a circle. The
        // pen is off, so no outline widens it.
        painter.drawEllipse(QRectF(rect()));
    }

private:
    QColor m_color;
};

} // namespace

// ---- the protocol row ----------------------------------------------------------------------

VPNDetailRadioView::VPNDetailRadioView(VPNDetailViewModel *viewModel, QWidget *parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
{
    setObjectName(QStringLiteral("VPNDetailRadioView"));
    fill(this, theme::Color::gray95());
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(horizontal, vertical, horizontal, vertical);
    row->setSpacing(spacing);
    auto *label = new design::StyledText(Localization::localized(QStringLiteral("Connect_Type")),
        theme::Font::regular14(), theme::Color::gray75(), this);
    row->addWidget(label, 1, Qt::AlignVCenter | Qt::AlignLeft);

    // The dropdown is made without a parent and passed to the DesignButton as its content. Its
    // text starts empty; refresh fills it from the model.
    m_box = new design::BoxDropdown(QString(), theme::BoxDropDownPreset::vpnDetailDropdown());
    m_button = new design::DesignButton(m_box, this);
    m_button->setStyle(design::BasicButtonStyle { theme::buttonSpring().animation() });
    m_button->setFixedWidth(boxWidth);
    m_button->setObjectName(QStringLiteral("VPNDetailProtocolBox"));
    m_button->setAccessibleName(Localization::localized(QStringLiteral("Connect_Type")));
    m_button->setCursor(Qt::PointingHandCursor);
    row->addWidget(m_button, 0, Qt::AlignVCenter);
    // The model is checked on each click because m_viewModel is a QPointer and reads null once the
    // model is gone.
    connect(m_button, &QAbstractButton::clicked, this, [this] {
        if (m_viewModel)
            m_viewModel->perform(VPNDetailViewModel::Action::toggleRadio);
    });
    // Any move of the box, of this row or of the row inside the card moves the list with it.
    m_button->installEventFilter(this);
    installEventFilter(this);
    // Without a model nothing is connected, and refresh returns at once, leaving the box empty.
    if (viewModel)
        connect(viewModel, &VPNDetailViewModel::changed, this, &VPNDetailRadioView::refresh);
    refresh();
}

void VPNDetailRadioView::refresh()
{
    if (!m_viewModel)
        return;
    const VPNDetailViewModel &model = *m_viewModel;
    m_box->setText(model.protocolName());
    m_button->setAccessibleDescription(model.protocolName());
    // The box is disabled while the connected service is this one (canChooseProtocol), so the
    // protocol cannot change under a running tunnel.
    m_button->setEnabled(model.canChooseProtocol());
}

// Watches both the row and its button. A Move, Resize or Show of either emits boxMoved, but only
// while the row is visible, because a hidden row has no box for a list to follow. No event is
// swallowed: the base filter decides.
bool VPNDetailRadioView::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
        if (isVisible())
            emit boxMoved();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- the card ------------------------------------------------------------------------------

VPNDetailContentView::VPNDetailContentView(VPNDetailViewModel *viewModel, const QString &subID, QWidget *parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
{
    setObjectName(QStringLiteral("VPNDetailContentView"));
    fill(this, Qt::white);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(horizontal, vertical, horizontal, vertical);
    column->setSpacing(spacing);

    // The status block: the dot and the status text, then the sub-ID, 10 points above the rest.
    auto *statusBlock = new QVBoxLayout;
    statusBlock->setContentsMargins(0, 0, 0, 10);
    statusBlock->setSpacing(0);
    auto *statusRow = new QHBoxLayout;
    statusRow->setSpacing(6);
    // Stretches on both sides keep the dot and the text centred as a pair.
    statusRow->addStretch(1);
    m_dot = new StatusDot(this);
    statusRow->addWidget(m_dot, 0, Qt::AlignVCenter);
    m_status = new design::StyledText(QString(), theme::Font::medium14(), theme::Color::gray80(), this);
    statusRow->addWidget(m_status, 0, Qt::AlignVCenter);
    statusRow->addStretch(1);
    statusBlock->addLayout(statusRow);
    // The sub-ID is the service's own text: shown as plain text, cut to what is shown.
    m_subID
        = new design::StyledText(design::displayText(subID), theme::Font::semiBold18(), theme::Color::gray60(), this);
    m_subID->setWordWrap(false);
    statusBlock->addWidget(m_subID, 0, Qt::AlignHCenter);
    column->addLayout(statusBlock);

    m_connect = new VPNDetailConnectView(viewModel, this);
    column->addWidget(m_connect, 1);
    m_radio = new VPNDetailRadioView(viewModel, this);
    column->addWidget(m_radio);
    m_button = new VPNDetailButtonView(viewModel, this);
    column->addWidget(m_button);

    // Raised above the children so they do not cover its stroke. resizeEvent keeps it at the
    // card's full rect.
    m_border = theme::strokedBorder(this);
    m_border->raise();
    if (viewModel)
        connect(viewModel, &VPNDetailViewModel::changed, this, &VPNDetailContentView::refresh);
    refresh();
}

// Highlighted only when the model reports this service connected. Anything else, including no
// model, gives gray80.
QColor VPNDetailContentView::statusColor() const
{
    if (m_viewModel && m_viewModel->statusColorRole() == VPNDetailViewModel::StatusColorRole::highlighted)
        return theme::Color::secondaryMain();
    return theme::Color::gray80();
}

void VPNDetailContentView::refresh()
{
    if (!m_viewModel)
        return;
    const VPNDetailViewModel &model = *m_viewModel;
    const QColor color = statusColor();
    // m_dot is declared as a QWidget, but the constructor always creates a StatusDot, so the cast
    // holds.
    static_cast<StatusDot *>(m_dot)->setColor(color);
    m_status->setText(model.statusText());
    m_status->setForeground(color);
    // The protocol row shows only for a record that is present and not ended. Hiding the row also
    // silences its boxMoved, since the filter checks visibility.
    m_radio->setVisible(model.showsProtocol());
}

void VPNDetailContentView::mousePressEvent(QMouseEvent *event)
{
    // A press that reaches the card closes the protocol list through the model, then goes on to
    // QWidget as usual.
    if (m_viewModel)
        m_viewModel->setIsShowRadio(false);
    QWidget::mousePressEvent(event);
}

void VPNDetailContentView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_border->setGeometry(rect());
    // A card resize counts as a box move too, so an open list is placed again when the card
    // changes size.
    if (m_radio->isVisible())
        emit m_radio->boxMoved();
}

} // namespace kx
