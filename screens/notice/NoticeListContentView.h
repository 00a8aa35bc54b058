#pragma once

#include "app/state/NavigationStore.h"
#include "screens/common/PagedRows.h"

#include <QPointer>
#include <QScrollArea>

namespace kx {

class NoticeListViewModel;
class NoticeModel;

/// The scrolling notice rows, with the small loading indicator under them while a further
/// page loads; "Announcement_Empty" or the network-error placeholder in their place. Asks for
/// the next page when the last row comes into view and opens the detail of a clicked row.
class NoticeListContentView : public QScrollArea {
    Q_OBJECT
public:
    struct Style {
        double spacing = 4;
        double horizontal = 30;
        double vertical = 1;
        double bottom = 30;
    };

    NoticeListContentView(NoticeListViewModel &viewModel, NavigationStore &navigation, QWidget *parent = nullptr);

    /// The row buttons, in the order of the list.
    QList<QWidget *> rows() const { return m_rows; }
    QWidget *pageIndicator() const { return m_paged.pageIndicator(); }
    QWidget *errorView() const { return m_errorView; }
    QWidget *emptyView() const { return m_emptyView; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    QWidget *makeRow(const NoticeModel &notice);
    void updatePageIndicator();
    void checkLastRow();

    NoticeListViewModel &m_viewModel;
    /// Held weakly: the window gives the tab area a new store at each login.
    QPointer<NavigationStore> m_navigation;
    Style m_style;
    QWidget *m_stack = nullptr;
    QList<QWidget *> m_rows;
    QPointer<QWidget> m_errorView;
    QPointer<QWidget> m_emptyView;
    /// The next page is asked for once each time the last row comes into view.
    PagedRows m_paged { *this, m_stack, m_rows };
};

} // namespace kx
