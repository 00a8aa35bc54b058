#pragma once

#include "app/state/NavigationStore.h"

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

namespace kx {

class PagedListView;
struct PagedListRow;
class ServiceModel;
class VPNListViewModel;

/// The scrolling list of the service screen: the current VPN's row, the active rows and
/// the ended rows, with the small loading indicator under them while a further page
/// loads; the network-error placeholder or an empty area in their place. Asks for the
/// next page when the last row comes into view, opens the detail of a clicked row, and
/// scrolls to its top on "Scroll_To".
class VPNListContentView : public QWidget {
    Q_OBJECT
public:
    struct Style {
        double spacing = 4;
        double horizontal = 30;
        double vertical = 1;
        double bottom = 20;
    };

    VPNListContentView(VPNListViewModel &viewModel, NavigationStore &navigation, QWidget *parent = nullptr);
    VPNListContentView(
        VPNListViewModel &viewModel, NavigationStore &navigation, const Style &style, QWidget *parent = nullptr);

    /// The scrolling list itself: its rows in view, page indicator, viewport and scroll bar.
    PagedListView *list() const { return m_list; }
    /// The network-error placeholder; null unless the list failed with nothing loaded.
    QWidget *errorView() const;

    /// The widget drawn for a row: a button for the current and the active services, a plain
    /// box for an ended one. Not yet connected to anything.
    static QWidget *rowWidget(const PagedListRow &row);

private:
    QWidget *makeRow(int index);
    void scrollToTop();

    VPNListViewModel &m_viewModel;
    /// Held weakly: the window gives the tab area a new store at each login.
    QPointer<NavigationStore> m_navigation;
    PagedListView *m_list = nullptr;
    QVariantAnimation m_scroll;
};

} // namespace kx
