/*
 * Assembles the service screen: a header with the total count and a refresh button sits above the
 * scrolling content, all on the root background, with a loading cover on top. It takes ownership
 * of the view model by reparenting it. The header count follows the model's page-data signal and
 * the cover follows its indicator signal. The refresh key, the header button and each
 * non-spontaneous show trigger a refresh, the key with false and the other two with true.
 */
#include "screens/vpnlist/VPNListView.h"

#include "app/state/AppState.h"
#include "design/localization/Localization.h"
#include "design/text/StyledText.h"
#include "screens/backdrop/ScreenLoadingCover.h"
#include "screens/common/RootBackground.h"
#include "screens/common/TitleViews.h"
#include "screens/vpnlist/VPNListContentView.h"
#include "screens/vpnlist/VPNListViewModel.h"

#include <QKeySequence>
#include <QShortcut>
#include <QShowEvent>
#include <QVBoxLayout>

namespace kx {

using design::Localization;

namespace {

constexpr double serviceHeaderIconSize = 24;

QString serviceCountText(qint64 count)
{
    // The leading space separates the number from the header's first text, so 12 becomes " 12".
    return QLatin1Char(' ') + QString::number(count);
}

} // namespace

VPNListView::VPNListView(VPNListViewModel *viewModel, NavigationStore &navigation, QWidget *parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
{
    m_viewModel->setParent(this);

    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setSpacing(int(m_style.spacing));
    column->setContentsMargins(0, int(m_style.top), 0, 0);

    m_header = new ListTitleView(
        Localization::localized(QStringLiteral("서브아이디")), serviceCountText(m_viewModel->totalCount()),
        Localization::localized(QStringLiteral("개")), [this] { m_viewModel->refresh(true); }, serviceHeaderIconSize);
    auto *headerRow = new QHBoxLayout;
    headerRow->setContentsMargins(int(m_style.horizontal), 0, int(m_style.horizontal), 0);
    headerRow->addWidget(m_header);
    column->addLayout(headerRow);

    m_content = new VPNListContentView(*m_viewModel, navigation, this);
    column->addWidget(m_content, 1);
    auto *frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(rootBackground(inner, this));

    m_cover = new ScreenLoadingCover(m_style.background, this);

    auto *refresh = new QShortcut(QKeySequence::Refresh, this);
    connect(refresh, &QShortcut::activated, this, &VPNListView::refreshAction);

    connect(m_viewModel, &ViewModel::pageDataChanged, this, &VPNListView::updateHeader);
    connect(m_viewModel, &ViewModel::isShowIndicatorChanged, this, &VPNListView::updateCover);
    // Called once so the cover matches the model's state before any signal arrives.
    updateCover();
}

void VPNListView::refreshAction()
{
    m_viewModel->refresh(false);
}

void VPNListView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous shows come from the window system, for example restoring a minimised window;
    // only shows caused by the application refresh the list.
    if (!event->spontaneous())
        m_viewModel->refresh(true);
}

void VPNListView::updateHeader()
{
    m_header->secondText()->setText(serviceCountText(m_viewModel->totalCount()));
}

void VPNListView::updateCover()
{
    m_cover->follow(m_viewModel->isShowIndicator());
}

} // namespace kx
