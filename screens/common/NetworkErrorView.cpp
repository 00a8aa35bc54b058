/*
 * Lays out the network-error image above a localized description in one column. Equal stretches
 * above and below keep the pair vertically centred, however tall the view grows.
 */
#include "screens/common/NetworkErrorView.h"

#include "design/localization/Localization.h"
#include "design/text/StyledText.h"
#include "theme/asset/AssetImageView.h"
#include "theme/token/Theme.h"

#include <QVBoxLayout>
#include <cmath>

namespace kx {

NetworkErrorView::NetworkErrorView(double spacing, QSizeF size, QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // QBoxLayout spacing is an integer, so for example 20.5 rounds to 21.
    column->setSpacing(int(std::lround(spacing)));
    column->addStretch(1);

    m_image = theme::AssetImageView::decorative(theme::KELDRIXAsset::networkError, this);
    m_image->setFixedSize(size.toSize());
    column->addWidget(m_image, 0, Qt::AlignHCenter);

    m_description = new design::StyledText(design::Localization::localized(QStringLiteral("Network_Error_Description")),
        theme::Font::medium14(), theme::Color::gray75(), this);
    m_description->setTextAlignment(Qt::AlignHCenter);
    column->addWidget(m_description);
    column->addStretch(1);
}

} // namespace kx
