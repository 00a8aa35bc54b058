/*
 * Builds the login form as Qt widgets and keeps it a mirror of LoginViewModel. User events reach
 * the model as actions or setters, and every `changed` signal re-runs render, which copies the
 * model's texts, looks, boxes and error line back into the widgets. Keyboard focus and the model's
 * focused field are matched in both directions through calls deferred to the next event-loop
 * round, with m_keyboardFocus stopping each side from echoing the other. The error line sits
 * outside every layout and is placed by hand under the links row whenever the row, the card or the
 * view moves or resizes. LoginView puts the content on the backdrop, takes over the model and
 * sends `appear` on its first show only.
 */
#include "screens/login/LoginView.h"

#include "app/bundle/AppConstants.h"
#include "design/button/DesignButton.h"
#include "design/divider/VerticalDivider.h"
#include "design/input/TextFields.h"
#include "design/label/FillBoxLabel.h"
#include "design/label/OutlineBoxLabel.h"
#include "design/localization/Localization.h"
#include "design/text/StyledText.h"
#include "design/toggle/SquareCheckbox.h"
#include "screens/common/RootBackground.h"
#include "screens/login/AccountButtons.h"
#include "screens/login/LoginViewModel.h"
#include "theme/asset/AssetImageView.h"
#include "theme/asset/KELDRIXAsset.h"
#include "theme/preset/InputPresets.h"
#include "theme/preset/LabelPresets.h"
#include "theme/token/Theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace kx {

namespace {

using account::look;
using account::statusButton;
using design::DesignButton;
using design::StatusButtonStyle;

// At rest grey, under the keyboard a darker grey, in error the primary colour.
design::DescriptionTextFieldData fieldLook(LoginField field, TextFieldStatus status)
{
    using Preset = theme::DescriptionTextFieldPreset;
    // Picks a preset from the field and its status. `enable` breaks out of the switch, so it
    // shares the gray85 fallback below. Example: (password, error) gives passwordPrimary, and (id,
    // focus) gives idGray75.
    const bool id = field == LoginField::id;
    switch (status) {
    case TextFieldStatus::focus:
        return id ? Preset::idGray75() : Preset::passwordGray75();
    case TextFieldStatus::error:
        return id ? Preset::idPrimary() : Preset::passwordPrimary();
    case TextFieldStatus::enable:
        break;
    }
    return id ? Preset::idGray85() : Preset::passwordGray85();
}

// A ticked box takes the primary colour; the model only says whether it is ticked.
design::SquareCheckboxData saveIDLook(bool checked)
{
    // The model holds only a bool, so this function and the next are the whole mapping from the
    // box state to its look.
    return checked ? theme::SquareCheckboxPreset::saveIDPrimary() : theme::SquareCheckboxPreset::saveIDGray80();
}

design::SquareCheckboxData autoLoginLook(bool checked)
{
    return checked ? theme::SquareCheckboxPreset::autoLoginPrimary() : theme::SquareCheckboxPreset::autoLoginGray80();
}

} // namespace

// Widgets are built top to bottom, the signals are wired after them, and render runs once at the
// end so the form shows the model's current state even if `changed` never fires again.
LoginContentView::LoginContentView(LoginViewModel &viewModel, QWidget *parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
{
    using namespace theme;
    auto *page = new QVBoxLayout(this);
    // Side margins of 20, a top margin of `top` (62), and stretch 1 on the card so it takes all
    // the height left over by the version line and the bottom spacing.
    page->setContentsMargins(20, int(top), 20, 0);
    page->setSpacing(40);

    m_card = new QWidget(this);
    m_card->setObjectName(QStringLiteral("loginCard"));
    page->addWidget(m_card, 1);
    auto *card = new QVBoxLayout(m_card);
    card->setContentsMargins(30, int(vertical), 30, int(vertical));
    card->setSpacing(40);
    card->setAlignment(Qt::AlignTop);

    m_logo = AssetImageView::decorative(KELDRIXAsset::appFullLogo, m_card);
    m_logo->setFixedSize(int(logoWidth), int(logoSize));
    card->addWidget(m_logo, 0, Qt::AlignHCenter);

    auto *form = new QVBoxLayout;
    form->setSpacing(int(spacing));
    card->addLayout(form);
    // Both fields start from the model's text, message and look; render sets the same values again
    // on every change.
    m_idField = new design::DescriptionTextField(
        viewModel.idText(), viewModel.idMessage(), fieldLook(LoginField::id, viewModel.idStatus()), m_card);
    m_idField->entry()->setAccessibleName(design::Localization::localized(QStringLiteral("ID")));
    m_passwordField = new design::DescriptionSecureField(viewModel.passwordText(), viewModel.passwordMessage(),
        fieldLook(LoginField::password, viewModel.passwordStatus()), viewModel.isShowPassword(), m_card);
    m_passwordField->entry()->setAccessibleName(design::Localization::localized(QStringLiteral("Password")));
    // Each field gets its icon as a child laid over its box at a fixed offset. The icon ignores
    // the mouse so clicks reach the entry, and the filter on each entry is what turns its focus
    // events into keyboardFocusChanged.
    for (auto [field, icon] :
        { std::pair<design::TextFieldBase *, const KELDRIXImages *> { m_idField, &KELDRIXAsset::person },
            { m_passwordField, &KELDRIXAsset::lock } }) {
        form->addWidget(field);
        QWidget *mark = AssetImageView::decorative(*icon, field);
        mark->setAttribute(Qt::WA_TransparentForMouseEvents);
        mark->resize(mark->sizeHint());
        mark->move(16, 12); // 11.5 from the top of the box, on whole pixels
        field->entry()->installEventFilter(this);
    }

    // The label shown at first is loginLight, while both looks handed to the style draw loginBase.
    m_loginButton = statusButton(new design::OutlineBoxLabel(OutlineBoxLabelPreset::loginLight()),
        StatusButtonStyle(look<design::OutlineBoxLabel>(OutlineBoxLabelPreset::loginBase()),
            look<design::OutlineBoxLabel>(OutlineBoxLabelPreset::loginBase())),
        m_card);
    form->addWidget(m_loginButton);

    auto *checks = new QHBoxLayout;
    checks->setSpacing(int(checkSpacing));
    checks->setContentsMargins(0, 8, 0, 0);
    // Each box is only the drawing inside a checkable DesignButton that takes the clicks. render
    // sets both the box's look and the button's checked state from the model, so a click only
    // reaches the screen through the model's toggle.
    m_saveIDBox = new design::SquareCheckbox(saveIDLook(viewModel.isCheckSaveID()));
    m_autoLoginBox = new design::SquareCheckbox(autoLoginLook(viewModel.isCheckAutoLogin()));
    const design::BasicButtonStyle pressed { buttonSpring().animation() };
    m_saveIDButton = new DesignButton(m_saveIDBox, m_card);
    m_autoLoginButton = new DesignButton(m_autoLoginBox, m_card);
    for (DesignButton *box : { m_saveIDButton, m_autoLoginButton }) {
        box->setStyle(pressed);
        box->setCheckable(true);
        // Fixed to its size hint so the stretch added after the loop pushes both boxes to the left
        // instead of widening them.
        box->setFixedSize(box->sizeHint());
        checks->addWidget(box);
    }
    m_saveIDButton->setAccessibleName(design::Localization::localized(QStringLiteral("Save_ID")));
    m_autoLoginButton->setAccessibleName(design::Localization::localized(QStringLiteral("Auto_Login")));
    checks->addStretch(1);
    form->addLayout(checks);

    // The links row is fixed to its size hint further down and centred in the card; its bottom
    // edge is the anchor of the error line.
    m_links = new QWidget(m_card);
    auto *links = new QHBoxLayout(m_links);
    links->setContentsMargins(0, 0, 0, 0);
    links->setSpacing(8);
    const auto linkAnimation = design::Animation::linear(0.1);
    m_findUserButton = statusButton(new design::FillBoxLabel(FillBoxLabelPreset::findIDPWLinkGray75()),
        StatusButtonStyle(look<design::FillBoxLabel>(FillBoxLabelPreset::findIDPWLinkGray60()),
            look<design::FillBoxLabel>(FillBoxLabelPreset::findIDPWLinkGray60()), linkAnimation),
        m_links);
    m_signUpButton = statusButton(new design::FillBoxLabel(FillBoxLabelPreset::signUpLinkPrimary()),
        StatusButtonStyle(look<design::FillBoxLabel>(FillBoxLabelPreset::signUpLinkPrimary()),
            look<design::FillBoxLabel>(FillBoxLabelPreset::signUpLinkDark()), linkAnimation),
        m_links);
    auto *divider = new design::VerticalDivider(Color::gray80(), 1, m_links);
    divider->setFixedHeight(10);
    links->addWidget(m_findUserButton);
    links->addWidget(divider, 0, Qt::AlignVCenter);
    links->addWidget(m_signUpButton);
    m_links->setFixedSize(m_links->sizeHint());
    card->addWidget(m_links, 0, Qt::AlignHCenter);
    // Move and Resize of the links row or the card shift the row's bottom edge, so eventFilter
    // re-places the error line when either arrives.
    m_links->installEventFilter(this);
    m_card->installEventFilter(this);

    m_version = new design::StyledText(AppConstants::versionText(), Font::medium14(), Color::gray80(), this);
    page->addWidget(m_version, 0, Qt::AlignHCenter);
    page->addSpacing(int(bottom));

    // A child of this view but in no layout: placeErrorLine sets its geometry, and it lets mouse
    // clicks through to whatever lies under it.
    m_error = new design::StyledText(QString(), Font::medium14(), Color::error(), this);
    m_error->setTextAlignment(Qt::AlignHCenter);
    m_error->setWordWrap(true);
    m_error->setAttribute(Qt::WA_TransparentForMouseEvents);

    // Edits go to setText, which may cut the text to 20 characters; the next render writes the cut
    // text back into the field.
    connect(m_idField, &design::TextFieldBase::textChanged, this,
        [this](const QString &text) { m_viewModel.setText(LoginField::id, text); });
    connect(m_passwordField, &design::TextFieldBase::textChanged, this,
        [this](const QString &text) { m_viewModel.setText(LoginField::password, text); });
    // Return in the ID field moves the model's focus to the password field; Return in the password
    // field starts a login.
    connect(m_idField->entry(), &QLineEdit::returnPressed, this,
        [this] { m_viewModel.perform(LoginViewModel::Action::enter(LoginField::id)); });
    connect(m_passwordField->entry(), &QLineEdit::returnPressed, this,
        [this] { m_viewModel.perform(LoginViewModel::Action::enter(LoginField::password)); });
    connect(m_passwordField, &design::DescriptionSecureField::isShowPasswordChanged, this,
        [this](bool shown) { m_viewModel.setIsShowPassword(shown); });
    connect(m_loginButton, &QAbstractButton::clicked, this,
        [this] { m_viewModel.perform(LoginViewModel::Action::login()); });
    connect(m_saveIDButton, &QAbstractButton::clicked, this,
        [this] { m_viewModel.perform(LoginViewModel::Action::toggle(LoginViewModel::Checkbox::saveID)); });
    connect(m_autoLoginButton, &QAbstractButton::clicked, this,
        [this] { m_viewModel.perform(LoginViewModel::Action::toggle(LoginViewModel::Checkbox::autologin)); });
    connect(m_findUserButton, &QAbstractButton::clicked, this,
        [this] { m_viewModel.perform(LoginViewModel::Action::findUser()); });
    connect(m_signUpButton, &QAbstractButton::clicked, this,
        [this] { m_viewModel.perform(LoginViewModel::Action::signup()); });
    connect(&m_viewModel, &LoginViewModel::changed, this, &LoginContentView::render);
    render();
}

// The model has one signal for all of its state, so each call rewrites every widget, whatever
// changed.
void LoginContentView::render()
{
    m_idField->setText(m_viewModel.idText());
    m_idField->setDescription(m_viewModel.idMessage());
    m_passwordField->setText(m_viewModel.passwordText());
    m_passwordField->setDescription(m_viewModel.passwordMessage());
    m_idField->setData(fieldLook(LoginField::id, m_viewModel.idStatus()));
    m_passwordField->setData(fieldLook(LoginField::password, m_viewModel.passwordStatus()));
    m_passwordField->setIsShowPassword(m_viewModel.isShowPassword());
    m_saveIDBox->setData(saveIDLook(m_viewModel.isCheckSaveID()));
    m_autoLoginBox->setData(autoLoginLook(m_viewModel.isCheckAutoLogin()));
    m_saveIDButton->setChecked(m_viewModel.isCheckSaveID());
    m_autoLoginButton->setChecked(m_viewModel.isCheckAutoLogin());
    m_error->setText(m_viewModel.description());
    // Hidden when the model has no message, so no empty line covers the space under the links.
    m_error->setVisible(!m_viewModel.description().isEmpty());
    // The model's focus is taken into the keyboard focus at the next round, as any view update.
    if (m_viewModel.focusedField() != m_keyboardFocus)
        QTimer::singleShot(0, this, &LoginContentView::modelFocusChanged);
}

// Only the two entries count; focus on any other widget, or on none, reads as nullopt.
std::optional<LoginField> LoginContentView::keyboardFocus() const
{
    if (m_idField->entry()->hasFocus())
        return LoginField::id;
    if (m_passwordField->entry()->hasFocus())
        return LoginField::password;
    return std::nullopt;
}

// Runs one round after a focus event so Qt's focus has settled. A move made by setKeyboardFocus is
// skipped because that call already stored the target in m_keyboardFocus. Example: the model has
// id and the user clicks the password entry, so now is password, the model takes it, and focus()
// gives the ID field its at-rest look.
void LoginContentView::keyboardFocusChanged()
{
    const auto now = keyboardFocus();
    if (now == m_keyboardFocus || m_syncing)
        return;
    m_keyboardFocus = now;
    if (now != m_viewModel.focusedField()) {
        m_viewModel.setFocusedField(now);
        m_viewModel.focus(now);
    }
}

// Deferred from render; it checks again because the keyboard focus may have reached the model's
// field in the meantime. It moves Qt's focus and then lets focus() set the fields' looks to match.
void LoginContentView::modelFocusChanged()
{
    const auto wanted = m_viewModel.focusedField();
    if (wanted == m_keyboardFocus)
        return;
    setKeyboardFocus(wanted);
    m_viewModel.focus(wanted);
}

// Records the target before moving focus, so the deferred keyboardFocusChanged caused by the
// resulting FocusIn or FocusOut finds no change. With no field it clears the focus of the child
// that last held it.
void LoginContentView::setKeyboardFocus(std::optional<LoginField> field)
{
    m_syncing = true;
    m_keyboardFocus = field;
    if (!field) {
        if (QWidget *focused = focusWidget())
            focused->clearFocus();
    } else {
        (*field == LoginField::id ? m_idField : static_cast<design::TextFieldBase *>(m_passwordField))
            ->entry()
            ->setFocus(Qt::OtherFocusReason);
    }
    m_syncing = false;
}

// Focus events on any filtered object schedule keyboardFocusChanged; every event is still passed
// on unchanged.
bool LoginContentView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
        QTimer::singleShot(0, this, &LoginContentView::keyboardFocusChanged);
    if ((watched == m_links || watched == m_card) && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        placeErrorLine();
    return QWidget::eventFilter(watched, event);
}

// Press events that no child control took end here: clear drops the focus, sets both fields to
// their at-rest look and empties the error line.
void LoginContentView::mousePressEvent(QMouseEvent *event)
{
    // The backdrop and the card's free area: clicks no control took.
    m_viewModel.perform(LoginViewModel::Action::clear());
    event->accept();
}

void LoginContentView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A width change alters both the error line's width and the height its wrapped text needs.
    placeErrorLine();
}

void LoginContentView::placeErrorLine()
{
    m_errorMessageY = m_links->mapTo(this, QPoint(0, m_links->height())).y();
    const int y = int(m_errorMessageY + errorSpacing);
    m_error->setGeometry(int(horizontal), y, width() - 2 * int(horizontal), m_error->heightForWidth(width() - 60));
    m_error->raise();
}

// Four rings from 4 px outside the card inwards, each drawn over the ones before, so the alpha
// adds up towards the card's edge. Example: dim10 with alpha a gives a strength of 0.8a; the outer
// ring gets 0.08a and the inner one 0.32a. The white fill then covers the card's own area.
void LoginContentView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The card's soft shadow (dim 10 at 0.8, radius 4, no offset), then the card itself.
    const QRectF card = m_card->geometry();
    QColor shadow = theme::Color::dim10();
    const double strength = shadow.alphaF() * 0.8;
    for (int i = 4; i >= 1; --i) {
        shadow.setAlphaF(strength * (5 - i) / 10.0);
        painter.setPen(Qt::NoPen);
        painter.setBrush(shadow);
        painter.drawRoundedRect(card.adjusted(-i, -i, i, i), i, i);
    }
    painter.fillRect(card, Qt::white);
}

LoginView::LoginView(LoginViewModel *viewModel, QWidget *parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
{
    // The model becomes a child of the screen and is deleted with it.
    m_viewModel->setParent(this);
    m_content = new LoginContentView(*m_viewModel);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(rootBackground(m_content));
}

// The first show sends `appear`, which resets the focus and both fields' looks; later shows after
// a hide send nothing.
void LoginView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_appeared)
        return;
    m_appeared = true;
    m_viewModel->perform(LoginViewModel::Action::appear());
}

} // namespace kx
