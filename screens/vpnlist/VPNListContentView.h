#pragma once

#include "app/state/NavigationStore.h"
#include "screens/common/PagedRows.h"

#include <QPointer>
#include <QScrollArea>
#include <QVariantAnimation>

namespace kx {

class ServiceModel;
class VPNListViewModel;

/// The scrolling list of the service screen: the current VPN's row, the active rows and
/// the ended rows, with the small loading indicator under them while a further page
/// loads; the network-error placeholder or an empty area in their place. Asks for the
/// next page when the last row comes into view, opens the detail of a clicked row, and
/// scrolls to its top on "Scroll_To".
class VPNListContentView : public QScrollArea {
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

    /// The view standing for each row, in the order drawn (row buttons and ended rows).
    QList<QWidget *> rows() const;
    /// The small indicator under the rows; null when not shown.
    QWidget *pageIndicator() const { return m_paged.pageIndicator(); }
    /// The network-error placeholder; null unless the list failed with nothing loaded.
    QWidget *errorView() const { return m_errorView; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void addRows();
    QWidget *makeRow(const ServiceModel &service, bool isCurrentVPN);
    void updatePageIndicator();
    void checkLastRow();
    void scrollToTop();

    VPNListViewModel &m_viewModel;
    /// Held weakly: the window gives the tab area a new store at each login.
    QPointer<NavigationStore> m_navigation;
    Style m_style;
    QWidget *m_stack = nullptr;
    QList<QWidget *> m_rows;
    QPointer<QWidget> m_errorView;
    /// The next page is asked for once each time the last row comes into view.
    PagedRows m_paged { *this, m_stack, m_rows };
    QVariantAnimation m_scroll;
};

} // namespace kx
