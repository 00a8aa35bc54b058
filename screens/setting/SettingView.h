#pragma once

#include "design/dropdown/BoxDropdownList.h"

#include <QPointer>
#include <QWidget>
#include <optional>

namespace kx {

namespace design {
class BoxDropdown;
class DesignButton;
class OutlineCircleToggle;
class StyledText;
} // namespace design

class NavigationTitleView;
class SettingViewModel;

/// The settings card: the user with the Logout button, the auto-login and start-at-login
/// switches, the connect and disconnect shortcut drop-downs, VPN reset and Save.
class SettingContentView : public QWidget {
    Q_OBJECT
public:
    static constexpr double spacing = 4;
    static constexpr double horizontal = 20;
    static constexpr double vertical = 30;
    static constexpr double rowHeight = 56;
    static constexpr double dropSpacing = 8;
    static constexpr double dropdownWidth = 120;

    explicit SettingContentView(SettingViewModel &viewModel, QWidget *parent = nullptr);

    design::StyledText *username() const { return m_username; }
    design::DesignButton *logoutButton() const { return m_logout; }
    design::OutlineCircleToggle *autoLoginSwitch() const { return m_autoLogin; }
    design::OutlineCircleToggle *startupSwitch() const { return m_startup; }
    design::DesignButton *connectDropdown() const { return m_connect; }
    design::DesignButton *disconnectDropdown() const { return m_disconnect; }
    design::DesignButton *resetButton() const { return m_reset; }
    design::DesignButton *saveButton() const { return m_save; }
    /// The rows in order: account, auto login, start at login, connect, disconnect.
    QList<QWidget *> rows() const { return m_rows; }

signals:
    /// A shortcut drop-down moved or changed size: its open list follows it.
    void dropdownMoved();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    struct Dropdown {
        design::BoxDropdown *closed;
        design::BoxDropdown *open;
    };
    void render();
    design::DesignButton *makeDropdown(Dropdown &parts, const QString &name);
    QWidget *row(QWidget *parent);

    SettingViewModel &m_viewModel;
    design::StyledText *m_username;
    design::DesignButton *m_logout;
    design::OutlineCircleToggle *m_autoLogin;
    design::OutlineCircleToggle *m_startup;
    design::DesignButton *m_connect;
    design::DesignButton *m_disconnect;
    Dropdown m_connectParts {};
    Dropdown m_disconnectParts {};
    design::DesignButton *m_reset;
    design::DesignButton *m_save;
    QList<QWidget *> m_rows;
};

/// The settings screen: the title bar over the card, and the open shortcut list floating
/// 4 points under its box. Owns its view model (a new one over the application's shared
/// objects unless one is given).
class SettingView : public QWidget {
    Q_OBJECT
public:
    static constexpr double spacing = 10;
    static constexpr double top = 62;
    static constexpr double horizontal = 30;
    static constexpr double bottom = 30;
    static constexpr double dropdownWidth = 120;
    static constexpr double dropdownHeight = 156;
    static constexpr double dropdownSpacing = 4;

    /// Takes `viewModel` over (it becomes a child of the screen).
    explicit SettingView(SettingViewModel *viewModel, QWidget *parent = nullptr);

    SettingViewModel &viewModel() const { return *m_viewModel; }
    NavigationTitleView *titleBar() const { return m_title; }
    SettingContentView *content() const { return m_content; }
    /// The open lists, or null.
    design::BoxDropdownList *connectList() const { return m_connectList; }
    design::BoxDropdownList *disconnectList() const { return m_disconnectList; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void render();
    void showList(QPointer<design::BoxDropdownList> &list, bool open, bool connect);

    SettingViewModel *m_viewModel;
    NavigationTitleView *m_title;
    SettingContentView *m_content;
    QPointer<design::BoxDropdownList> m_connectList;
    QPointer<design::BoxDropdownList> m_disconnectList;
    std::optional<int> m_shownConnect;
    std::optional<int> m_shownDisconnect;
};

} // namespace kx
