/*
 * Builds the detail information box: five label/value rows, with link buttons on the IP and
 * remaining-period rows, and a network-error view beside them. Labels are localized once at
 * construction. Values start at the empty text and are replaced by refresh, which runs once in the
 * constructor and again on each `changed` signal. Refresh shows either the box or the error view,
 * never both, and shows each link only when the model says so.
 */
#include "screens/detail/VPNDetailConnectView.h"

#include "design/animation/Animation.h"
#include "design/button/DesignButton.h"
#include "design/label/IconView.h"
#include "design/localization/Localization.h"
#include "design/text/StyledText.h"
#include "screens/common/NetworkErrorView.h"
#include "screens/detail/VPNDetailTexts.h"
#include "screens/detail/VPNDetailViewModel.h"
#include "theme/asset/KELDRIXAsset.h"
#include "theme/token/Theme.h"
#include "theme/view/StyledViews.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace kx {

namespace {

using design::Localization;

QWidget *linkLook(const QColor &tint)
{
    // Every link look is the link icon at `linkSize`; only the tint differs between states.
    return new design::IconView(theme::KELDRIXAsset::link.image(QSize(48, 48)), VPNDetailConnectView::linkSize, tint);
}

design::DesignButton *linkButton(const QString &name, QWidget *parent)
{
    // Idle in gray85; the factory gives gray60 for pressed and hovered.
    auto *button = new design::DesignButton(linkLook(theme::Color::gray85()), parent);
    const auto pressed = [] { return linkLook(theme::Color::gray60()); };
    button->setStyle(design::StatusButtonStyle(pressed, pressed, design::Animation::linear(0.1)));
    button->setAccessibleName(name);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

VPNDetailConnectView::VPNDetailConnectView(VPNDetailViewModel *viewModel, QWidget *parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
{
    setObjectName(QStringLiteral("VPNDetailConnectView"));
    setAutoFillBackground(true);
    QPalette fill = palette();
    fill.setColor(QPalette::Window, theme::Color::gray95());
    setPalette(fill);
    auto *outer = new QVBoxLayout(this);
    // The double constants are truncated to whole pixels: 20 across and 30 down.
    outer->setContentsMargins(int(horizontal), int(vertical), int(horizontal), int(vertical));
    outer->setSpacing(int(spacing));

    m_box = new QWidget(this);
    auto *rows = new QVBoxLayout(m_box);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(rowSpacing);
    // The keys follow the order of the Row enum, so `keys[row]` labels the row the enum names.
    const char *keys[rowCount] = { "Service_Name", "IP", "Remain_Period", "End_Date", "Connect_Time" };
    m_ipChange = linkButton(Localization::localized(QStringLiteral("Detail_IP_Change")), m_box);
    m_payment = linkButton(Localization::localized(QStringLiteral("Detail_Payment")), m_box);
    for (int row = 0; row < rowCount; ++row) {
        auto *line = new QHBoxLayout;
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(0);
        m_labels[row]
            = theme::styledText(Localization::localized(QString::fromLatin1(keys[row])), theme::Color::gray75(), m_box);
        // Values show VPNDetailTexts::none until refresh sets them.
        m_values[row] = theme::styledText(VPNDetailTexts::none, m_box);
        // The label takes a stretch of 1, so it absorbs the spare width and pushes the value and
        // link to the trailing edge.
        line->addWidget(m_labels[row], 1, Qt::AlignVCenter | Qt::AlignLeft);
        line->addWidget(m_values[row], 0, Qt::AlignVCenter);
        // Only the IP and remaining-period rows get a link, placed after the value with
        // `linkSpacing` between them.
        if (row == ip || row == remainPeriod) {
            line->addSpacing(linkSpacing);
            line->addWidget(row == ip ? m_ipChange : m_payment, 0, Qt::AlignVCenter);
        }
        rows->addLayout(line);
    }
    outer->addWidget(m_box);
    outer->addStretch(1);

    // The error view takes stretch 1, so when shown it fills the height below the hidden box.
    m_error = new NetworkErrorView(20, QSizeF(60, 60), this);
    outer->addWidget(m_error, 1);

    connect(m_ipChange, &QAbstractButton::clicked, this, [this] {
        if (m_viewModel)
            m_viewModel->perform(VPNDetailViewModel::Action::ipChange);
    });
    connect(m_payment, &QAbstractButton::clicked, this, [this] {
        // The payment link checks canPressPaymentLink before acting; the IP-change link checks
        // only that the model still exists.
        if (m_viewModel && m_viewModel->canPressPaymentLink())
            m_viewModel->perform(VPNDetailViewModel::Action::servicePayment);
    });
    if (viewModel)
        connect(viewModel, &VPNDetailViewModel::changed, this, &VPNDetailConnectView::refresh);
    refresh();
}

void VPNDetailConnectView::refresh()
{
    if (!m_viewModel)
        return;
    const VPNDetailViewModel &model = *m_viewModel;
    const bool error = model.viewStatus() == VPNDetailViewModel::ViewStatus::error;
    m_box->setVisible(!error);
    m_error->setVisible(error);
    // Values are updated even while the error view hides the box, so they are current when it
    // shows again.
    m_values[serviceName]->setText(model.serviceName());
    m_values[ip]->setText(model.publicIP());
    m_values[remainPeriod]->setText(model.remainPeriod());
    m_values[endDate]->setText(model.endDate());
    m_values[connectTime]->setText(model.connectTime());
    m_ipChange->setVisible(model.showsIPChange());
    m_payment->setVisible(model.showsPayment());
}

} // namespace kx
