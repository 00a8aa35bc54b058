/*
 * Builds the notice list as a PagedListView over the view model's rows. The list calls makeRow
 * with a row index to get a pressable item, and a click pushes that notice's detail screen onto
 * the weakly held navigation store. Placeholders are supplied for a failed load and for an empty
 * list. The empty label is remembered for emptyView().
 */
#include "screens/notice/NoticeListContentView.h"

#include "app/state/Navigation.h"
#include "app/state/NavigationStore.h"
#include "design/button/DesignButton.h"
#include "design/localization/Localization.h"
#include "design/text/StyledText.h"
#include "screens/common/NetworkErrorView.h"
#include "screens/common/PagedListView.h"
#include "screens/notice/NoticeListItemView.h"
#include "screens/notice/NoticeListRows.h"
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
    : QWidget(parent)
    , m_viewModel(viewModel)
    , m_navigation(&navigation)
{
    const Style style;
    // The style's doubles are cut to ints. With the defaults: spacing 4, horizontal 30, top 1 and
    // bottom 1 + 30 = 31.
    const PagedListView::Style listStyle { .spacing = int(style.spacing),
        .horizontal = int(style.horizontal),
        .top = int(style.vertical),
        .bottom = int(style.vertical + style.bottom) };
    m_list = new PagedListView(
        viewModel.rows(), listStyle, [this](int index) { return makeRow(index); }, this);
    m_list->setAccessibleName(QStringLiteral("공지사항 목록"));
    m_list->setErrorPlaceholder([] { return new NetworkErrorView(20, QSizeF(60, 60)); });
    // The label is kept in a QPointer, which turns null once the placeholder is destroyed, so
    // emptyView() never returns a dead widget.
    m_list->setEmptyPlaceholder([this] {
        auto *empty = new design::StyledText(
            design::Localization::localized(QStringLiteral("Announcement_Empty")), Font::medium14(), Color::gray75());
        empty->setTextAlignment(Qt::AlignHCenter);
        auto *frame = new QWidget;
        auto *centre = new QVBoxLayout(frame);
        centre->setContentsMargins(0, 0, 0, 0);
        centre->addWidget(empty, 0, Qt::AlignCenter);
        m_emptyView = empty;
        return frame;
    });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
}

QWidget *NoticeListContentView::errorView() const
{
    // The list has one placeholder slot, so it counts as the error view only while the status is
    // error.
    return m_viewModel.viewStatus() == NoticeListViewModel::ViewStatus::error ? m_list->placeholder() : nullptr;
}

QWidget *NoticeListContentView::makeRow(int index)
{
    const PagedListRow &row = m_viewModel.rows().row(index);
    // The value is the NoticeModel that NoticeListRows::make stored with QVariant::fromValue.
    const auto notice = row.value.value<NoticeModel>();
    auto *button = new design::DesignButton(new NoticeListItemView(notice, false));
    // Each call builds a fresh pressed item, because every look needs its own widget; the same
    // factory serves both looks the style takes, faded over 0.1 s.
    auto pressed = [notice] { return new NoticeListItemView(notice, true); };
    button->setStyle(design::StatusButtonStyle(pressed, pressed, design::Animation::linear(noticeLookFade)));
    button->setAccessibleName(row.name);
    button->setAccessibleDescription(row.description);
    // Only the number is captured, so a click does not depend on the row entry staying alive.
    const qint64 no = notice.no;
    connect(button, &QAbstractButton::clicked, this, [this, no] {
        // The store may be gone after a new login; a click then does nothing.
        if (m_navigation)
            m_navigation->push(Navigation::noticeDetail(no));
    });
    return button;
}

} // namespace kx
