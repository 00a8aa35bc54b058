#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

namespace kx::gallery {

/// One section of the gallery: a title and a function that builds its widget.
struct GalleryPage {
    int order = 0; ///< sections are shown by ascending order, then title
    QString title;
    std::function<QWidget *()> build;
};

/// Every page registered with KX_GALLERY_PAGE, sorted.
std::vector<GalleryPage> galleryPages();

struct GalleryPageRegistration {
    GalleryPageRegistration(int order, const char *title, std::function<QWidget *()> build);
};

} // namespace kx::gallery

/// Registers a page from its own file: KX_GALLERY_PAGE(30, "Labels", buildLabelsPage);
#define KX_GALLERY_CONCAT_(a, b) a##b
#define KX_GALLERY_CONCAT(a, b) KX_GALLERY_CONCAT_(a, b)
#define KX_GALLERY_PAGE(order, title, build)                                                                           \
    static const ::kx::gallery::GalleryPageRegistration KX_GALLERY_CONCAT(galleryPage_, __LINE__)(order, title, build)
