#pragma once

#include <QWidget>

namespace kx {

class ScreenLoadingCover;
class NavigationStore;
class NavigationTitleView;
class NoticeDetailContentView;
class NoticeDetailViewModel;

/// One notice on its own screen: the title bar with its back button over the notice, on
/// the window's backdrop, with a white loading cover (title bar included) while it loads.
/// Every time it is shown it reloads.
class NoticeDetailView : public QWidget {
    Q_OBJECT
public:
    /// Over the given view model (the screen takes it as a child); the back button leaves
    /// `navigation`'s top screen.
    NoticeDetailView(NoticeDetailViewModel *viewModel, NavigationStore &navigation, QWidget *parent = nullptr);

    NoticeDetailViewModel &viewModel() const { return *m_viewModel; }
    NavigationTitleView *titleBar() const { return m_titleBar; }
    NoticeDetailContentView *content() const { return m_content; }
    ScreenLoadingCover *loadingCover() const { return m_cover; }

    /// The reload without the cover (F5 or Ctrl+R while the screen has focus).
    void refreshAction();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void updateCover();

    NoticeDetailViewModel *m_viewModel;
    NavigationTitleView *m_titleBar = nullptr;
    NoticeDetailContentView *m_content = nullptr;
    ScreenLoadingCover *m_cover = nullptr;
};

} // namespace kx
