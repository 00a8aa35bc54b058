/*
 * The main screen: the tab bar on the left and, on the right, a navigation stack whose root holder
 * shows the current tab's screen. Two copies of the path are kept in step, the NavigationStore in
 * AppState and the design NavigationPath. Each change is copied across only when the other side
 * differs, so the two handlers do not feed each other forever. The root screen is rebuilt on
 * changes of tab, member type or username, but only when the key made from them changes.
 */
#include "screens/root/TabNavigationView.h"

#include "app/manager/AppManager.h"
#include "app/state/AppState.h"
#include "design/layout/NavigationPath.h"
#include "design/layout/NavigationRootLayout.h"
#include "screens/root/ScreenFactory.h"
#include "screens/root/TabBarView.h"
#include "screens/root/TabbarViewModel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace kx {

namespace {

// Each Navigation is wrapped in a QVariant because the design path holds only QVariants.
QList<QVariant> toValues(const QList<Navigation> &path)
{
    QList<QVariant> values;
    values.reserve(path.size());
    for (const Navigation &destination : path)
        values.append(QVariant::fromValue(destination));
    return values;
}

// Values of any other type are dropped, which makes the path shorter, and pathToStore counts a
// shorter path as screens popped.
QList<Navigation> toPath(const QList<QVariant> &values)
{
    QList<Navigation> path;
    for (const QVariant &value : values) {
        if (value.metaType() == QMetaType::fromType<Navigation>())
            path.append(*static_cast<const Navigation *>(value.constData()));
    }
    return path;
}

} // namespace

TabNavigationView::TabNavigationView(const ViewModelShared &shared, QWidget *parent)
    : QWidget(parent)
    , m_shared(shared)
    , m_appState(&shared.appState)
{
    AppState &appState = shared.appState;
    setObjectName(QStringLiteral("TabNavigationView"));
    m_path = new design::NavigationPath(this);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_tabBar = new TabBarView(appState, new TabbarViewModel(shared), 24, 30, 62, 30, Qt::white, this);
    row->addWidget(m_tabBar);

    // The builder sets m_rootHolder, and rebuildRootContent does nothing until it has. Registering
    // the destinations on the holder lets the stack build screens for the Navigation values pushed
    // onto it.
    m_layout = new design::NavigationRootLayout(m_path, Qt::white, true, [this] {
        m_rootHolder = new QWidget;
        m_rootHolder->setObjectName(QStringLiteral("TabRoot"));
        m_rootHolder->setFixedSize(contentWidth, contentHeight);
        auto *holder = new QVBoxLayout(m_rootHolder);
        holder->setContentsMargins(0, 0, 0, 0);
        ScreenFactory::registerNavigationDestinations(m_rootHolder, m_shared);
        return m_rootHolder;
    });
    m_layout->setParent(this);
    row->addWidget(m_layout, 1);

    // Binding happens before the path's changed signal is connected, so the first copy from the
    // store into the path cannot write back into the store.
    bindStore();
    // AppState may swap in another NavigationStore object, and bindStore moves over to the new
    // one.
    connect(&appState, &AppState::navigationReplaced, this, &TabNavigationView::bindStore);
    connect(m_path, &design::NavigationPath::changed, this, &TabNavigationView::pathToStore);
    connect(&appState, &AppState::currentTabChanged, this, &TabNavigationView::rebuildRootContent);
    connect(&appState, &AppState::userMemberTypeChanged, this, &TabNavigationView::rebuildRootContent);
    connect(&appState, &AppState::usernameChanged, this, &TabNavigationView::rebuildRootContent);
    // The first build happens here, because the signals above fire only on later changes.
    rebuildRootContent();
}

TabNavigationView::~TabNavigationView() = default;

void TabNavigationView::bindStore()
{
    if (!m_appState)
        return;
    // The old store's connection is dropped first; otherwise that store's pathChanged would keep
    // writing into m_path.
    QObject::disconnect(m_storeConnection);
    m_store = &m_appState->navigation();
    m_storeConnection = connect(m_store, &NavigationStore::pathChanged, this, &TabNavigationView::storeToPath);
    storeToPath();
}

void TabNavigationView::storeToPath()
{
    if (!m_store)
        return;
    const QList<QVariant> values = toValues(m_store->path());
    // The path is set only when it differs, so an equal path causes no set and no round trip back
    // to the store.
    if (values != m_path->values())
        m_path->setValues(values);
}

void TabNavigationView::pathToStore()
{
    if (!m_store)
        return;
    const QList<Navigation> path = toPath(m_path->values());
    if (path == m_store->path())
        return;
    // A screen the stack popped itself: the history loses it too.
    QList<Navigation> history = m_store->history();
    // If the store path has 3 entries and the stack now has 1, then popped is 2 and the history
    // loses its last 2 entries; a history of 1 gives remove(0, 1) thanks to the clamps. A push,
    // where popped is 0 or less, leaves the history as it is.
    const qsizetype popped = m_store->path().size() - path.size();
    if (popped > 0)
        history.remove(qMax<qsizetype>(0, history.size() - popped), qMin(popped, history.size()));
    m_store->setPath(path);
    m_store->setHistory(history);
}

void TabNavigationView::rebuildRootContent()
{
    if (!m_appState || !m_rootHolder)
        return;
    const Tab tab = m_appState->currentTab();
    const MemberType memberType = m_appState->userMemberType();
    // The same root stays: a repeated member-type answer must not rebuild the screen.
    QString key = QString::number(int(tab));
    if (tab == Tab::vpn)
        key += QLatin1Char('/') + QString::number(int(memberType));
    if (tab == Tab::vpn && memberType == MemberType::sub)
        key += QLatin1Char('/') + m_appState->username();
    if (key == m_rootKey)
        return;
    m_rootKey = key;
    QWidget *next = nullptr;
    switch (tab) {
    case Tab::vpn:
        switch (memberType) {
        case MemberType::sub:
            next = ScreenFactory::vpnDetailView(m_appState->username(), m_shared);
            break;
        case MemberType::main:
            next = ScreenFactory::vpnListView(m_shared);
            break;
        // An unknown member type gets no screen, but the old root is still removed below. Because
        // the type is part of the key, a type that becomes known later causes a rebuild.
        case MemberType::unknown:
            break;
        }
        break;
    case Tab::notice:
        next = ScreenFactory::noticeListView(m_shared);
        break;
    case Tab::setting:
        next = ScreenFactory::settingView(m_shared);
        break;
    // The homepage tab has no root screen either, so the holder stays empty.
    case Tab::homepage:
        break;
    }
    // The old root is taken out of the layout and hidden now, so it is not seen before its delayed
    // deletion.
    if (m_rootContent) {
        m_rootHolder->layout()->removeWidget(m_rootContent);
        m_rootContent->hide();
        m_rootContent->deleteLater();
    }
    m_rootContent = next;
    if (next)
        m_rootHolder->layout()->addWidget(next);
}

void TabNavigationView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_appState)
        return;
    // Each time the main screen comes into view.
    m_tabBar->viewModel()->refreshMemberType();
}

} // namespace kx
