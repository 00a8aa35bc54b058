#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

namespace kx {

class ListTitleView;
class ScreenLoadingCover;
class NavigationStore;
class VPNListContentView;
class VPNListViewModel;

/// The service screen of a main account: the header with the number of sub-IDs and a
/// refresh button over the list, on the window's backdrop, with a white loading cover
/// while a refresh asks for one. Every time it is shown it reloads.
class VPNListView : public QWidget {
    Q_OBJECT
public:
    struct Style {
        double spacing = 10;
        double top = 62;
        double horizontal = 30;
        QColor background = Qt::white;
    };

    /// Over the given view model (the screen takes it as a child) and navigation.
    VPNListView(VPNListViewModel *viewModel, NavigationStore &navigation, QWidget *parent = nullptr);

    VPNListViewModel &viewModel() const { return *m_viewModel; }
    ListTitleView *header() const { return m_header; }
    VPNListContentView *content() const { return m_content; }
    /// The loading cover (shown while the view model asks for its indicator).
    ScreenLoadingCover *loadingCover() const { return m_cover; }

    /// The refresh without the cover (F5 or Ctrl+R while the screen has focus).
    void refreshAction();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void updateHeader();
    void updateCover();

    VPNListViewModel *m_viewModel;
    Style m_style;
    ListTitleView *m_header = nullptr;
    VPNListContentView *m_content = nullptr;
    ScreenLoadingCover *m_cover = nullptr;
};

} // namespace kx
