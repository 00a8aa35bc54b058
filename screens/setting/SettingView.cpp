/*
 * Builds the settings card and the screen around it. SettingContentView lays out its rows in the
 * order row() appends them. It renders the switches and the two shortcut boxes from
 * SettingViewModel each time the model emits changed. SettingView floats one BoxDropdownList under
 * each open shortcut box. It places the list from the box's geometry, and does so again whenever
 * the model changes or a box or its row moves or resizes. A press that no control takes closes
 * both lists.
 */
#include "screens/setting/SettingView.h"

#include "app/state/AppState.h"
#include "design/button/DesignButton.h"
#include "design/dropdown/BoxDropdown.h"
#include "design/dropdown/BoxDropdownList.h"
#include "design/label/IconLabel.h"
#include "design/label/OutlineBoxLabel.h"
#include "design/localization/Localization.h"
#include "design/text/StyledText.h"
#include "design/toggle/OutlineCircleToggle.h"
#include "screens/common/RootBackground.h"
#include "screens/common/TitleViews.h"
#include "screens/login/AccountButtons.h"
#include "screens/setting/SettingViewModel.h"
#include "theme/preset/InputPresets.h"
#include "theme/preset/LabelPresets.h"
#include "theme/token/Theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace kx {

namespace {

using account::look;
using account::statusButton;
using design::DesignButton;
using design::StatusButtonStyle;

// Wraps the byte key as UTF-8 text before the Localization lookup.
QString localized(const char *key)
{
    return design::Localization::localized(QString::fromUtf8(key));
}

// Every switch uses this animation, including the ones render() builds again, so a replaced switch
// animates like the first one.
design::Animation switchAnimation()
{
    return { QEasingCurve::OutQuad, 0.24, 1 };
}

/// A white card: its rows and buttons on white, a one-point gray 90 outline around it.
class SettingStage : public QWidget {
public:
    using QWidget::QWidget;
    // Called on every press that reaches the stage itself, meaning a press no child control took.
    std::function<void()> onPress;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        if (onPress)
            onPress();
        // The press is accepted, so Qt does not pass it on to the parent widgets.
        event->accept();
    }
};

} // namespace

SettingContentView::SettingContentView(SettingViewModel &viewModel, QWidget *parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
{
    using namespace theme;
    // The column must exist before the first row() call, because row() casts this widget's layout
    // to a QVBoxLayout and appends to it.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(30, int(vertical), 30, int(vertical));
    column->setSpacing(int(spacing));
    column->setAlignment(Qt::AlignTop);

    QWidget *account = row(this);
    m_username = new design::StyledText(viewModel.appState().username(), Font::bold14(), Color::gray60(), account);
    account->layout()->addWidget(m_username);
    account->layout()->addWidget(new design::StyledText(localized("님"), Font::regular14(), Color::gray60(), account));
    // The stretch pushes the Logout button to the right edge of the row.
    static_cast<QHBoxLayout *>(account->layout())->addStretch(1);
    m_logout = statusButton(new design::IconLabel(IconLabelPreset::logout()),
        StatusButtonStyle(look<design::IconLabel>(IconLabelPreset::logoutHover()),
            look<design::IconLabel>(IconLabelPreset::logoutHover()), design::Animation::linear(0.1)),
        account);
    m_logout->setAccessibleName(localized("Logout"));
    account->layout()->addWidget(m_logout);
    connect(
        m_logout, &QAbstractButton::clicked, this, [this] { m_viewModel.perform(SettingViewModel::Action::logout()); });
    // Keeps the name label in step with the state after a new login or a username update.
    connect(&viewModel.appState(), &AppState::usernameChanged, this,
        [this] { m_username->setText(m_viewModel.appState().username()); });

    // Builds one label-and-switch row and returns the switch. The model flips its own flag on each
    // change, then emits changed; render() then compares the switch with that flag.
    const auto switchRow = [this](const char *key, bool isOn, SettingCheckboxType type) {
        QWidget *line = row(this);
        line->layout()->addWidget(new design::StyledText(localized(key), Font::regular14(), Color::gray60(), line));
        static_cast<QHBoxLayout *>(line->layout())->addStretch(1);
        auto *toggle
            = new design::OutlineCircleToggle(isOn, OutlineCircleTogglePreset::toggle(isOn), switchAnimation(), line);
        toggle->setAccessibleName(localized(key));
        line->layout()->addWidget(toggle);
        // The switch takes the click itself and the model follows: one flip per click.
        connect(toggle, &design::OutlineCircleToggle::isOnChanged, this,
            [this, type] { m_viewModel.perform(SettingViewModel::Action::toggle(type)); });
        return toggle;
    };
    // The model may still be loading here. When the load ends, changed makes render() rebuild any
    // switch whose value differs.
    m_autoLogin = switchRow("Auto_Login", viewModel.isAutoLogin(), SettingCheckboxType::autoLogin);
    m_startup = switchRow("Startup_Auto_Run", viewModel.isCheckStartup(), SettingCheckboxType::startup);

    // The label takes the spare width, which keeps the prefix and the drop-down at the right. The
    // event filter on the row and on the button reports their moves and resizes, so an open list
    // can follow its box.
    const auto shortcutRow = [this](const char *key, Dropdown &parts) {
        QWidget *line = row(this);
        auto *layout = static_cast<QHBoxLayout *>(line->layout());
        layout->setSpacing(int(dropSpacing));
        layout->addWidget(new design::StyledText(localized(key), Font::regular14(), Color::gray60(), line), 1);
        layout->addWidget(new design::StyledText(localized("option +"), Font::regular14(), Color::gray75(), line));
        DesignButton *button = makeDropdown(parts, localized(key));
        layout->addWidget(button);
        line->installEventFilter(this);
        button->installEventFilter(this);
        return button;
    };
    m_connect = shortcutRow("Shortcut_Connect", m_connectParts);
    m_disconnect = shortcutRow("Shortcut_Disconnect", m_disconnectParts);
    // Each click toggles its own list and closes the other one, so these clicks never leave both
    // lists open.
    connect(m_connect, &QAbstractButton::clicked, this, [this] {
        m_viewModel.setIsShowConnectList(!m_viewModel.isShowConnectList());
        m_viewModel.setIsShowDisconnectList(false);
    });
    connect(m_disconnect, &QAbstractButton::clicked, this, [this] {
        m_viewModel.setIsShowConnectList(false);
        m_viewModel.setIsShowDisconnectList(!m_viewModel.isShowDisconnectList());
    });

    // Reset and Save go straight into the column, so they are not listed in m_rows.
    m_reset = statusButton(new design::OutlineBoxLabel(OutlineBoxLabelPreset::vpnResetA()),
        StatusButtonStyle(look<design::OutlineBoxLabel>(OutlineBoxLabelPreset::vpnResetB()),
            look<design::OutlineBoxLabel>(OutlineBoxLabelPreset::vpnResetB()), design::Animation::linear(0.1)),
        this);
    column->addWidget(m_reset);
    column->addSpacing(8);
    m_save = statusButton(new design::OutlineBoxLabel(OutlineBoxLabelPreset::plainLight()),
        StatusButtonStyle(look<design::OutlineBoxLabel>(OutlineBoxLabelPreset::plainBase()),
            look<design::OutlineBoxLabel>(OutlineBoxLabelPreset::plainBase())),
        this);
    column->addWidget(m_save);
    connect(
        m_reset, &QAbstractButton::clicked, this, [this] { m_viewModel.perform(SettingViewModel::Action::reset()); });
    connect(m_save, &QAbstractButton::clicked, this, [this] { m_viewModel.perform(SettingViewModel::Action::save()); });

    connect(&viewModel, &SettingViewModel::changed, this, &SettingContentView::render);
    // The first render shows the model's values right away instead of waiting for the first
    // change.
    render();
}

// Each row has a fixed height and a gray 95 background, with the horizontal inset on both sides.
// It is appended to this widget's column and to m_rows, so call order sets the row order.
QWidget *SettingContentView::row(QWidget *parent)
{
    auto *line = new QWidget(parent);
    line->setFixedHeight(int(rowHeight));
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, theme::Color::gray95());
    line->setPalette(palette);
    auto *layout = new QHBoxLayout(line);
    layout->setContentsMargins(int(horizontal), 0, int(horizontal), 0);
    layout->setSpacing(0);
    static_cast<QVBoxLayout *>(this->layout())->addWidget(line);
    m_rows << line;
    return line;
}

// The button's face is a stack of two boxes with the same text: a gray 85 box for the closed state
// and a gray 80 box for the open state. Both start with entry 0, the text for no key, until
// render() sets the real choice.
design::DesignButton *SettingContentView::makeDropdown(Dropdown &parts, const QString &name)
{
    auto *label = new QWidget;
    auto *stack = new QStackedLayout(label);
    stack->setContentsMargins(0, 0, 0, 0);
    parts.closed
        = new design::BoxDropdown(m_viewModel.keyText(std::nullopt), theme::BoxDropDownPreset::dropdownGray85());
    parts.open = new design::BoxDropdown(m_viewModel.keyText(std::nullopt), theme::BoxDropDownPreset::dropdownGray80());
    stack->addWidget(parts.closed);
    stack->addWidget(parts.open);
    auto *button = new DesignButton(label, this);
    button->setStyle(design::BasicButtonStyle { theme::buttonSpring().animation() });
    button->setFixedWidth(int(dropdownWidth));
    button->setAccessibleName(name);
    return button;
}

void SettingContentView::render()
{
    // A switch whose value and outline already match the model is left alone. Otherwise a new
    // switch takes its place in the same layout slot, with the same accessible name and the same
    // action.
    const auto showSwitch = [this](design::OutlineCircleToggle *&toggle, bool isOn) {
        // The outline colour follows the value: a switch whose look is stale is made anew.
        if (toggle->isOn() == isOn
            && toggle->data().borderColor == theme::OutlineCircleTogglePreset::toggle(isOn).borderColor)
            return;
        auto *fresh = new design::OutlineCircleToggle(
            isOn, theme::OutlineCircleTogglePreset::toggle(isOn), switchAnimation(), toggle->parentWidget());
        fresh->setAccessibleName(toggle->accessibleName());
        // The layout hands back the old switch's item, which is ours to delete.
        delete toggle->parentWidget()->layout()->replaceWidget(toggle, fresh);
        // The action type comes from which member the reference points at: auto login for
        // m_autoLogin, and start at login for any other switch.
        const auto type = toggle == m_autoLogin ? SettingCheckboxType::autoLogin : SettingCheckboxType::startup;
        connect(fresh, &design::OutlineCircleToggle::isOnChanged, this,
            [this, type] { m_viewModel.perform(SettingViewModel::Action::toggle(type)); });
        toggle->hide();
        // The old switch is deleted through the event loop rather than at once, after it is
        // hidden.
        toggle->deleteLater();
        // The parameter is a reference to the member, so this assignment makes the member point at
        // the new switch.
        toggle = fresh;
    };
    showSwitch(m_autoLogin, m_viewModel.isAutoLogin());
    showSwitch(m_startup, m_viewModel.isCheckStartup());
    // Both faces get the same text, so switching faces never changes what is shown. The open face
    // stays up while the model says the list is open.
    const auto showDropdown = [this](Dropdown &parts, DesignButton *button, std::optional<int> index, bool open) {
        // keyText falls back to entry 0 when the index is empty or out of range.
        const QString text = m_viewModel.keyText(index);
        parts.closed->setText(text);
        parts.open->setText(text);
        static_cast<QStackedLayout *>(parts.closed->parentWidget()->layout())
            ->setCurrentWidget(open ? parts.open : parts.closed);
        button->setAccessibleDescription(text);
    };
    showDropdown(m_connectParts, m_connect, m_viewModel.indexConnect(), m_viewModel.isShowConnectList());
    showDropdown(m_disconnectParts, m_disconnect, m_viewModel.indexDisconnect(), m_viewModel.isShowDisconnectList());
}

// Only moves and resizes of the two shortcut buttons and their rows emit dropdownMoved. The event
// still goes on to the base class, so nothing is filtered out.
bool SettingContentView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize) {
        if (watched == m_connect || watched == m_connect->parentWidget() || watched == m_disconnect
            || watched == m_disconnect->parentWidget())
            emit dropdownMoved();
    }
    return QWidget::eventFilter(watched, event);
}

void SettingContentView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Fills the card white, then draws a one-pixel gray 90 frame.
    painter.fillRect(rect(), Qt::white);
    QPen pen(theme::Color::gray90(), 1);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    // The half-pixel inset centres the one-pixel stroke on the edge pixels. For a width of 370,
    // the line runs from 0.5 to 369.5 and covers pixels 0 through 369, all inside the widget.
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

SettingView::SettingView(SettingViewModel *viewModel, QWidget *parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
{
    // Reparenting makes the screen own the model, so the model is destroyed with the screen.
    m_viewModel->setParent(this);
    auto *stage = new SettingStage;
    stage->onPress = [this] {
        // A click no control took closes both lists.
        m_viewModel->setIsShowConnectList(false);
        m_viewModel->setIsShowDisconnectList(false);
    };
    auto *column = new QVBoxLayout(stage);
    column->setContentsMargins(int(horizontal), int(top), int(horizontal), int(bottom));
    column->setSpacing(int(spacing));
    m_title = new NavigationTitleView(localized("Tab_Setting"), false, {}, {}, stage);
    column->addWidget(m_title);
    m_content = new SettingContentView(*m_viewModel, stage);
    // Stretch 1 gives the card all the height the title leaves.
    column->addWidget(m_content, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(rootBackground(stage));
    // These start at the model's current choices, so the first render does not treat them as new.
    // A later load that changes an index does count as new, and closes that list.
    m_shownConnect = m_viewModel->indexConnect();
    m_shownDisconnect = m_viewModel->indexDisconnect();
    connect(m_viewModel, &SettingViewModel::changed, this, &SettingView::render);
    // The list geometry is computed again both on model changes and when a box moves.
    connect(m_content, &SettingContentView::dropdownMoved, this, &SettingView::render);
}

void SettingView::render()
{
    // A new choice closes its list.
    if (m_viewModel->indexConnect() != m_shownConnect) {
        m_shownConnect = m_viewModel->indexConnect();
        m_viewModel->setIsShowConnectList(false);
    }
    if (m_viewModel->indexDisconnect() != m_shownDisconnect) {
        m_shownDisconnect = m_viewModel->indexDisconnect();
        m_viewModel->setIsShowDisconnectList(false);
    }
    showList(m_connectList, m_viewModel->isShowConnectList(), true);
    showList(m_disconnectList, m_viewModel->isShowDisconnectList(), false);
}

// A closed list is deleted through the event loop and the pointer is cleared. An open list is
// created once, then placed again on every call.
void SettingView::showList(QPointer<design::BoxDropdownList> &list, bool open, bool connect)
{
    if (!open) {
        if (list)
            list->deleteLater();
        list = nullptr;
        return;
    }
    // The list opens under its box wherever the layout put it, as a combo box places its popup.
    const QWidget *box = connect ? m_content->connectDropdown() : m_content->disconnectDropdown();
    // The box's rectangle in card coordinates. mapTo also works for a box nested inside a row.
    const QRect anchor(box->mapTo(m_content, QPoint(0, 0)), box->size());
    if (!list) {
        // The model is held through a QPointer, so a choice made after the model is gone does
        // nothing. Closing the list here makes the next render drop it.
        const auto choose = [model = QPointer<SettingViewModel>(m_viewModel), connect](int index) {
            if (!model)
                return;
            if (connect) {
                model->setIndexConnect(index);
                model->setIsShowConnectList(false);
            } else {
                model->setIndexDisconnect(index);
                model->setIsShowDisconnectList(false);
            }
        };
        // The list is parented to the card's parent, the stage. That lets it float over the card's
        // rows instead of sitting inside the card's layout. It starts on the current choice and
        // offers every key.
        list = new design::BoxDropdownList(connect ? m_viewModel->indexConnect() : m_viewModel->indexDisconnect(),
            m_viewModel->keyList(), theme::BoxDropdownListPreset::dropdownList(), dropdownHeight, choose,
            m_content->parentWidget());
        list->setAccessibleName(localized(connect ? "Shortcut_Connect" : "Shortcut_Disconnect"));
        list->setAutoFillBackground(true);
        QPalette palette = list->palette();
        palette.setColor(QPalette::Window, Qt::white);
        list->setPalette(palette);
    }
    // The card's corner is the origin of the rectangle.
    const QPoint origin = m_content->pos();
    // The list grows to its size hint but never beyond 156 points.
    const int height = std::min(list->sizeHint().height(), int(dropdownHeight));
    list->setGeometry(origin.x() + anchor.left(), origin.y() + anchor.top() + anchor.height() + int(dropdownSpacing),
        int(dropdownWidth), height);
    list->show();
    // Raising keeps the list above the card, which is a sibling inside the stage.
    list->raise();
}

void SettingView::mousePressEvent(QMouseEvent *event)
{
    // A press that reaches the screen outside the stage closes both lists, just as the stage does
    // for its own presses.
    m_viewModel->setIsShowConnectList(false);
    m_viewModel->setIsShowDisconnectList(false);
    event->accept();
}

void SettingView::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
}

} // namespace kx
