/*
 * Assembles the detail screen: a title bar, a stack holding the content card, the open protocol
 * list floated over that stack, and a loading cover over everything. refresh runs on changed and
 * on isShowIndicatorChanged. It creates the list when the model wants it open and deletes it when
 * not, then places it against the protocol box and shows or hides the cover. The list is placed
 * again on boxMoved and on resize. The connect shortcut is rebuilt whenever the app state's key
 * changes. Non-spontaneous show and hide events drive the model's status sync and timer cancel.
 */
#include "screens/detail/VPNDetailView.h"

#include "app/state/AppState.h"
#include "design/button/DesignButton.h"
#include "design/dropdown/BoxDropdownList.h"
#include "design/localization/Localization.h"
#include "screens/common/DotIndicator.h"
#include "screens/common/TitleViews.h"
#include "screens/detail/VPNDetailContentView.h"
#include "screens/detail/VPNDetailViewModel.h"
#include "theme/asset/KELDRIXAsset.h"
#include "theme/preset/InputPresets.h"

#include <QHideEvent>
#include <QKeySequence>
#include <QPainter>
#include <QShortcut>
#include <QShowEvent>
#include <QVBoxLayout>

namespace kx {

namespace {

using design::Localization;

/// The white cover with the dot indicator in its middle.
class LoadingCover : public QWidget {
public:
    // The indicator goes back through the reference, so the screen keeps a handle to it and the
    // cover needs no members.
    LoadingCover(QWidget *parent, DotIndicator *&indicator)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("VPNDetailLoadingCover"));
        setAutoFillBackground(true);
        QPalette fill = palette();
        fill.setColor(QPalette::Window, Qt::white);
        setPalette(fill);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, VPNDetailView::indicatorPadding, 0, VPNDetailView::indicatorPadding);
        indicator = new DotIndicator(this);
        layout->addWidget(indicator, 0, Qt::AlignCenter);
    }
};

} // namespace

QStringList VPNDetailView::protocolList()
{
    // Order matters: index 0 is OpenVPN and index 1 is IKEv2, which matches how the model maps
    // radioIndex.
    return { VPNType(VPNType::openVPN).rawValue(), VPNType(VPNType::ikev2).rawValue() };
}

VPNDetailView::VPNDetailView(VPNDetailViewModel *viewModel, AppState &appState, QWidget *parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
    , m_appState(&appState)
    , m_subID(m_viewModel->subID())
{
    // Parented before build creates any widget, which is why the model is the screen's first
    // child.
    m_viewModel->setParent(this);
    setObjectName(QStringLiteral("VPNDetailView"));
    setAccessibleName(Localization::localized(QStringLiteral("Detail_Screen")));
    build();
    // F5 (or Ctrl+R) reloads the record, as on the lists.
    m_reload = new QShortcut(QKeySequence::Refresh, this);
    connect(m_reload, &QShortcut::activated, m_viewModel,
        [model = m_viewModel] { model->perform(VPNDetailViewModel::Action::refresh); });
    connect(m_viewModel, &VPNDetailViewModel::changed, this, &VPNDetailView::refresh);
    connect(m_viewModel, &ViewModel::isShowIndicatorChanged, this, &VPNDetailView::refresh);
    connect(&appState, &AppState::connectShortcutChanged, this, &VPNDetailView::rebuildShortcut);
    rebuildShortcut();
    refresh();
}

VPNDetailView::~VPNDetailView()
{
    // The views below read the model while they go: they go before it (the model is the screen's first child).
    const auto children = findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    // Only direct widget children are deleted here. The model and the shortcuts are QObjects but
    // not widgets, so QObject's own cleanup deletes them afterwards.
    qDeleteAll(children);
}

void VPNDetailView::build()
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(horizontal, top, horizontal, bottom);
    column->setSpacing(spacing);
    const bool isMain = m_viewModel->isMainAccount();
    // The callbacks capture QPointers rather than this, so a click after the model or the state is
    // gone does nothing.
    QPointer<VPNDetailViewModel> model(m_viewModel);
    QPointer<AppState> state(m_appState);
    m_title = new NavigationTitleView(
        Localization::localized(QStringLiteral("Tab_Service")), isMain,
        [model] {
            if (model)
                model->perform(VPNDetailViewModel::Action::refresh);
        },
        [state] {
            if (state)
                state->navigation().dismiss();
        },
        this);
    column->addWidget(m_title);

    // The card, and over it the open protocol list placed by hand.
    m_stack = new QWidget(this);
    m_stack->setObjectName(QStringLiteral("VPNDetailStack"));
    auto *stackLayout = new QVBoxLayout(m_stack);
    stackLayout->setContentsMargins(0, 0, 0, 0);
    m_content = new VPNDetailContentView(m_viewModel, m_subID, m_stack);
    stackLayout->addWidget(m_content);
    // A box move matters only while the list is open; when it is closed there is nothing to place.
    connect(m_content->radioView(), &VPNDetailRadioView::boxMoved, this, [this] {
        if (m_list)
            placeList();
    });
    column->addWidget(m_stack, 1);

    // The cover is a direct child of the screen, outside the layout. resizeEvent stretches it over
    // the whole screen.
    m_cover = new LoadingCover(this, m_indicator);
    m_cover->hide();
    m_background = theme::KELDRIXAsset::bg.frameworkImage();
}

void VPNDetailView::refresh()
{
    const VPNDetailViewModel &model = *m_viewModel;
    // The list exists only while isShowRadio is true. It is created on the first refresh that sees
    // it open and destroyed on the first that sees it closed, so repeated refreshes never build a
    // second one.
    if (model.isShowRadio() && !m_list) {
        m_list = new design::BoxDropdownList(
            model.radioIndex() ? std::optional<int>(int(*model.radioIndex())) : std::nullopt, protocolList(),
            theme::BoxDropdownListPreset::dropdownList(), dropdownHeight,
            [model = QPointer<VPNDetailViewModel>(m_viewModel)](int) {
                // Whatever row is picked, this callback only asks the model to close the list.
                if (model)
                    model->setIsShowRadio(false);
            },
            m_stack);
        m_list->setObjectName(QStringLiteral("VPNDetailProtocolList"));
        m_list->setAccessibleName(Localization::localized(QStringLiteral("Connect_Type")));
        // The list writes the selection first; the model closes the list and makes the choice.
        connect(m_list, &design::BoxDropdownList::indexSelectChanged, this, [this](std::optional<int> index) {
            // setRadioIndex ignores the index already set. For a new index it also closes the
            // list, and the refresh that follows deletes this widget.
            m_viewModel->setRadioIndex(index ? std::optional<qint64>(*index) : std::nullopt);
        });
        m_list->show();
    } else if (!model.isShowRadio() && m_list) {
        m_list->hide();
        // deleteLater, not delete, because this refresh can run from inside the list's own
        // indexSelectChanged signal, through setRadioIndex and changed.
        m_list->deleteLater();
        m_list = nullptr;
    }
    if (m_list)
        placeList();
    m_cover->setVisible(model.isShowIndicator());
    // Raising puts the cover above the stack and any list, so the loading state hides them.
    if (model.isShowIndicator())
        m_cover->raise();
}

void VPNDetailView::placeList()
{
    // The list opens under the box wherever the layout put it, as a combo box places its popup.
    const design::DesignButton *button = m_content->radioView()->boxButton();
    const QRect box(button->mapTo(m_stack, QPoint(0, 0)), button->size());
    const int height = m_list->sizeHint().height();
    // Example: a box whose bottom row is at y 200 gives a list top of 200 + 1 - 124 = 77. The
    // width is fixed at dropdownWidth, and the height is the list's own size hint.
    m_list->setGeometry(box.left(), box.bottom() + 1 + dropdownSpacing, dropdownWidth, height);
    // The list and the card share the stack as parent, so raise keeps the list drawn over the
    // card.
    m_list->raise();
}

void VPNDetailView::rebuildShortcut()
{
    // The old shortcut is deleted first, so a changed or cleared key never leaves two shortcuts
    // active.
    delete m_shortcut;
    m_shortcut = nullptr;
    if (!m_appState)
        return;
    const std::optional<QChar> key = m_appState->connectShortcut();
    if (!key)
        return;
    // Example: a chosen key of c becomes Alt+C. Uppercasing matters because Qt's letter key codes
    // are the uppercase code points.
    const QKeySequence sequence(QKeyCombination(Qt::AltModifier, Qt::Key(key->toUpper().unicode())));
    // WindowShortcut makes the key work anywhere in this screen's window.
    m_shortcut = new QShortcut(sequence, this, nullptr, nullptr, Qt::WindowShortcut);
    m_shortcut->setObjectName(QStringLiteral("VPNDetailConnectShortcut"));
    connect(m_shortcut, &QShortcut::activated, this, &VPNDetailView::connectByShortcut);
}

void VPNDetailView::connectByShortcut()
{
    // Connects only for a running service whose button would take a press right now.
    if (!m_viewModel->canConnectByShortcut())
        return;
    m_viewModel->perform(VPNDetailViewModel::Action::connect);
}

void VPNDetailView::paintEvent(QPaintEvent *)
{
    // The backdrop stretched over the whole screen.
    if (m_background.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Drawing into rect() stretches the image to the screen's size, and the smooth transform
    // softens that scaling.
    painter.drawImage(rect(), m_background);
}

void VPNDetailView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_cover->setGeometry(rect());
    if (m_list)
        placeList();
}

void VPNDetailView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous shows come from the window system, such as un-minimising. Only shows the
    // application causes sync the status and reload.
    if (!event->spontaneous())
        m_viewModel->perform(VPNDetailViewModel::Action::syncStatus);
}

void VPNDetailView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // The same rule applies on hide: only a hide the application causes cancels the timer, so
    // minimising the window keeps it counting.
    if (!event->spontaneous())
        m_viewModel->perform(VPNDetailViewModel::Action::cancelTimer);
}

} // namespace kx
