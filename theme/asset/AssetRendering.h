#pragma once

#include "theme/asset/KELDRIXAsset.h"

#include <QColor>
#include <QImage>
#include <QSize>
#include <optional>

namespace kx::theme {

/// What a catalogue image's picture depends on besides the image: its size on screen, the screen's
/// device pixel ratio and the tint that, when set, paints the image's shape in one colour. Two
/// drawings with equal keys give the same picture, so a view keeps its picture while the key holds.
struct AssetRenderKey {
    QSize size; // in device-independent pixels
    qreal devicePixelRatio = 1.0;
    std::optional<QColor> tint = std::nullopt;

    bool operator==(const AssetRenderKey &) const = default;
};

/// `asset` drawn for `key`: `key.size` times the ratio in pixels, marked with that ratio so a painter
/// draws it at `key.size`. Null when the catalogue lacks the image or the size is empty.
QImage renderAsset(const KELDRIXImages &asset, const AssetRenderKey &key);

} // namespace kx::theme
