#pragma once

#include "app/state/NavigationStore.h"

#include <QPointer>
#include <QWidget>

namespace kx {

class NoticeListViewModel;
class PagedListView;

/// The scrolling notice rows, with the small loading indicator under them while a further
/// page loads; "Announcement_Empty" or the network-error placeholder in their place. Asks for
/// the next page when the last row comes into view and opens the detail of a clicked row.
class NoticeListContentView : public QWidget {
    Q_OBJECT
public:
    struct Style {
        double spacing = 4;
        double horizontal = 30;
        double vertical = 1;
        double bottom = 30;
    };

    NoticeListContentView(NoticeListViewModel &viewModel, NavigationStore &navigation, QWidget *parent = nullptr);

    /// The scrolling list itself: its rows in view, page indicator, viewport and scroll bar.
    PagedListView *list() const { return m_list; }
    /// The network-error placeholder; null unless the list failed with nothing loaded.
    QWidget *errorView() const;
    QWidget *emptyView() const { return m_emptyView; }

private:
    QWidget *makeRow(int index);

    NoticeListViewModel &m_viewModel;
    /// Held weakly: the window gives the tab area a new store at each login.
    QPointer<NavigationStore> m_navigation;
    PagedListView *m_list = nullptr;
    QPointer<QWidget> m_emptyView;
};

} // namespace kx
