#pragma once

#include "theme/asset/KELDRIXAsset.h"

#include <QWidget>

namespace kx::theme {

/// A catalogue image as a view: drawn from its SVG at whatever size the view gets (its aspect
/// ratio kept, centred). Plain, with an accessibility label, or decorative (hidden from
/// assistive technology). A name the catalogue lacks stops the program as KELDRIXImages::image does.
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

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    KELDRIXImages m_asset;
    QImage m_natural;
    bool m_decorative = false;
};

} // namespace kx::theme
