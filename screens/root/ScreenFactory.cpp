#include "screens/root/ScreenFactory.h"

#include "app/state/AppState.h"
#include "app/state/Navigation.h"
#include "design/layout/NavigationDestinations.h"
#include "design/localization/Localization.h"
#include "design/text/StyledText.h"
#include "theme/token/Theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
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

/// The text key of a popup's message in the stand-in popup layer.
QString messageKey(PopupType::Kind kind)
{
    switch (kind) {
    case PopupType::Kind::connect:
        return QStringLiteral("Popup_Connect");
    case PopupType::Kind::disconnect:
        return QStringLiteral("Popup_Disconnect");
    case PopupType::Kind::update:
        return QStringLiteral("Popup_Update");
    case PopupType::Kind::failConnect:
        return QStringLiteral("Popup_Fail_Connect");
    case PopupType::Kind::networkError:
        return QStringLiteral("Popup_Network_Error");
    case PopupType::Kind::logout:
        return QStringLiteral("Popup_Logout");
    default:
        return QStringLiteral("LOADING");
    }
}

/// Stands in for the popup layer: a dimmed window with a white card holding the
/// popup's message and its buttons. A button closes the popup first, then answers.
class PendingPopupView : public QWidget {
public:
    PendingPopupView(AppState &appState, QWidget *parent)
        : QWidget(parent)
        , m_appState(&appState)
    {
        setObjectName(QStringLiteral("PopupView"));
        auto *outer = new QVBoxLayout(this);
        m_card = new QWidget(this);
        m_card->setAutoFillBackground(true);
        QPalette palette = m_card->palette();
        palette.setColor(QPalette::Window, Qt::white);
        m_card->setPalette(palette);
        m_card->setFixedWidth(300);
        outer->addWidget(m_card, 0, Qt::AlignCenter);
        new QVBoxLayout(m_card);
        QObject::connect(&appState, &AppState::rootPopupChanged, this, [this] { rebuild(); });
        rebuild();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), theme::Color::dim20());
    }

private:
    void rebuild()
    {
        if (!m_appState)
            return;
        const PopupType popup = m_appState->rootPopup();
        QLayout *layout = m_card->layout();
        while (QLayoutItem *item = layout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        auto *message = new design::StyledText(
            Localization::localized(messageKey(popup.kind())), theme::Font::regular14(), theme::Color::gray80());
        message->setWordWrap(true);
        layout->addWidget(message);
        const PopupButtonStyle style = popup.buttonStyle();
        auto *buttons = new QHBoxLayout;
        const auto addButton = [&](const QString &key, std::function<void()> run) {
            auto *button = new QPushButton(Localization::localized(key), m_card);
            button->setAccessibleName(Localization::localized(key));
            QPointer<AppState> state(m_appState);
            QObject::connect(button, &QPushButton::clicked, m_card, [state, run] {
                if (state)
                    state->setIsRootPopup(false);
                if (run)
                    run();
            });
            buttons->addWidget(button);
        };
        switch (style.kind) {
        case PopupButtonStyle::Kind::one:
            addButton(style.text, style.callback);
            break;
        case PopupButtonStyle::Kind::two: {
            const auto answer = style.answer;
            addButton(style.left, [answer] {
                if (answer)
                    answer(false);
            });
            addButton(style.right, [answer] {
                if (answer)
                    answer(true);
            });
            break;
        }
        case PopupButtonStyle::Kind::none:
            break;
        }
        static_cast<QVBoxLayout *>(layout)->addLayout(buttons);
    }

    QPointer<AppState> m_appState;
    QWidget *m_card = nullptr;
};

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
    return new PendingPopupView(appState, parent);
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
