#include "screens/vpnlist/VPNListContentView.h"

#include "app/state/Navigation.h"
#include "app/state/NavigationStore.h"
#include "app/utility/AppNotification.h"
#include "design/button/DesignButton.h"
#include "platform/async/Detach.h"
#include "platform/async/NotificationCenter.h"
#include "screens/common/NetworkErrorView.h"
#include "screens/vpnlist/VPNListEmptyItemView.h"
#include "screens/vpnlist/VPNListItemView.h"
#include "screens/vpnlist/VPNListRowText.h"
#include "screens/vpnlist/VPNListViewModel.h"

#include <QEasingCurve>
#include <QScrollBar>
#include <QVBoxLayout>

namespace kx {

namespace {

/// The press and hover looks fade in and out this fast.
constexpr int serviceLookFadeMs = 100;
constexpr int serviceScrollToTopMs = 250;

/// What assistive technology reads for a row: the sub-ID, then the second line.
QString rowDescription(const ServiceModel &service, bool isCurrentVPN)
{
    QStringList parts;
    if (const QString product = VPNListRowText::product(service); !product.isEmpty())
        parts << product;
    parts << VPNListRowText::period(service) << VPNListRowText::publicIP(service, isCurrentVPN);
    return parts.join(QStringLiteral(" | "));
}

} // namespace

VPNListContentView::VPNListContentView(VPNListViewModel &viewModel, NavigationStore &navigation, QWidget *parent)
    : VPNListContentView(viewModel, navigation, Style(), parent)
{ }

VPNListContentView::VPNListContentView(
    VPNListViewModel &viewModel, NavigationStore &navigation, const Style &style, QWidget *parent)
    : QScrollArea(parent)
    , m_viewModel(viewModel)
    , m_navigation(&navigation)
    , m_style(style)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWidgetResizable(true);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setAccessibleName(QStringLiteral("서비스 목록"));

    m_stack = new QWidget;
    m_stack->setAutoFillBackground(false);
    auto *layout = new QVBoxLayout(m_stack);
    layout->setSpacing(int(style.spacing));
    layout->setContentsMargins(
        int(style.horizontal), int(style.vertical), int(style.horizontal), int(style.vertical + style.bottom));
    setWidget(m_stack);

    m_scroll.setDuration(serviceScrollToTopMs);
    m_scroll.setEasingCurve(QEasingCurve::InOutQuad);
    connect(&m_scroll, &QVariantAnimation::valueChanged, this,
        [this](const QVariant &value) { verticalScrollBar()->setValue(value.toInt()); });

    connect(&viewModel, &VPNListViewModel::servicesChanged, this, &VPNListContentView::rebuild);
    connect(&viewModel, &VPNListViewModel::viewStatusChanged, this, &VPNListContentView::rebuild);
    connect(&viewModel, &VPNListViewModel::contentHeightChanged, this, [this] {
        if (m_viewModel.viewStatus() != VPNListViewModel::ViewStatus::list)
            rebuild();
    });
    connect(&viewModel, &ViewModel::isRefreshChanged, this, &VPNListContentView::updatePageIndicator);
    connect(&viewModel, &ViewModel::statusChanged, this, &VPNListContentView::updatePageIndicator);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &VPNListContentView::checkLastRow);
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, &VPNListContentView::checkLastRow);
    NotificationCenter::shared().observe(
        AppNotification::scrollTo, this, [this](const Notification &) { scrollToTop(); });
    rebuild();
}

QList<QWidget *> VPNListContentView::rows() const
{
    return m_rows;
}

void VPNListContentView::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    // The placeholders take the visible height, so they stand in its middle.
    m_viewModel.setContentHeight(viewport()->height());
    checkLastRow();
}

void VPNListContentView::rebuild()
{
    auto *layout = static_cast<QVBoxLayout *>(m_stack->layout());
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    m_rows.clear();
    m_paged.forgetPageIndicator();
    m_errorView = nullptr;
    switch (m_viewModel.viewStatus()) {
    case VPNListViewModel::ViewStatus::list:
        addRows();
        updatePageIndicator();
        layout->addStretch(1);
        break;
    case VPNListViewModel::ViewStatus::empty:
        layout->addSpacing(int(m_viewModel.contentHeight()));
        break;
    case VPNListViewModel::ViewStatus::error: {
        auto *error = new NetworkErrorView(20, QSizeF(60, 60));
        error->setFixedHeight(int(m_viewModel.contentHeight()));
        layout->addWidget(error);
        m_errorView = error;
        break;
    }
    }
    // The rows have their places once the layout has run.
    QMetaObject::invokeMethod(this, &VPNListContentView::checkLastRow, Qt::QueuedConnection);
}

void VPNListContentView::addRows()
{
    auto *layout = static_cast<QVBoxLayout *>(m_stack->layout());
    for (const auto &service : m_viewModel.currentService())
        m_rows << makeRow(service, true);
    for (const auto &service : m_viewModel.enableService())
        m_rows << makeRow(service, false);
    for (const auto &service : m_viewModel.disableService()) {
        auto *row = new VPNListEmptyItemView(service);
        row->setAccessibleName(service.subID);
        m_rows << row;
    }
    for (QWidget *row : std::as_const(m_rows))
        layout->addWidget(row);
}

QWidget *VPNListContentView::makeRow(const ServiceModel &service, bool isCurrentVPN)
{
    auto *button = new design::DesignButton(new VPNListItemView(isCurrentVPN, false, service));
    auto pressed = [isCurrentVPN, service] { return new VPNListItemView(isCurrentVPN, true, service); };
    button->setStyle(
        design::StatusButtonStyle(pressed, pressed, design::Animation::linear(serviceLookFadeMs / 1000.0)));
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setAccessibleName(service.subID);
    button->setAccessibleDescription(rowDescription(service, isCurrentVPN));
    const QString subID = service.subID;
    connect(button, &QAbstractButton::clicked, this, [this, subID] {
        if (m_navigation)
            m_navigation->push(Navigation::serviceDetail(subID));
    });
    return button;
}

void VPNListContentView::updatePageIndicator()
{
    const bool show = m_viewModel.viewStatus() == VPNListViewModel::ViewStatus::list && !m_viewModel.isRefresh()
        && m_viewModel.status() == APIStatus::requseting;
    m_paged.setPageIndicator(show);
}

void VPNListContentView::checkLastRow()
{
    if (m_paged.lastRowCameIntoView())
        detach(&m_viewModel, m_viewModel.requestList(false, VPNListViewModel::pageSize), "VPN list next page");
}

void VPNListContentView::scrollToTop()
{
    m_scroll.stop();
    m_scroll.setStartValue(verticalScrollBar()->value());
    m_scroll.setEndValue(0);
    m_scroll.start();
}

} // namespace kx
