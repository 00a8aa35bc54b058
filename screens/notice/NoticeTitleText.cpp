#include "screens/notice/NoticeTitleText.h"

#include "theme/asset/KELDRIXAsset.h"
#include "theme/token/Theme.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextImageFormat>
#include <cmath>

namespace kx {

using theme::Color;
using theme::Font;

namespace {

const QString newImageName = QStringLiteral("keldrix-asset:New");
/// The badge beside the title is drawn at the title's type size.
constexpr int newImageSize = 16;
/// The heights kept for widths other than the current one: a layout asks for a few at most.
constexpr int keptHeights = 16;

} // namespace

NoticeTitleText::NoticeTitleText(const QString &title, bool isNew, QWidget *parent)
    : QWidget(parent)
    , m_title(title)
    , m_isNew(isNew)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    const auto &style = Font::semiBold16();
    QFont font = style.font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, style.kerning);
    m_document.setDefaultFont(font);
    m_document.setDocumentMargin(0);
    fill();
}

void NoticeTitleText::setTitle(const QString &title, bool isNew)
{
    if (title == m_title && isNew == m_isNew)
        return;
    m_title = title;
    m_isNew = isNew;
    fill();
    if (heightForWidth(width()) != height())
        updateGeometry();
    update();
}

void NoticeTitleText::fill()
{
    m_document.clear();
    m_laidOutWidth = -1;
    m_heights.clear();
    QTextCursor cursor(&m_document);
    QTextBlockFormat block;
    block.setLineHeight(Font::semiBold16().lineHeight, QTextBlockFormat::FixedHeight);
    cursor.setBlockFormat(block);
    QTextCharFormat chars;
    chars.setForeground(Color::gray60());
    cursor.insertText(m_title, chars);
    if (m_isNew) {
        m_document.addResource(QTextDocument::ImageResource, QUrl(newImageName),
            theme::KELDRIXAsset::new_.image(QSize(newImageSize, newImageSize) * devicePixelRatioF()));
        cursor.insertText(QStringLiteral(" "), chars);
        QTextImageFormat image;
        image.setName(newImageName);
        image.setWidth(newImageSize);
        image.setHeight(newImageSize);
        // Sits a little under the baseline, centred on the capitals beside it.
        image.setVerticalAlignment(QTextCharFormat::AlignBottom);
        cursor.insertImage(image);
    }
}

void NoticeTitleText::layOutFor(int width) const
{
    if (width == m_laidOutWidth)
        return;
    // The document lays itself out anew on every width it is given, the same one included.
    m_document.setTextWidth(width);
    m_laidOutWidth = width;
}

int NoticeTitleText::heightForWidth(int width) const
{
    if (const auto known = m_heights.constFind(width); known != m_heights.cend())
        return *known;
    layOutFor(width);
    const int height = int(std::ceil(m_document.size().height()));
    if (m_heights.size() >= keptHeights)
        m_heights.clear();
    m_heights.insert(width, height);
    return height;
}

QSize NoticeTitleText::sizeHint() const
{
    const int width = this->width() > 0 ? this->width() : 300;
    return { width, heightForWidth(width) };
}

QSize NoticeTitleText::minimumSizeHint() const
{
    return { 0, heightForWidth(std::max(width(), 1)) };
}

void NoticeTitleText::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (event->size().width() == event->oldSize().width())
        return;
    // A layout that placed the title for this width gave it this height already: asking it again
    // would only bring the same answer back.
    if (heightForWidth(width()) != height())
        updateGeometry();
}

void NoticeTitleText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    layOutFor(width());
    m_document.drawContents(&painter, rect());
}

} // namespace kx
