/*
 * A rich-text document that loads nothing. Both its resource provider and loadResource answer an
 * empty QVariant. It also handles image objects itself, sizing them from their format and drawing
 * nothing.
 */
#include "design/text/SealedTextDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QTextImageFormat>
#include <QVariant>
#include <algorithm>

namespace kx::design {

SealedTextDocument::SealedTextDocument(QObject *parent)
    : QTextDocument(parent)
{
    // A provider of its own, so that a program-wide default provider is never asked either.
    setResourceProvider([](const QUrl &) { return QVariant(); });
    // Registering this document for ImageObject puts it in place of the layout's own picture
    // handling.
    documentLayout()->registerHandler(QTextFormat::ImageObject, this);
}

QString SealedTextDocument::plainText(const QString &html)
{
    SealedTextDocument document;
    document.setHtml(html);
    return document.toPlainText();
}

QSizeF SealedTextDocument::intrinsicSize(QTextDocument *, int, const QTextFormat &format)
{
    const QTextImageFormat image = format.toImageFormat();
    // A negative size attribute is clamped to zero, so a picture never takes negative room.
    return { std::max(image.width(), 0.0), std::max(image.height(), 0.0) };
}

void SealedTextDocument::drawObject(QPainter *, const QRectF &, QTextDocument *, int, const QTextFormat &)
{ }

QVariant SealedTextDocument::loadResource(int, const QUrl &)
{
    return {};
}

} // namespace kx::design
