#include "screens/common/RootBackground.h"

#include "theme/asset/KELDRIXAsset.h"

#include <QPainter>
#include <QVBoxLayout>

namespace kx {

namespace {

// Every backdrop of the process draws the last picture rendered at its size: they all fill the same
// window (the splash has two at once), and each full-window picture is over a megabyte.
QImage sharedBackdrop(QSize size)
{
    static QImage picture;
    if (picture.size() != size)
        picture = theme::KELDRIXAsset::bg.image(size);
    return picture;
}

} // namespace

RootBackground::RootBackground(QWidget *content, QWidget *parent)
    : QWidget(parent)
    , m_content(content)
    , m_natural(theme::KELDRIXAsset::bg.viewBoxSize())
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (m_content)
        layout->addWidget(m_content);
}

QRect RootBackground::imageRect() const
{
    if (m_natural.isEmpty())
        return rect();
    const QSize filled = m_natural.scaled(size(), Qt::KeepAspectRatioByExpanding);
    return { QPoint((width() - filled.width()) / 2, (height() - filled.height()) / 2), filled };
}

void RootBackground::paintEvent(QPaintEvent *)
{
    const QRect target = imageRect();
    if (target.isEmpty())
        return;
    if (m_cache.size() != target.size())
        m_cache = sharedBackdrop(target.size());
    QPainter painter(this);
    painter.drawImage(target.topLeft(), m_cache);
}

RootBackground *rootBackground(QWidget *content, QWidget *parent)
{
    return new RootBackground(content, parent);
}

} // namespace kx
