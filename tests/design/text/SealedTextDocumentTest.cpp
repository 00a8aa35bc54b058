// The document for text from the service: however its HTML names a resource, nothing is read.
#include "design/text/SealedTextDocument.h"

#include "tests/support/FileOpenWatch.h"
#include "tests/support/Files.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QUrl>
#include <gtest/gtest.h>

using namespace kx::design;

TEST(SealedTextDocumentTest, HtmlReadsNoFileItNames)
{
    // Gives a path the test owns, so a read of that file can be told apart from any other.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString watched = dir.filePath(QStringLiteral("watched.css"));
    ASSERT_TRUE(kxtest::writeFile(watched, "p { color: red; } img { width: 10px; }"));
    const QString url = QUrl::fromLocalFile(watched).toString();
    const struct {
        const char *name;
        QString html;
    } cases[] = {
        { "@import of a path", QStringLiteral("<style>@import url(\"%1\");</style>").arg(watched) },
        { "@import of a file URL", QStringLiteral("<style>@import \"%1\";</style>").arg(url) },
        { "style sheet link", QStringLiteral("<link rel=\"stylesheet\" type=\"text/css\" href=\"%1\">").arg(url) },
        { "picture", QStringLiteral("<img src=\"%1\">").arg(watched) },
        { "sized picture", QStringLiteral("<img src=\"%1\" width=\"20\" height=\"20\">").arg(url) },
        { "background", QStringLiteral("<p style=\"background-image: url('%1')\">x</p>").arg(url) },
        { "table background", QStringLiteral("<table background=\"%1\"><tr><td>x</td></tr></table>").arg(watched) },
        // A plain document reads these until memory runs out.
        { "@import of /dev/zero", QStringLiteral("<style>@import url(\"/dev/zero\");</style>") },
        { "link to /dev/zero",
            QStringLiteral("<link rel=\"stylesheet\" type=\"text/css\" href=\"file:///dev/zero\">") },
    };
    // The watch starts after the file is written, so the setup write does not count as an open.
    kxtest::FileOpenWatch watch(watched);
    ASSERT_TRUE(watch.isWatching());
    for (const auto &c : cases) {
        // Read, laid out and drawn.
        SealedTextDocument document;
        // The readable prefix shows the rest of the HTML is still parsed when a resource is
        // refused.
        document.setHtml(QStringLiteral("<p>12월 <b>점검</b></p>") + c.html);
        EXPECT_TRUE(document.toPlainText().contains(QStringLiteral("12월 점검"))) << c.name;
        // Layout and drawing are where a document would fetch images and style sheets, so both are
        // run.
        document.setTextWidth(300);
        EXPECT_GT(document.size().height(), 0) << c.name;
        QImage canvas(300, 300, QImage::Format_ARGB32);
        QPainter painter(&canvas);
        document.drawContents(&painter);
        EXPECT_FALSE(watch.opened()) << c.name;
        // The static plainText path goes through the same HTML and must not open the file either.
        EXPECT_TRUE(
            SealedTextDocument::plainText(QStringLiteral("<p>본문</p>") + c.html).contains(QStringLiteral("본문")))
            << c.name;
        EXPECT_FALSE(watch.opened()) << c.name;
    }
    // The watch sees an open: the checks above could fail.
    EXPECT_FALSE(kxtest::contents(watched).isEmpty());
    EXPECT_TRUE(watch.opened());
}

TEST(SealedTextDocumentTest, NoSourceAnswersForIt)
{
    // A provider set for the whole program answers every other document.
    QTextDocument::setDefaultResourceProvider([](const QUrl &) { return QVariant(QByteArray("p { color: red; }")); });
    // A relative name that the program-wide provider answers.
    const QUrl sheet(QStringLiteral("a.css"));
    QTextDocument plain;
    // A plain document gets the provider's answer, so a refusal by the sealed one means something.
    EXPECT_TRUE(plain.resource(QTextDocument::StyleSheetResource, sheet).isValid());
    SealedTextDocument sealed;
    // Covers a relative name and qrc, file and https URLs, each asked as both a style sheet and an
    // image.
    for (const QUrl &url : { sheet, QUrl(QStringLiteral("qrc:/keldrix/strings/ko.json")),
             QUrl(QStringLiteral("file:///etc/hostname")), QUrl(QStringLiteral("https://example.com/a.css")) }) {
        for (const auto type : { QTextDocument::StyleSheetResource, QTextDocument::ImageResource })
            EXPECT_FALSE(sealed.resource(type, url).isValid()) << url.toString().toStdString();
    }
    // Clears the program-wide provider so later tests in the same process see none.
    QTextDocument::setDefaultResourceProvider({});
}
