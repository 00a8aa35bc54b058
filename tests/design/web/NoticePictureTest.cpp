// Notices show pictures from the service's servers: real http and https servers on loopback, the
// https one with a certificate of a per-run authority the system trusts (see with-trusted-ca.sh).
#include "design/web/HTMLContentViewer.h"
#include "tests/design/support/QtPrinters.h"
#include "tests/support/RunTask.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <gtest/gtest.h>

using namespace kx::design;
using namespace std::chrono_literals;

namespace {

// One font record shared by every notice in this file.
const FontData regular15("Pretendard-Regular", 15, 24, 0);

// Each server returns a solid picture of a different size, so the width the page reports shows
// which server's picture arrived.
QByteArray png(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

/// Answers every GET with one PNG picture and remembers the paths asked for.
class PictureServer {
public:
    // QTcpServer::listen with no port picks a free one, read back through port().
    explicit PictureServer(QTcpServer *server, QSize picture)
        : m_server(server)
        , m_picture(png(picture))
    {
        // Both signals: a TLS server offers a connection once its handshake is done.
        QObject::connect(server, &QTcpServer::pendingConnectionAvailable, server, [this] { accept(); });
        // EXPECT rather than ASSERT, since a constructor cannot return early from a test; a
        // failure is still reported.
        EXPECT_TRUE(server->listen(QHostAddress::LocalHost));
    }

    quint16 port() const { return m_server->serverPort(); }
    // The request target of each complete request, in the order requests finish arriving.
    QStringList requested;

private:
    void accept()
    {
        // All pending connections are drained on each signal, not just one.
        while (QTcpSocket *socket = m_server->nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                // Bytes build up per socket until the blank line that ends the headers arrives,
                // because a request may come in several reads.
                m_buffers[socket] += socket->readAll();
                const QByteArray &request = m_buffers[socket];
                if (!request.contains("\r\n\r\n"))
                    return;
                // The second space-separated word of the request line; "GET /notice/plain.png
                // HTTP/1.1" gives "/notice/plain.png".
                requested << QString::fromLatin1(request).section(' ', 1, 1);
                // The entry is dropped once answered, so a socket deleted later leaves no stale
                // buffer behind.
                m_buffers.remove(socket);
                // Content-Length and Connection: close tell the client where the body ends, and
                // each connection serves one request.
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nConnection: close\r\nContent-Length: "
                    + QByteArray::number(m_picture.size()) + "\r\n\r\n" + m_picture);
                socket->disconnectFromHost();
            });
            // Each socket deletes itself after disconnecting.
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    QTcpServer *m_server;
    QByteArray m_picture;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

// A missing file is reported and yields an empty array.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

QWebEnginePage *pageOf(const HTMLContentViewer *notice)
{
    // Assumes the viewer's view is a QWebEngineView; qobject_cast returns null otherwise.
    return qobject_cast<QWebEngineView *>(notice->view())->page();
}

QVariant evaluate(QWebEnginePage *page, const QString &script)
{
    std::optional<QVariant> result;
    // The script runs in the application world, apart from the page's own scripts, and the result
    // arrives through the callback.
    page->runJavaScript(script, QWebEngineScript::ApplicationWorld, [&](const QVariant &value) { result = value; });
    // Spins the event loop for up to 10 s waiting for the callback; on timeout an invalid QVariant
    // is returned.
    kxtest::spinUntil([&] { return result.has_value(); }, 10s);
    return result.value_or(QVariant());
}

} // namespace

TEST(NoticePictureTest, PicturesFromHttpsAndHttpServersAreRequestedAndLaidOut)
{
    // Names the directory holding the server certificate and key made for this run.
    const QString tls = qEnvironmentVariable("KELDRIX_TEST_TLS_DIR");
    ASSERT_FALSE(tls.isEmpty()) << "run through with-trusted-ca.sh";
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(QSslCertificate(readFile(tls + "/server.pem")));
    config.setPrivateKey(QSslKey(readFile(tls + "/server.key"), QSsl::Rsa));
    QSslServer httpsServer;
    httpsServer.setSslConfiguration(config);
    PictureServer https(&httpsServer, QSize(520, 260));
    QTcpServer httpServer;
    PictureServer http(&httpServer, QSize(90, 60));

    const QString fragment
        = QString("<p>점검 안내</p><figure><img id=\"secure\" src=\"https://127.0.0.1:%1/notice/banner.png\"></figure>"
                  "<p><img id=\"plain\" src=\"http://127.0.0.1:%2/notice/plain.png\"></p>")
              .arg(https.port())
              .arg(http.port());
    QWidget screen;
    auto *layout = new QVBoxLayout(&screen);
    layout->setContentsMargins(0, 0, 0, 0);
    // The 20 px margin on each side of the 300 px screen leaves a 260 px column for the pictures.
    auto *notice = new HTMLContentViewer(fragment, regular15, QColor(0x33, 0x33, 0x33), 20);
    layout->addWidget(notice);
    std::vector<double> heights;
    QObject::connect(notice, &HTMLContentViewer::heightChanged, [&](double h) { heights.push_back(h); });
    screen.resize(300, 500);
    screen.show();

    auto loaded = [&](const char *id) {
        return evaluate(pageOf(notice), QString("document.getElementById('%1').naturalWidth").arg(id)).toInt();
    };
    // naturalWidth stays 0 until the picture has loaded, so polling it waits for the download and
    // confirms its size.
    EXPECT_TRUE(kxtest::spinUntil([&] { return loaded("secure") == 520; }, 30s)) << "https picture";
    EXPECT_TRUE(kxtest::spinUntil([&] { return loaded("plain") == 90; }, 30s)) << "http picture";
    // Each picture is asked for exactly once, on its own server.
    EXPECT_EQ(https.requested, QStringList { "/notice/banner.png" });
    EXPECT_EQ(http.requested, QStringList { "/notice/plain.png" });
    // Laid out within the 260-pixel column: the wide picture scaled down to it, keeping its shape.
    const QVariantList box = evaluate(
        pageOf(notice), "(r => [r.width, r.height])(document.getElementById('secure').getBoundingClientRect())")
                                 .toList();
    ASSERT_EQ(box.size(), 2);
    // The 520 by 260 picture is shrunk to the 260 px column, and 260 / 520 · 260 = 130 keeps its
    // 2:1 shape.
    EXPECT_EQ(box[0].toDouble(), 260);
    EXPECT_EQ(box[1].toDouble(), 130);
    // Scripts stay off inside the page all the same.
    EXPECT_EQ(evaluate(pageOf(notice), "typeof window.kxRan").toString(), "undefined");
}

TEST(NoticePictureTest, ANoticeTakesOnlyPicturesFromTheNetworkAndStaysItself)
{
    QTcpServer server;
    PictureServer remote(&server, QSize(40, 20));
    const QString origin = QString("http://127.0.0.1:%1").arg(remote.port());
    // Everything a notice could pull in or be replaced with; only the picture may come.
    const QString fragment = QString("<meta http-equiv=\"refresh\" content=\"0; url=%1/refresh\">"
                                     "<link rel=\"stylesheet\" href=\"%1/style.css\">"
                                     "<iframe src=\"%1/frame\"></iframe>"
                                     "<object data=\"%1/object\"></object>"
                                     "<embed src=\"%1/embed\">"
                                     "<p>점검 안내</p><img id=\"picture\" src=\"%1/picture.png\">")
                                 .arg(origin);
    QWidget screen;
    auto *layout = new QVBoxLayout(&screen);
    auto *notice = new HTMLContentViewer(fragment, regular15, QColor(0x33, 0x33, 0x33), 20);
    layout->addWidget(notice);
    screen.resize(300, 500);
    screen.show();
    // The picture's request shows the page has loaded before the absence of the other requests is
    // judged.
    ASSERT_TRUE(kxtest::spinUntil([&] { return remote.requested.contains("/picture.png"); }, 30s));
    // Time for the refresh and the embedded pages to be asked for, had they been let through.
    kxtest::spinUntil([] { return false; }, 3s);
    EXPECT_EQ(remote.requested, QStringList { "/picture.png" });
    // The meta refresh must not have taken the page to the server's address.
    EXPECT_FALSE(pageOf(notice)->url().toString().startsWith(origin)) << pageOf(notice)->url().toString().toStdString();
    EXPECT_EQ(evaluate(pageOf(notice), "document.getElementById('picture') !== null").toBool(), true)
        << "the notice is still shown";
}
