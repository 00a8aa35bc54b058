#include "screens/notice/NoticeListView.h"

#include "app/state/AppState.h"
#include "design/localization/Localization.h"
#include "platform/async/Detach.h"
#include "screens/backdrop/LoadingCover.h"
#include "screens/backdrop/ScreenBackdrop.h"
#include "screens/common/ListTitleView.h"
#include "screens/notice/NoticeListContentView.h"
#include "screens/notice/NoticeListViewModel.h"

#include <QKeySequence>
#include <QPainter>
#include <QShortcut>
#include <QShowEvent>
#include <QVBoxLayout>

namespace kx {

using design::Localization;

namespace {

constexpr int spacing = 10;
constexpr int top = 62;
constexpr int horizontal = 30;
constexpr double headerIconSize = 24;

QString countText(qint64 count)
{
    return QLatin1Char(' ') + QString::number(count);
}

} // namespace

NoticeListView::NoticeListView(QWidget *parent)
    : NoticeListView(new NoticeListViewModel, AppState::shared().navigation(), parent)
{ }

NoticeListView::NoticeListView(NoticeListViewModel *viewModel, NavigationStore &navigation, QWidget *parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
{
    m_viewModel->setParent(this);

    auto *column = new QVBoxLayout(this);
    column->setSpacing(spacing);
    column->setContentsMargins(0, top, 0, 0);

    m_header = new ListTitleView(Localization::localized(QStringLiteral("Tab_Notice")),
        countText(m_viewModel->pageData().totalCount), Localization::localized(QStringLiteral("개")),
        [this] { detach(m_viewModel, m_viewModel->refreshPage(true), "notice list refresh button"); },
        headerIconSize);
    auto *headerRow = new QHBoxLayout;
    headerRow->setContentsMargins(horizontal, 0, horizontal, 0);
    headerRow->addWidget(m_header);
    column->addLayout(headerRow);

    m_content = new NoticeListContentView(*m_viewModel, navigation, this);
    column->addWidget(m_content, 1);

    m_cover = new LoadingCover(Qt::white, this);

    auto *refresh = new QShortcut(QKeySequence::Refresh, this);
    connect(refresh, &QShortcut::activated, this, &NoticeListView::refreshAction);

    // The count follows every change the screen is redrawn for.
    for (auto signal : { &NoticeListViewModel::listChanged, &NoticeListViewModel::viewStatusChanged })
        connect(m_viewModel, signal, this, &NoticeListView::updateHeader);
    connect(m_viewModel, &ViewModel::isRefreshChanged, this, &NoticeListView::updateHeader);
    connect(m_viewModel, &ViewModel::statusChanged, this, &NoticeListView::updateHeader);
    connect(m_viewModel, &ViewModel::isShowIndicatorChanged, this, &NoticeListView::updateCover);
    updateCover();
}

void NoticeListView::refreshAction()
{
    detach(m_viewModel, m_viewModel->refreshPage(false), "notice list refresh");
}

void NoticeListView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        detach(m_viewModel, m_viewModel->refreshPage(true), "notice list refresh on show");
}

void NoticeListView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintScreenBackdrop(painter, rect());
}

void NoticeListView::updateHeader()
{
    m_header->setSecond(countText(m_viewModel->pageData().totalCount));
}

void NoticeListView::updateCover()
{
    m_cover->follow(m_viewModel->isShowIndicator());
}

} // namespace kx
