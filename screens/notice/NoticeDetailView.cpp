/*
 * Builds the notice detail screen: a title bar with a back action over the notice content, wrapped
 * in the root background, with a loading cover over the whole screen. The screen takes the view
 * model as its child. A show the application causes reloads with the cover, and the refresh
 * shortcut reloads without it. updateCover ties both the cover and the content's covered state to
 * the view model's indicator flag.
 */
#include "screens/notice/NoticeDetailView.h"

#include "app/state/AppState.h"
#include "app/state/NavigationStore.h"
#include "design/localization/Localization.h"
#include "design/text/StyledText.h"
#include "screens/backdrop/ScreenLoadingCover.h"
#include "screens/common/RootBackground.h"
#include "screens/common/TitleViews.h"
#include "screens/notice/NoticeDetailContentView.h"
#include "screens/notice/NoticeDetailViewModel.h"

#include <QKeySequence>
#include <QPointer>
#include <QShortcut>
#include <QShowEvent>
#include <QVBoxLayout>

namespace kx {

namespace {
constexpr int noticeDetailSpacing = 10;
constexpr int noticeDetailTop = 62;
constexpr int noticeDetailHorizontal = 30;
constexpr int noticeDetailBottom = 30;
} // namespace

NoticeDetailView::NoticeDetailView(NoticeDetailViewModel *viewModel, NavigationStore &navigation, QWidget *parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
{
    // Qt's parent ownership makes the view model go with the screen, so its requests cannot
    // outlive it.
    m_viewModel->setParent(this);

    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setSpacing(noticeDetailSpacing);
    column->setContentsMargins(noticeDetailHorizontal, noticeDetailTop, noticeDetailHorizontal, noticeDetailBottom);
    // The store is held weakly: going back after the tab area replaced it does nothing.
    QPointer<NavigationStore> store(&navigation);
    m_titleBar = new NavigationTitleView(
        design::Localization::localized(QStringLiteral("Tab_Notice")), true, {},
        [store] {
            if (store)
                store->dismiss();
        },
        this);
    column->addWidget(m_titleBar);
    m_content = new NoticeDetailContentView(*m_viewModel, this);
    column->addWidget(m_content, 1);
    auto *frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(rootBackground(inner, this));

    // Made after every other child, so among its siblings it stacks on top, title bar included.
    m_cover = new ScreenLoadingCover(Qt::white, this);
    auto *refresh = new QShortcut(QKeySequence::Refresh, this);
    connect(refresh, &QShortcut::activated, this, &NoticeDetailView::refreshAction);
    connect(m_viewModel, &ViewModel::isShowIndicatorChanged, this, &NoticeDetailView::updateCover);
    // The signal reports only later changes, so the state at construction is applied once here.
    updateCover();
}

void NoticeDetailView::refreshAction()
{
    m_viewModel->refresh(false);
}

void NoticeDetailView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous shows come from the window system, such as restoring a minimised window; only a
    // show the application causes, such as pushing this screen, reloads.
    if (!event->spontaneous())
        m_viewModel->refresh(true);
}

void NoticeDetailView::updateCover()
{
    m_cover->follow(m_viewModel->isShowIndicator());
    // The same flag drives both, so the web page drops to zero height exactly while the cover is
    // up.
    m_content->setCovered(m_viewModel->isShowIndicator());
}

} // namespace kx
