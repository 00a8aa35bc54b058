#include "screens/root/ScreenFactory.h"

#include "app/state/AppState.h"
#include "app/state/Navigation.h"
#include "design/layout/NavigationDestinations.h"
#include "design/localization/Localization.h"
#include "design/text/StyledText.h"
#include "screens/popup/PopupView.h"
#include "theme/token/Theme.h"

#include <QVBoxLayout>

namespace kx::ScreenFactory {

namespace {

using design::Localization;

/// Stands in for a screen that is not part of this build yet: its name, on white.
QWidget *pendingScreen(const QString &name, QWidget *parent)
{
    auto *screen = new QWidget(parent);
    screen->setObjectName(name);
    screen->setAccessibleName(Localization::localized(QStringLiteral("Screen_Pending")));
    screen->setAutoFillBackground(true);
    QPalette palette = screen->palette();
    palette.setColor(QPalette::Window, Qt::white);
    screen->setPalette(palette);
    auto *layout = new QVBoxLayout(screen);
    auto *text = new design::StyledText(
        Localization::localized(QStringLiteral("Screen_Pending")), theme::Font::regular14(), theme::Color::gray60());
    layout->addWidget(text, 0, Qt::AlignCenter);
    return screen;
}

/// Names a screen after its kind, whichever widget implements it.
QWidget *named(QWidget *screen, const char *name)
{
    screen->setObjectName(QString::fromLatin1(name));
    return screen;
}

} // namespace

QWidget *loginView(QWidget *parent)
{
    return pendingScreen(QStringLiteral("LoginView"), parent);
}

QWidget *vpnListView(QWidget *parent)
{
    return pendingScreen(QStringLiteral("VPNListView"), parent);
}

QWidget *vpnDetailView(const QString &subID, QWidget *parent)
{
    Q_UNUSED(subID);
    return pendingScreen(QStringLiteral("VPNDetailView"), parent);
}

QWidget *noticeListView(QWidget *parent)
{
    return pendingScreen(QStringLiteral("NoticeListView"), parent);
}

QWidget *noticeDetailView(qint64 no, QWidget *parent)
{
    Q_UNUSED(no);
    return pendingScreen(QStringLiteral("NoticeDetailView"), parent);
}

QWidget *settingView(QWidget *parent)
{
    return pendingScreen(QStringLiteral("SettingView"), parent);
}

QWidget *popupView(AppState &appState, QWidget *parent)
{
    return new PopupView(appState, parent, 300, { 40, 40 }, 10);
}

void registerNavigationDestinations(QWidget *view)
{
    design::NavigationDestinations *destinations = design::NavigationDestinations::of(view);
    destinations->add(QMetaType::fromType<Navigation>(), [](const QVariant &value) -> QWidget * {
        if (value.metaType() != QMetaType::fromType<Navigation>())
            return nullptr;
        const Navigation &destination = *static_cast<const Navigation *>(value.constData());
        if (const auto *detail = destination.as<Navigation::ServiceDetail>())
            return vpnDetailView(detail->subID);
        if (const auto *notice = destination.as<Navigation::NoticeDetail>())
            return noticeDetailView(notice->no);
        if (destination.as<Navigation::ServiceList>())
            return vpnListView();
        if (destination.as<Navigation::NoticeList>())
            return noticeListView();
        return settingView();
    });
}

} // namespace kx::ScreenFactory
