#pragma once

#include "design/web/HTMLContentViewer.h"

#include <QPointer>
#include <QWidget>

class QScrollArea;

namespace kx::design {
class StyledText;
}

namespace kx {

class NoticeDetailViewModel;
class NoticeTitleText;

/// The notice itself: a box with the date and the title (marked "New" while recent) over a
/// scrolling box that holds the notice's page at its measured height, up to the most the engine
/// paints safely (a taller page scrolls inside its view). The page is the
/// service's HTML shown in the library's web view, scripts off; it takes no clicks.
class NoticeDetailContentView : public QWidget {
    Q_OBJECT
public:
    explicit NoticeDetailContentView(NoticeDetailViewModel &viewModel, QWidget *parent = nullptr);

    /// Null until the notice has come.
    QWidget *headerBox() const { return m_header; }
    design::StyledText *dateText() const { return m_date; }
    NoticeTitleText *titleText() const { return m_title; }
    QScrollArea *bodyBox() const { return m_body; }
    design::HTMLContentViewer *viewer() const { return m_viewer; }
    /// The body's measured height; 0 until its page has loaded.
    double bodyHeight() const { return m_height; }
    /// While the screen's loading cover is up the page takes no room: the engine composes
    /// its view over every widget, the cover included. It gets its measured height when
    /// the cover goes.
    void setCovered(bool covered);

private:
    void showData();
    void makeHeader(const QString &title, bool isNew);
    void sizePage();

    NoticeDetailViewModel &m_viewModel;
    QWidget *m_header = nullptr;
    design::StyledText *m_date = nullptr;
    NoticeTitleText *m_title = nullptr;
    QScrollArea *m_body = nullptr;
    QWidget *m_page = nullptr;
    QPointer<design::HTMLContentViewer> m_viewer;
    double m_height = 0;
    bool m_covered = false;
};

} // namespace kx
