/*
 * Keeps the list that KX_GALLERY_PAGE registrations append to and hands out a copy sorted by
 * order, then title.
 */
#include "tests/design/gallery/GalleryPage.h"

#include <algorithm>

namespace kx::gallery {

namespace {

std::vector<GalleryPage> &registry()
{
    // A function-local static is built on first use, so registrations running during other files'
    // static initialisation find it ready.
    static std::vector<GalleryPage> pages;
    return pages;
}

} // namespace

GalleryPageRegistration::GalleryPageRegistration(int order, const char *title, std::function<QWidget *()> build)
{
    registry().push_back({ order, QString::fromUtf8(title), std::move(build) });
}

std::vector<GalleryPage> galleryPages()
{
    auto pages = registry();
    // Stable sorting keeps registration order among pages with equal order and title.
    std::stable_sort(pages.begin(), pages.end(), [](const GalleryPage &a, const GalleryPage &b) {
        return a.order != b.order ? a.order < b.order : a.title < b.title;
    });
    return pages;
}

} // namespace kx::gallery
