/*
 * Shows the logo centred on the root background and starts the splash model's work the first time
 * the view appears.
 */
#include "screens/root/SplashView.h"

#include "screens/common/RootBackground.h"
#include "screens/root/SplashViewModel.h"
#include "theme/asset/AssetImageView.h"
#include "theme/asset/KELDRIXAsset.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QVBoxLayout>

namespace kx {

SplashView::SplashView(SplashViewModel *viewModel, int logoSize, QWidget *parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
{
    setObjectName(QStringLiteral("SplashView"));
    m_viewModel->setParent(this);
    const QImage natural = theme::KELDRIXAsset::appFullLogo.image();
    m_logo = new theme::AssetImageView(theme::KELDRIXAsset::appFullLogo, QCoreApplication::applicationName(), this);
    // The height keeps the image's aspect ratio at the given width, so a 400×100 image with
    // logoSize 200 becomes 200×50; an image of zero width gets a square instead.
    const int height = natural.width() > 0 ? qRound(double(logoSize) * natural.height() / natural.width()) : logoSize;
    m_logo->setFixedSize(logoSize, height);
    auto *centre = new QWidget;
    auto *centring = new QGridLayout(centre);
    centring->setContentsMargins(0, 0, 0, 0);
    centring->addWidget(m_logo, 0, 0, Qt::AlignCenter);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(rootBackground(centre));
}

void SplashView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // showEvent fires on every show, and m_started limits begin() to the first one.
    if (m_started)
        return;
    m_started = true;
    m_viewModel->begin();
}

} // namespace kx
