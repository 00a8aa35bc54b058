#include "screens/notice/NoticeDetailView.h"

#include "design/localization/Localization.h"
#include "platform/async/Detach.h"
#include "screens/backdrop/LoadingCover.h"
#include "screens/backdrop/ScreenBackdrop.h"
#include "screens/common/NavigationTitleView.h"
#include "screens/notice/NoticeDetailContentView.h"
#include "screens/notice/NoticeDetailViewModel.h"

#include <QKeySequence>
#include <QPainter>
#include <QShortcut>
#include <QShowEvent>
#include <QVBoxLayout>

namespace kx {

namespace {
constexpr int spacing = 10;
constexpr int top = 62;
constexpr int horizontal = 30;
constexpr int bottom = 30;
} // namespace

NoticeDetailView::NoticeDetailView(qint64 no, QWidget *parent)
    : NoticeDetailView(new NoticeDetailViewModel(no), parent)
{ }

NoticeDetailView::NoticeDetailView(NoticeDetailViewModel *viewModel, QWidget *parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
{
    m_viewModel->setParent(this);

    auto *column = new QVBoxLayout(this);
    column->setSpacing(spacing);
    column->setContentsMargins(horizontal, top, horizontal, bottom);
    m_titleBar = new NavigationTitleView(
        design::Localization::localized(QStringLiteral("Tab_Notice")), true, std::nullopt, this);
    column->addWidget(m_titleBar);
    m_content = new NoticeDetailContentView(*m_viewModel, this);
    column->addWidget(m_content, 1);

    m_cover = new LoadingCover(Qt::white, this);
    auto *refresh = new QShortcut(QKeySequence::Refresh, this);
    connect(refresh, &QShortcut::activated, this, &NoticeDetailView::refreshAction);
    connect(m_viewModel, &ViewModel::isShowIndicatorChanged, this, &NoticeDetailView::updateCover);
    updateCover();
}

void NoticeDetailView::refreshAction()
{
    detach(m_viewModel, m_viewModel->refreshPage(false), "notice reload");
}

void NoticeDetailView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        detach(m_viewModel, m_viewModel->refreshPage(true), "notice load on show");
}

void NoticeDetailView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintScreenBackdrop(painter, rect());
}

void NoticeDetailView::updateCover()
{
    m_cover->follow(m_viewModel->isShowIndicator());
}

} // namespace kx
