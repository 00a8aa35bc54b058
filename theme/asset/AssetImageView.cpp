#include "theme/asset/AssetImageView.h"

#include "theme/asset/AssetLog.h"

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
    , m_natural(asset.viewBoxSize())
{
    // A name the catalogue lacks stops the program here, as drawing it would.
    if (m_natural.isEmpty())
        asset.image();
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
    return m_natural;
}

AssetRenderKey AssetImageView::renderKey() const
{
    return { m_natural.scaled(size(), Qt::KeepAspectRatio), devicePixelRatioF(), std::nullopt };
}

void AssetImageView::paintEvent(QPaintEvent *)
{
    if (m_natural.isEmpty() || width() <= 0 || height() <= 0)
        return;
    // Drawing the SVG costs far more than painting a picture; most paints (hover, a neighbour's
    // change) leave the key as it was.
    const AssetRenderKey key = renderKey();
    if (m_rendering.isNull() || key != m_renderedKey) {
        m_rendering = renderAsset(m_asset, key);
        m_renderedKey = key;
    }
    if (m_rendering.isNull())
        return;
    QPainter painter(this);
    const QSize fitted = key.size;
    painter.drawImage(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), m_rendering);
    if (!m_painted) {
        m_painted = true;
        qCDebug(
            lcAssetPaint, "first paint of %s at %dx%d", qUtf8Printable(m_asset.name), fitted.width(), fitted.height());
    }
}

} // namespace kx::theme
