/*
 * Keeps a single action button in step with the view model. The constructor connects the model's
 * `changed` signal to refresh and calls refresh once. Refresh rebuilds the button only when the
 * status, or the disabled look, differs from what is shown; otherwise it just updates the enabled
 * state. Rebuild deletes the old button and makes one per status, or none for `empty`. A click is
 * turned into a model action from the model's current status.
 */
#include "screens/detail/VPNDetailButtonView.h"

#include "design/button/DesignButton.h"
#include "design/label/OutlineBoxLabel.h"
#include "design/localization/Localization.h"
#include "theme/preset/LabelPresets.h"
#include "theme/token/Theme.h"

#include <QVBoxLayout>

namespace kx {

namespace {

using Preset = theme::OutlineBoxLabelPreset;
using ButtonStatus = VPNDetailViewModel::ButtonStatus;

// A single label with the theme's spring animation, and no separate pressed look.
design::DesignButton *basicButton(const design::OutlineBoxLabelData &label)
{
    auto *button = new design::DesignButton(new design::OutlineBoxLabel(label));
    button->setStyle(design::BasicButtonStyle { theme::buttonSpring().animation() });
    return button;
}

// `label` is the idle look. `look` is built anew each time the style asks for the pressed or
// hovered look.
design::DesignButton *statusButton(const design::OutlineBoxLabelData &label, const design::OutlineBoxLabelData &look)
{
    auto *button = new design::DesignButton(new design::OutlineBoxLabel(label));
    const auto pressed = [look] { return new design::OutlineBoxLabel(look); };
    button->setStyle(design::StatusButtonStyle(pressed, pressed, design::Animation::linear(0.1)));
    return button;
}

} // namespace

VPNDetailButtonView::VPNDetailButtonView(VPNDetailViewModel *viewModel, QWidget *parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
{
    setObjectName(QStringLiteral("VPNDetailButtonView"));
    setAutoFillBackground(true);
    QPalette fill = palette();
    fill.setColor(QPalette::Window, Qt::white);
    setPalette(fill);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    if (viewModel)
        connect(viewModel, &VPNDetailViewModel::changed, this, &VPNDetailButtonView::refresh);
    refresh();
}

void VPNDetailButtonView::refresh()
{
    if (!m_viewModel)
        return;
    const ButtonStatus status = m_viewModel->buttonStatus();
    // The disabled look matters only for `onlyDisconnect`, so for other statuses a change in
    // isDisableButton causes no rebuild.
    const bool disabledLook = status == ButtonStatus::onlyDisconnect && m_viewModel->isDisableButton();
    // `m_shown` starts empty, so the first refresh always rebuilds, even when the status is
    // `empty`.
    if (m_shown != status || m_shownDisabledLook != disabledLook)
        rebuild();
    // The enabled state is set on every refresh, with or without a rebuild.
    if (m_button)
        m_button->setEnabled(m_viewModel->canPressAction());
}

void VPNDetailButtonView::rebuild()
{
    delete m_button;
    m_button = nullptr;
    const ButtonStatus status = m_viewModel->buttonStatus();
    // The status is recorded before the switch, so `empty` also counts as shown and later
    // refreshes do not rebuild it again.
    m_shown = status;
    m_shownDisabledLook = status == ButtonStatus::onlyDisconnect && m_viewModel->isDisableButton();
    QString name;
    switch (status) {
    case ButtonStatus::serviceApply:
        name = QStringLiteral("Do_Service_Apply");
        m_button = basicButton(Preset::serviceApply());
        break;
    case ButtonStatus::connect:
        name = QStringLiteral("Do_Connect");
        m_button = statusButton(Preset::doConnectLight(), Preset::doConnectBase());
        break;
    case ButtonStatus::disconnect:
        name = QStringLiteral("Do_Disconnect");
        m_button = statusButton(Preset::doDisconnectA(), Preset::doDisconnectB());
        break;
    case ButtonStatus::onlyDisconnect:
        name = QStringLiteral("Do_Disconnect");
        m_button = basicButton(m_shownDisabledLook ? Preset::doDisconnectC() : Preset::doDisconnectA());
        break;
    case ButtonStatus::empty:
        // The old button is already deleted, so `m_button` stays null and nothing is added to the
        // layout.
        return;
    }
    // Buttons are made without a parent and adopted here. A reparented widget turns hidden, hence
    // the show() at the end.
    m_button->setParent(this);
    m_button->setObjectName(QStringLiteral("VPNDetailAction"));
    m_button->setAccessibleName(design::Localization::localized(name));
    m_button->setCursor(Qt::PointingHandCursor);
    m_layout->addWidget(m_button);
    connect(m_button, &QAbstractButton::clicked, this, &VPNDetailButtonView::clicked);
    m_button->show();
}

void VPNDetailButtonView::clicked()
{
    // The model is asked again at the moment of the click, not only through the button's enabled
    // state.
    if (!m_viewModel || !m_viewModel->canPressAction())
        return;
    VPNDetailViewModel &model = *m_viewModel;
    // The action follows the model's status now, which may differ from `m_shown`.
    switch (model.buttonStatus()) {
    case ButtonStatus::serviceApply:
        model.perform(VPNDetailViewModel::Action::servicePayment);
        break;
    case ButtonStatus::connect:
        model.perform(VPNDetailViewModel::Action::connect);
        break;
    case ButtonStatus::disconnect:
        // Only this service's running connection is stopped from here.
        if (model.isConnectedVPN() && model.isCurrentVPN())
            model.perform(VPNDetailViewModel::Action::disconnect);
        break;
    case ButtonStatus::onlyDisconnect:
        // Unlike `disconnect`, this status disconnects without checking which service is
        // connected.
        model.perform(VPNDetailViewModel::Action::disconnect);
        break;
    case ButtonStatus::empty:
        break;
    }
}

} // namespace kx
