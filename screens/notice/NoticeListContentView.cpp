#include "screens/notice/NoticeListContentView.h"

#include "app/state/Navigation.h"
#include "app/state/NavigationStore.h"
#include "design/button/DesignButton.h"
#include "design/format/DateTextFormatting.h"
#include "design/localization/Localization.h"
#include "design/text/StyledText.h"
#include "platform/async/Detach.h"
#include "screens/common/NetworkErrorView.h"
#include "screens/notice/NoticeListItemView.h"
#include "screens/notice/NoticeListViewModel.h"
#include "theme/token/Theme.h"

#include <QScrollBar>
#include <QVBoxLayout>

namespace kx {

using theme::Color;
using theme::Font;

namespace {
/// The press and hover looks fade in and out this fast.
constexpr double noticeLookFade = 0.1;
} // namespace

NoticeListContentView::NoticeListContentView(
    NoticeListViewModel &viewModel, NavigationStore &navigation, QWidget *parent)
    : QScrollArea(parent)
    , m_viewModel(viewModel)
    , m_navigation(&navigation)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWidgetResizable(true);
    viewport()->setAutoFillBackground(false);
    setAccessibleName(QStringLiteral("공지사항 목록"));

    m_stack = new QWidget;
    auto *layout = new QVBoxLayout(m_stack);
    layout->setSpacing(int(m_style.spacing));
    layout->setContentsMargins(int(m_style.horizontal), int(m_style.vertical), int(m_style.horizontal),
        int(m_style.vertical + m_style.bottom));
    setWidget(m_stack);

    connect(&viewModel, &NoticeListViewModel::listChanged, this, &NoticeListContentView::rebuild);
    connect(&viewModel, &NoticeListViewModel::viewStatusChanged, this, &NoticeListContentView::rebuild);
    connect(&viewModel, &NoticeListViewModel::contentHeightChanged, this, [this] {
        if (m_viewModel.viewStatus() != NoticeListViewModel::ViewStatus::list)
            rebuild();
    });
    connect(&viewModel, &ViewModel::isRefreshChanged, this, &NoticeListContentView::updatePageIndicator);
    connect(&viewModel, &ViewModel::statusChanged, this, &NoticeListContentView::updatePageIndicator);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &NoticeListContentView::checkLastRow);
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, &NoticeListContentView::checkLastRow);
    rebuild();
}

void NoticeListContentView::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    // The placeholders take the visible height, so they stand in its middle.
    m_viewModel.setContentHeight(viewport()->height());
    checkLastRow();
}

void NoticeListContentView::rebuild()
{
    auto *layout = static_cast<QVBoxLayout *>(m_stack->layout());
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    m_rows.clear();
    m_paged.forgetPageIndicator();
    m_errorView = nullptr;
    m_emptyView = nullptr;
    switch (m_viewModel.viewStatus()) {
    case NoticeListViewModel::ViewStatus::list:
        for (const auto &notice : m_viewModel.list()) {
            m_rows << makeRow(notice);
            layout->addWidget(m_rows.last());
        }
        updatePageIndicator();
        layout->addStretch(1);
        break;
    case NoticeListViewModel::ViewStatus::empty: {
        auto *empty = new design::StyledText(
            design::Localization::localized(QStringLiteral("Announcement_Empty")), Font::medium14(), Color::gray75());
        empty->setTextAlignment(Qt::AlignHCenter);
        auto *frame = new QWidget;
        frame->setFixedHeight(int(m_viewModel.contentHeight()));
        auto *centre = new QVBoxLayout(frame);
        centre->setContentsMargins(0, 0, 0, 0);
        centre->addWidget(empty, 0, Qt::AlignCenter);
        layout->addWidget(frame);
        m_emptyView = empty;
        break;
    }
    case NoticeListViewModel::ViewStatus::error: {
        auto *error = new NetworkErrorView(20, QSizeF(60, 60));
        error->setFixedHeight(int(m_viewModel.contentHeight()));
        layout->addWidget(error);
        m_errorView = error;
        break;
    }
    }
    // The rows have their places once the layout has run.
    QMetaObject::invokeMethod(this, &NoticeListContentView::checkLastRow, Qt::QueuedConnection);
}

QWidget *NoticeListContentView::makeRow(const NoticeModel &notice)
{
    auto *button = new design::DesignButton(new NoticeListItemView(notice, false));
    auto pressed = [notice] { return new NoticeListItemView(notice, true); };
    button->setStyle(design::StatusButtonStyle(pressed, pressed, design::Animation::linear(noticeLookFade)));
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setAccessibleName(notice.title);
    button->setAccessibleDescription(design::DateTextFormatting::convertHyhpenDate(notice.registDate));
    const qint64 no = notice.no;
    connect(button, &QAbstractButton::clicked, this, [this, no] {
        if (m_navigation)
            m_navigation->push(Navigation::noticeDetail(no));
    });
    return button;
}

void NoticeListContentView::updatePageIndicator()
{
    const bool show = m_viewModel.viewStatus() == NoticeListViewModel::ViewStatus::list && !m_viewModel.isRefresh()
        && m_viewModel.status() == APIStatus::requseting;
    m_paged.setPageIndicator(show);
}

void NoticeListContentView::checkLastRow()
{
    if (m_paged.lastRowCameIntoView())
        detach(&m_viewModel, m_viewModel.requestList(false, noticeListPageSize), "notice list next page");
}

} // namespace kx
