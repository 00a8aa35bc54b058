#pragma once

#include "theme/asset/AssetRendering.h"
#include "theme/asset/KELDRIXAsset.h"

#include <QWidget>

namespace kx::theme {

/// A catalogue image as a view: drawn from its SVG at whatever size the view gets (its aspect
/// ratio kept, centred), drawn again only when its size, the screen's pixel ratio or the tint changes. Plain, with an
/// accessibility label, or decorative (hidden from assistive technology). A name the catalogue lacks stops the program
/// as KELDRIXImages::image does.
class AssetImageView : public QWidget {
    Q_OBJECT
public:
    /// The plain image.
    explicit AssetImageView(const KELDRIXImages &asset, QWidget *parent = nullptr);
    /// The image that assistive technology reads as `label`.
    AssetImageView(const KELDRIXImages &asset, const QString &label, QWidget *parent = nullptr);
    /// The image that assistive technology skips.
    static AssetImageView *decorative(const KELDRIXImages &asset, QWidget *parent = nullptr);

    bool isDecorative() const { return m_decorative; }
    const KELDRIXImages &asset() const { return m_asset; }

    QSize sizeHint() const override;

    /// What the next paint draws for: the image fitted into the view, on the view's screen, untinted.
    AssetRenderKey renderKey() const;
    /// The picture the last paint drew, kept until the render key changes.
    const QImage &rendering() const { return m_rendering; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    KELDRIXImages m_asset;
    QSize m_natural;
    AssetRenderKey m_renderedKey;
    QImage m_rendering;
    bool m_decorative = false;
    bool m_painted = false;
};

} // namespace kx::theme
