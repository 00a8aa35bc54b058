/*
 * Builds the service list's scrolling area: a paged list whose rows come from the view model and
 * whose row widgets are made here on demand, plus a network-error placeholder. Each pressable row
 * gets a click handler when it is made, and that handler pushes the service detail for the row's
 * sub-ID onto the navigation store if the store still exists. A shared scroll notification
 * restarts an eased animation that drives the vertical scroll bar back to zero.
 */
#include "screens/vpnlist/VPNListContentView.h"

#include "app/state/Navigation.h"
#include "app/state/NavigationStore.h"
#include "app/utility/AppNotification.h"
#include "design/button/DesignButton.h"
#include "platform/async/NotificationCenter.h"
#include "screens/common/NetworkErrorView.h"
#include "screens/common/PagedListView.h"
#include "screens/vpnlist/VPNListEmptyItemView.h"
#include "screens/vpnlist/VPNListItemView.h"
#include "screens/vpnlist/VPNListRows.h"
#include "screens/vpnlist/VPNListViewModel.h"

#include <QEasingCurve>
#include <QScrollBar>
#include <QVBoxLayout>

namespace kx {

namespace {

/// The press and hover looks fade in and out this fast.
constexpr int serviceLookFadeMs = 100;
constexpr int serviceScrollToTopMs = 250;

} // namespace

VPNListContentView::VPNListContentView(VPNListViewModel &viewModel, NavigationStore &navigation, QWidget *parent)
    : VPNListContentView(viewModel, navigation, Style(), parent)
{ }

VPNListContentView::VPNListContentView(
    VPNListViewModel &viewModel, NavigationStore &navigation, const Style &style, QWidget *parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
    , m_navigation(&navigation)
{
    // The bottom margin adds the extra bottom gap to the vertical one; with the default style that
    // is 1 + 20 = 21 pixels below the last row and 1 above the first.
    const PagedListView::Style listStyle { .spacing = int(style.spacing),
        .horizontal = int(style.horizontal),
        .top = int(style.vertical),
        .bottom = int(style.vertical + style.bottom) };
    m_list = new PagedListView(
        viewModel.rows(), listStyle, [this](int index) { return makeRow(index); }, this);
    m_list->setAccessibleName(QStringLiteral("서비스 목록"));
    // The list builds its error placeholder from this factory, and errorView hands that
    // placeholder back only while the model reports an error.
    m_list->setErrorPlaceholder([] { return new NetworkErrorView(20, QSizeF(60, 60)); });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);

    m_scroll.setDuration(serviceScrollToTopMs);
    m_scroll.setEasingCurve(QEasingCurve::InOutQuad);
    // Each animation step writes its interpolated value straight to the scroll bar, so the list
    // moves as the animation runs.
    connect(&m_scroll, &QVariantAnimation::valueChanged, this,
        [this](const QVariant &value) { m_list->verticalScrollBar()->setValue(value.toInt()); });
    NotificationCenter::shared().observe(
        AppNotification::scrollTo, this, [this](const Notification &) { scrollToTop(); });
}

QWidget *VPNListContentView::errorView() const
{
    return m_viewModel.viewStatus() == VPNListViewModel::ViewStatus::error ? m_list->placeholder() : nullptr;
}

QWidget *VPNListContentView::rowWidget(const PagedListRow &row)
{
    const auto service = row.value.value<ServiceModel>();
    // An ended row becomes a plain box rather than a button, so makeRow's cast fails for it and it
    // gets no click handler.
    if (row.kind == VPNListRows::ended) {
        auto *ended = new VPNListEmptyItemView(service);
        ended->setAccessibleName(row.name);
        ended->setAccessibleDescription(row.description);
        return ended;
    }
    const bool isCurrentVPN = row.kind == VPNListRows::current;
    auto *button = new design::DesignButton(new VPNListItemView(isCurrentVPN, false, service));
    // The same pressed look serves as both the pressed and the hover face; the fade time is passed
    // in seconds, so 100 ms becomes 0.1.
    auto pressed = [isCurrentVPN, service] { return new VPNListItemView(isCurrentVPN, true, service); };
    button->setStyle(
        design::StatusButtonStyle(pressed, pressed, design::Animation::linear(serviceLookFadeMs / 1000.0)));
    button->setAccessibleName(row.name);
    button->setAccessibleDescription(row.description);
    return button;
}

QWidget *VPNListContentView::makeRow(int index)
{
    const PagedListRow &row = m_viewModel.rows().row(index);
    QWidget *widget = rowWidget(row);
    if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
        // Copied by value because the handler runs long after this reference into the model's rows
        // was taken.
        const QString subID = row.key;
        connect(button, &QAbstractButton::clicked, this, [this, subID] {
            // The store may have been replaced and destroyed since the row was made; the QPointer
            // is then null and the click does nothing.
            if (m_navigation)
                m_navigation->push(Navigation::serviceDetail(subID));
        });
    }
    return widget;
}

void VPNListContentView::scrollToTop()
{
    // Stopping first lets a repeated notification start again from the list's current position
    // instead of from the old start value.
    m_scroll.stop();
    m_scroll.setStartValue(m_list->verticalScrollBar()->value());
    m_scroll.setEndValue(0);
    m_scroll.start();
}

} // namespace kx
