#pragma once

#include <QWidget>

namespace kx {

class ListTitleView;
class ScreenLoadingCover;
class NavigationStore;
class NoticeListContentView;
class NoticeListViewModel;

/// The notice tab: the header with the number of notices and a refresh button over the
/// notice rows, on the window's backdrop, with a white loading cover while a refresh asks
/// for one. Every time it is shown it reloads from the first page.
class NoticeListView : public QWidget {
    Q_OBJECT
public:
    /// Over the given view model (the screen takes it as a child) and navigation.
    NoticeListView(NoticeListViewModel *viewModel, NavigationStore &navigation, QWidget *parent = nullptr);

    NoticeListViewModel &viewModel() const { return *m_viewModel; }
    ListTitleView *header() const { return m_header; }
    NoticeListContentView *content() const { return m_content; }
    ScreenLoadingCover *loadingCover() const { return m_cover; }

    /// The refresh without the cover (F5 or Ctrl+R while the screen has focus).
    void refreshAction();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void updateHeader();
    void updateCover();

    NoticeListViewModel *m_viewModel;
    ListTitleView *m_header = nullptr;
    NoticeListContentView *m_content = nullptr;
    ScreenLoadingCover *m_cover = nullptr;
};

} // namespace kx
