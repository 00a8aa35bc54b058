#pragma once

#include "screens/common/AccountEnums.h"

#include <QPointer>
#include <QWidget>
#include <optional>

class QLabel;

namespace kx {

namespace design {
class DescriptionSecureField;
class DescriptionTextField;
class DesignButton;
class SquareCheckbox;
class StyledText;
} // namespace design

class LoginViewModel;

/// The login form over the backdrop: logo, ID and password fields, the Login button, the
/// save-ID and auto-login boxes, the find-ID and sign-up links, the version line and the
/// error line 40 points under the links. Shows its view model and forwards the user's
/// events; the keyboard focus and the model's focused field are kept in step.
class LoginContentView : public QWidget {
    Q_OBJECT
public:
    static constexpr double spacing = 12;
    static constexpr double horizontal = 30;
    static constexpr double vertical = 50;
    static constexpr double top = 62;
    static constexpr double bottom = 30;
    static constexpr double logoSize = 20;
    static constexpr double logoWidth = 166;
    static constexpr double checkSpacing = 16;
    static constexpr double errorSpacing = 40;

    explicit LoginContentView(LoginViewModel &viewModel, QWidget *parent = nullptr);

    QWidget *card() const { return m_card; }
    QWidget *logo() const { return m_logo; }
    design::DescriptionTextField *idField() const { return m_idField; }
    design::DescriptionSecureField *passwordField() const { return m_passwordField; }
    design::DesignButton *loginButton() const { return m_loginButton; }
    design::DesignButton *saveIDButton() const { return m_saveIDButton; }
    design::DesignButton *autoLoginButton() const { return m_autoLoginButton; }
    design::SquareCheckbox *saveIDBox() const { return m_saveIDBox; }
    design::SquareCheckbox *autoLoginBox() const { return m_autoLoginBox; }
    design::DesignButton *findUserButton() const { return m_findUserButton; }
    design::DesignButton *signUpButton() const { return m_signUpButton; }
    QWidget *linksRow() const { return m_links; }
    design::StyledText *versionText() const { return m_version; }
    design::StyledText *errorLine() const { return m_error; }
    /// The bottom edge of the links row in this view's coordinates.
    double errorMessageY() const { return m_errorMessageY; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void render();
    void placeErrorLine();
    std::optional<LoginField> keyboardFocus() const;
    void keyboardFocusChanged();
    void modelFocusChanged();
    void setKeyboardFocus(std::optional<LoginField> field);

    LoginViewModel &m_viewModel;
    QWidget *m_card;
    QWidget *m_logo;
    design::DescriptionTextField *m_idField;
    design::DescriptionSecureField *m_passwordField;
    design::DesignButton *m_loginButton;
    design::SquareCheckbox *m_saveIDBox;
    design::SquareCheckbox *m_autoLoginBox;
    design::DesignButton *m_saveIDButton;
    design::DesignButton *m_autoLoginButton;
    design::DesignButton *m_findUserButton;
    design::DesignButton *m_signUpButton;
    QWidget *m_links;
    design::StyledText *m_version;
    design::StyledText *m_error;
    double m_errorMessageY = 0;
    /// The keyboard focus as last seen, to tell its changes from the model's.
    std::optional<LoginField> m_keyboardFocus;
    bool m_syncing = false;
};

/// The login screen: owns its view model (a new one over the application's shared objects
/// unless one is given) and shows the form over the backdrop.
class LoginView : public QWidget {
    Q_OBJECT
public:
    /// Takes `viewModel` over (it becomes a child of the screen).
    explicit LoginView(LoginViewModel *viewModel, QWidget *parent = nullptr);

    LoginViewModel &viewModel() const { return *m_viewModel; }
    LoginContentView *content() const { return m_content; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    LoginViewModel *m_viewModel;
    LoginContentView *m_content;
    bool m_appeared = false;
};

} // namespace kx
