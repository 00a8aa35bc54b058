#pragma once

#include <QList>
#include <QScrollArea>

namespace kx::gallery {

/// One window with every registered page, each a titled section, in a scrollable grid.
class GalleryWindow : public QScrollArea {
    Q_OBJECT
public:
    explicit GalleryWindow(QWidget *parent = nullptr);

    /// The grid of sections, at its full size (for grabbing it whole).
    QWidget *board() const { return m_board; }
    /// The built page widgets, in display order.
    const QList<QWidget *> &pageWidgets() const { return m_pages; }
    const QStringList &titles() const { return m_titles; }

private:
    QWidget *m_board;
    QList<QWidget *> m_pages;
    QStringList m_titles;
};

} // namespace kx::gallery
