#include "screens/notice/NoticeTitleText.h"

#include "theme/asset/KELDRIXAsset.h"
#include "theme/token/Theme.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextImageFormat>

namespace kx {

using theme::Color;
using theme::Font;

namespace {

const QString newImageName = QStringLiteral("keldrix-asset:New");
/// The badge beside the title is drawn at the title's type size.
constexpr int newImageSize = 16;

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

    QTextCursor cursor(&m_document);
    QTextBlockFormat block;
    block.setLineHeight(style.lineHeight, QTextBlockFormat::FixedHeight);
    cursor.setBlockFormat(block);
    QTextCharFormat chars;
    chars.setForeground(Color::gray60());
    cursor.insertText(title, chars);
    if (isNew) {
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

int NoticeTitleText::heightForWidth(int width) const
{
    m_document.setTextWidth(width);
    return int(std::ceil(m_document.size().height()));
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
    m_document.setTextWidth(width());
    updateGeometry();
}

void NoticeTitleText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    m_document.setTextWidth(width());
    m_document.drawContents(&painter, rect());
}

} // namespace kx
