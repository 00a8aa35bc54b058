#pragma once

#include <QSizeF>
#include <QWidget>

namespace kx {

namespace design {
class StyledText;
}

/// The placeholder a list or detail screen shows when loading its content failed: the network-error
/// image over a centred explanation, centred in all the room the parent gives.
class NetworkErrorView : public QWidget {
    Q_OBJECT
public:
    /// `spacing` between image and text; the image's frame `size`.
    explicit NetworkErrorView(double spacing = 20, QSizeF size = { 60, 60 }, QWidget *parent = nullptr);

    QWidget *image() const { return m_image; }
    design::StyledText *description() const { return m_description; }

private:
    QWidget *m_image;
    design::StyledText *m_description;
};

} // namespace kx
