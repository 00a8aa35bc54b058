/*
 * Builds the notice tab around a view model. At the top is a header row with the localized title,
 * the total notice count and a refresh action. Below it sit the notice rows, and a white loading
 * cover lies over both. The view model's signals drive all later updates: a page change rewrites
 * the count, and an indicator change shows or hides the cover. The header's action and each show
 * that the application itself causes reload with the indicator. The refresh shortcut reloads
 * without it.
 */
#include "screens/notice/NoticeListView.h"

#include "app/state/AppState.h"
#include "design/localization/Localization.h"
#include "design/text/StyledText.h"
#include "screens/backdrop/ScreenLoadingCover.h"
#include "screens/common/RootBackground.h"
#include "screens/common/TitleViews.h"
#include "screens/notice/NoticeListContentView.h"
#include "screens/notice/NoticeListViewModel.h"

#include <QKeySequence>
#include <QShortcut>
#include <QShowEvent>
#include <QVBoxLayout>

namespace kx {

using design::Localization;

namespace {

constexpr int noticeListSpacing = 10;
constexpr int noticeListTop = 62;
constexpr int noticeListHorizontal = 30;
constexpr double noticeHeaderIconSize = 24;

QString noticeCountText(qint64 count)
{
    // The count gets a leading space so it stands apart from the title in the header's second
    // text; a total of 42 gives " 42".
    return QLatin1Char(' ') + QString::number(count);
}

} // namespace

NoticeListView::NoticeListView(NoticeListViewModel *viewModel, NavigationStore &navigation, QWidget *parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
{
    // As a child of the view, the view model is destroyed with it, so the connections below never
    // outlive their sender.
    m_viewModel->setParent(this);

    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setSpacing(noticeListSpacing);
    // Only the top has a margin, 62 points above the header. The sides are padded per row, so the
    // content below can run the full width.
    column->setContentsMargins(0, noticeListTop, 0, 0);

    m_header = new ListTitleView(
        Localization::localized(QStringLiteral("Tab_Notice")), noticeCountText(m_viewModel->totalCount()),
        Localization::localized(QStringLiteral("개")), [this] { m_viewModel->refresh(true); }, noticeHeaderIconSize);
    auto *headerRow = new QHBoxLayout;
    headerRow->setContentsMargins(noticeListHorizontal, 0, noticeListHorizontal, 0);
    headerRow->addWidget(m_header);
    column->addLayout(headerRow);

    // The content gets a stretch of 1, so it takes all the height left under the header row.
    m_content = new NoticeListContentView(*m_viewModel, navigation, this);
    column->addWidget(m_content, 1);
    auto *frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(rootBackground(inner, this));

    // Created after the framed content, so as a later sibling it stacks above it.
    m_cover = new ScreenLoadingCover(Qt::white, this);

    auto *refresh = new QShortcut(QKeySequence::Refresh, this);
    connect(refresh, &QShortcut::activated, this, &NoticeListView::refreshAction);

    connect(m_viewModel, &ViewModel::pageDataChanged, this, &NoticeListView::updateHeader);
    connect(m_viewModel, &ViewModel::isShowIndicatorChanged, this, &NoticeListView::updateCover);
    // The signal fires only on changes, so the cover is set once here to match the model's current
    // state.
    updateCover();
}

void NoticeListView::refreshAction()
{
    m_viewModel->refresh(false);
}

void NoticeListView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous shows come from the window system, such as restoring a minimized window; these
    // do not reload. Shows that the application causes, such as switching to the tab, restart from
    // the first page with the cover.
    if (!event->spontaneous())
        m_viewModel->refresh(true);
}

void NoticeListView::updateHeader()
{
    m_header->secondText()->setText(noticeCountText(m_viewModel->totalCount()));
}

void NoticeListView::updateCover()
{
    m_cover->follow(m_viewModel->isShowIndicator());
}

} // namespace kx
