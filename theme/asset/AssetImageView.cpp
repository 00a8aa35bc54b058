#include "theme/asset/AssetImageView.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>

namespace kx::theme {

namespace {

/// An image to assistive technology: a graphic with its label, or, when decorative, invisible.
class AssetImageAccessible : public QAccessibleWidget {
public:
    explicit AssetImageAccessible(AssetImageView *view)
        : QAccessibleWidget(view, QAccessible::Graphic)
    { }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        if (static_cast<AssetImageView *>(widget())->isDecorative())
            s.invisible = true;
        return s;
    }
};

QAccessibleInterface *assetImageFactory(const QString &, QObject *object)
{
    if (auto *view = qobject_cast<AssetImageView *>(object))
        return new AssetImageAccessible(view);
    return nullptr;
}

void installAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(assetImageFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace

AssetImageView::AssetImageView(const KELDRIXImages &asset, QWidget *parent)
    : QWidget(parent)
    , m_asset(asset)
    , m_natural(asset.image())
{
    installAccessibility();
}

AssetImageView::AssetImageView(const KELDRIXImages &asset, const QString &label, QWidget *parent)
    : AssetImageView(asset, parent)
{
    setAccessibleName(label);
}

AssetImageView *AssetImageView::decorative(const KELDRIXImages &asset, QWidget *parent)
{
    auto *view = new AssetImageView(asset, parent);
    view->m_decorative = true;
    return view;
}

QSize AssetImageView::sizeHint() const
{
    return m_natural.size();
}

void AssetImageView::paintEvent(QPaintEvent *)
{
    if (m_natural.isNull() || width() <= 0 || height() <= 0)
        return;
    const QSize fitted = m_natural.size().scaled(size(), Qt::KeepAspectRatio);
    const QImage picture = m_asset.image(fitted);
    QPainter painter(this);
    painter.drawImage(QPoint((width() - picture.width()) / 2, (height() - picture.height()) / 2), picture);
}

} // namespace kx::theme
