#include "screens/notice/NoticeDetailContentView.h"

#include "design/format/DateTextFormatting.h"
#include "design/text/DisplayText.h"
#include "design/text/StyledText.h"
#include "design/web/HTMLContentViewer.h"
#include "screens/notice/NoticeDetailViewModel.h"
#include "screens/notice/NoticeTitleText.h"
#include "theme/token/Theme.h"
#include "theme/view/StyledViews.h"

#include <QEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kx {

using design::DateTextFormatting;
using theme::Color;
using theme::Font;

namespace {

constexpr int noticeContentSpacing = 6;
constexpr int noticeHeaderPadding = 20;
constexpr double noticeBodyMargin = 20;

/// A white box with the thin grey outline over it, following the box's size.
class OutlinedWhiteBox : public QWidget {
public:
    explicit OutlinedWhiteBox(QWidget *parent = nullptr)
        : QWidget(parent)
        , m_border(theme::strokedBorder(this))
    {
        setAutoFillBackground(true);
        QPalette white = palette();
        white.setColor(QPalette::Window, Qt::white);
        setPalette(white);
    }

protected:
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest) {
            m_border->setGeometry(rect());
            m_border->raise();
        }
        return QWidget::event(event);
    }

private:
    QWidget *m_border;
};

} // namespace

NoticeDetailContentView::NoticeDetailContentView(NoticeDetailViewModel &viewModel, QWidget *parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
{
    auto *column = new QVBoxLayout(this);
    column->setSpacing(noticeContentSpacing);
    column->setContentsMargins(0, 0, 0, 0);

    auto *bodyBox = new OutlinedWhiteBox(this);
    auto *bodyLayout = new QVBoxLayout(bodyBox);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_body = new QScrollArea(bodyBox);
    m_body->setFrameShape(QFrame::NoFrame);
    m_body->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_body->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_body->setWidgetResizable(true);
    m_body->setAccessibleName(QStringLiteral("공지 내용"));
    m_body->viewport()->setAutoFillBackground(false);
    m_page = new QWidget;
    auto *pageLayout = new QVBoxLayout(m_page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->addStretch(1);
    m_body->setWidget(m_page);
    bodyLayout->addWidget(m_body);
    column->addWidget(bodyBox, 1);

    connect(&viewModel, &NoticeDetailViewModel::dataChanged, this, &NoticeDetailContentView::showData);
    showData();
}

void NoticeDetailContentView::showData()
{
    if (!m_viewModel.hasData())
        return;
    const QString date = m_viewModel.registDate();
    // A title of any length from the service is shown and read out cut to what a person reads.
    const QString title = design::displayText(m_viewModel.title());
    const bool isNew = !DateTextFormatting::isPassWeek(date);
    if (!m_header) {
        makeHeader(title, isNew);
    } else {
        m_title->setTitle(title, isNew);
    }
    m_date->setText(DateTextFormatting::convertHyhpenDate(date));
    // Painted text: a screen reader has only the name to read.
    m_title->setAccessibleName(title);

    // The page is made once, from the first answer: a later answer changes the header only.
    if (m_viewer)
        return;
    auto *viewer = new design::HTMLContentViewer(
        m_viewModel.content(), Font::regular14(), Color::gray60(), 0, noticeBodyMargin, noticeBodyMargin);
    viewer->setEnabled(false);
    viewer->setFixedHeight(0);
    connect(viewer, &design::HTMLContentViewer::heightChanged, this, [this](double height) {
        m_height = height;
        sizePage();
    });
    // The page is drawn by the web engine, whose own process reads its text for screen readers.
    connect(viewer, &design::HTMLContentViewer::textRead, this,
        [this](const QString &text) { m_body->setAccessibleDescription(text); });
    static_cast<QVBoxLayout *>(m_page->layout())->insertWidget(0, viewer);
    m_viewer = viewer;
}

void NoticeDetailContentView::makeHeader(const QString &title, bool isNew)
{
    auto *header = new OutlinedWhiteBox(this);
    auto *lines = new QVBoxLayout(header);
    lines->setSpacing(noticeContentSpacing);
    lines->setContentsMargins(noticeHeaderPadding, noticeHeaderPadding, noticeHeaderPadding, noticeHeaderPadding);
    m_date = new design::StyledText(QString(), Font::regular14(), Color::gray75(), header);
    m_date->setWordWrap(false);
    m_title = new NoticeTitleText(title, isNew, header);
    lines->addWidget(m_date, 0, Qt::AlignLeft);
    lines->addWidget(m_title);
    header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    static_cast<QVBoxLayout *>(layout())->insertWidget(0, header);
    m_header = header;
}

void NoticeDetailContentView::setCovered(bool covered)
{
    m_covered = covered;
    sizePage();
}

void NoticeDetailContentView::sizePage()
{
    if (!m_viewer)
        return;
    // Under the cover the page stays in the layout at no height, never hidden: a hidden view gets
    // its width only when shown, and the engine would measure the page at a stale one.
    const int shown = m_covered ? 0 : design::HTMLContentViewer::viewHeight(m_height);
    m_viewer->setFixedHeight(shown);
    // Beyond the cap the page scrolls inside the view, which then takes the wheel; at the
    // page's ends the engine hands the wheel on to the box around it.
    m_viewer->setEnabled(shown > 0 && shown < m_height);
}

} // namespace kx
