#pragma once

#include <QColor>
#include <QSizeF>
#include <QString>
#include <QWidget>
#include <functional>

namespace kx {

namespace design {
class BasicWebView;
class DesignButton;
} // namespace design

/// A payment receipt page with a close button in a strip along its top edge. The page and the strip
/// are drawn shrunk by `scale` about the sheet's centre; only https addresses are loaded (any other
/// address leaves the page empty). The close button only writes false through `isShow`.
class Reciept : public QWidget {
    Q_OBJECT
public:
    using Binding = std::function<void(bool)>;

    Reciept(const QString &url, Binding isShow, QSizeF size, double spacing, double vertical, const QColor &background,
        double offset, double scale, QWidget *parent = nullptr);

    const QString &url() const { return m_url; }
    design::BasicWebView *page() const { return m_page; }
    QWidget *backdrop() const { return m_backdrop; }
    QWidget *strip() const { return m_strip; }
    design::DesignButton *closeButton() const { return m_close; }
    /// Whether `url` is an address the sheet loads: absolute https with a host.
    static bool isLoadable(const QString &url);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

    QString m_url;
    Binding m_isShow;
    QSizeF m_size;
    double m_spacing;
    double m_vertical;
    double m_offset;
    double m_scale;
    QWidget *m_backdrop;
    design::BasicWebView *m_page;
    QWidget *m_strip;
    design::DesignButton *m_close;
    QWidget *m_closeLabel;
};

} // namespace kx
