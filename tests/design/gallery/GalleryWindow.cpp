/*
 * Builds the gallery's scrolling window: a grey board holding a grid of white framed sections, one
 * for each entry galleryPages() returns, with a bold title above the widget the page builds.
 * Sections fill the grid row by row. The built widgets and their titles go into two lists in the
 * same order, so a test or screenshot can find a page by its index.
 */
#include "tests/design/gallery/GalleryWindow.h"

#include "design/font/FontData.h"
#include "design/text/StyledText.h"
#include "tests/design/gallery/GalleryPage.h"

#include <QFrame>
#include <QGridLayout>
#include <QVBoxLayout>

namespace kx::gallery {

namespace {

// Sections per grid row, so index 4 lands at row 1, column 1.
constexpr int columns = 3;

} // namespace

GalleryWindow::GalleryWindow(QWidget *parent)
    : QScrollArea(parent)
{
    setWindowTitle(QStringLiteral("KELDRIX view library"));
    m_board = new QWidget;
    m_board->setObjectName(QStringLiteral("board"));
    m_board->setAutoFillBackground(true);
    QPalette palette = m_board->palette();
    palette.setColor(QPalette::Window, QColor(0xF4, 0xF5, 0xF7));
    m_board->setPalette(palette);
    auto *grid = new QGridLayout(m_board);
    grid->setContentsMargins(20, 20, 20, 20);
    grid->setHorizontalSpacing(20);
    grid->setVerticalSpacing(20);
    int index = 0;
    // Grid order follows the order in which galleryPages() returns its entries.
    for (const auto &page : galleryPages()) {
        auto *section = new QFrame;
        section->setObjectName(QStringLiteral("section"));
        section->setFrameShape(QFrame::StyledPanel);
        section->setAutoFillBackground(true);
        QPalette white = section->palette();
        white.setColor(QPalette::Window, Qt::white);
        section->setPalette(white);
        auto *column = new QVBoxLayout(section);
        column->setContentsMargins(16, 12, 16, 16);
        column->setSpacing(10);
        auto *title = new design::StyledText(
            page.title, design::FontData("Pretendard-Bold", 15, 22, -0.3), QColor(0x22, 0x22, 0x22));
        title->setWordWrap(false);
        column->addWidget(title);
        QWidget *content = page.build();
        column->addWidget(content);
        // The stretch keeps the content at the top when a taller section in the same grid row
        // makes this section taller.
        column->addStretch();
        section->setMinimumWidth(340);
        // Row-major placement: index / columns picks the row and index % columns the column.
        // AlignTop stops a short section from stretching to its row's height.
        grid->addWidget(section, index / columns, index % columns, Qt::AlignTop);
        // m_pages and m_titles stay index-aligned with the grid order.
        m_pages.append(content);
        m_titles.append(page.title);
        ++index;
    }
    setWidget(m_board);
    // The board follows the viewport size and scrolls only once the viewport is smaller than the
    // board's minimum size.
    setWidgetResizable(true);
    resize(1180, 860);
}

} // namespace kx::gallery
