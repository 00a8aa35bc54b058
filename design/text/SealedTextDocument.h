#pragma once

#include <QTextDocument>
#include <QTextObjectInterface>

namespace kx::design {

/// A text document for text from outside the program (a notice's HTML from the service).
/// Qt's rich-text engine asks its document for every style sheet and picture the text names
/// (`@import`, `<link rel=stylesheet>`, `<img>`, a CSS `url()`), and a plain document reads
/// local paths for them on the calling thread: a FIFO blocks that thread for good, `/dev/zero`
/// fills memory. This one loads nothing, whatever the URL: each resource is absent, and a picture
/// takes the room its size attributes give and draws nothing (the engine's own picture handler
/// would read a missing picture's file itself). Text from the web API reaches the rich-text
/// engine only through this document; it keeps its own document layout.
class SealedTextDocument : public QTextDocument, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    explicit SealedTextDocument(QObject *parent = nullptr);

    /// The text of `html` as plain text, read by a sealed document.
    static QString plainText(const QString &html);

    QSizeF intrinsicSize(QTextDocument *document, int position, const QTextFormat &format) override;
    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *document, int position,
        const QTextFormat &format) override;

protected:
    QVariant loadResource(int type, const QUrl &name) override;
};

} // namespace kx::design
