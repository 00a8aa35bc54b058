// The TLS settings of a session: a trust file is judged at start without the TLS backend, and the
// backend is loaded at the first request, not when the session is made.
#include "api/client/TrustFile.h"

#include "api/client/URLSession.h"
#include "api/envelope/EmptyModel.h"
#include "tests/api/client/ClientTestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

using namespace kx;
using namespace kxtest;

namespace {

// Reports whether the running process has mapped a file whose path contains "/tls/libq", read from
// /proc/self/maps, which is how the tests tell that a TLS backend library is loaded; if the map
// cannot be opened it answers false, so a check for "not loaded yet" passes there while a check
// for "loaded" fails.
bool tlsBackendMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    return maps.readAll().contains("/tls/libq");
}

// Writes content to a new file named name inside dir and returns that file's full path; an empty
// content still leaves a real zero-byte file, which is what the "empty" case needs to differ from
// the "missing" one.
QString write(const QTemporaryDir &dir, const char *name, const QByteArray &content)
{
    QFile file(dir.filePath(name));
    file.open(QIODevice::WriteOnly);
    file.write(content);
    return file.fileName();
}

// Returns the whole content of the file at path, used to build mixed or cut PEM files from the
// test PKI's own files.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

} // namespace

// An empty refusal means the file is accepted as a trust file; any other result must be a message
// that names the path. The cases cover a good file, a key followed by the CA, and files that are
// missing, empty, key-only, badly encoded, not DER, cut in half or a folder.
TEST(TrustFileTest, OnlyAFileWithAPemCertificateServes)
{
    QTemporaryDir dir;
    const TestPki pki = TestPki::make(dir.filePath("pki"));
    const QByteArray ca = contentOf(pki.caCertificate);
    const struct {
        const char *name;
        QString path;
        bool serves;
    } cases[] = {
        { .name = "the CA certificate", .path = pki.caCertificate, .serves = true },
        { .name = "a key before a certificate",
            .path = write(dir, "both.pem", contentOf(pki.serverKey) + ca),
            .serves = true },
        { .name = "missing", .path = dir.filePath("absent.pem"), .serves = false },
        { .name = "empty", .path = write(dir, "empty.pem", ""), .serves = false },
        { .name = "a private key only", .path = pki.serverKey, .serves = false },
        { .name = "a block that is not base64",
            .path
            = write(dir, "garbled.pem", "-----BEGIN CERTIFICATE-----\n!!notbase64!!\n-----END CERTIFICATE-----\n"),
            .serves = false },
        { .name = "a block that is not DER",
            .path = write(dir, "text.pem", "-----BEGIN CERTIFICATE-----\naGVsbG8=\n-----END CERTIFICATE-----\n"),
            .serves = false },
        { .name = "a block without its end", .path = write(dir, "cut.pem", ca.left(ca.size() / 2)), .serves = false },
        { .name = "a folder", .path = dir.path(), .serves = false },
    };
    for (const auto &c : cases) {
        const QString refusal = TrustFile::refusal(c.path);
        EXPECT_EQ(refusal.isEmpty(), c.serves) << c.name << ": " << refusal.toStdString();
        // Each refusal has to carry the path it refers to, so a user can tell which file was
        // turned down.
        if (!c.serves)
            EXPECT_TRUE(refusal.contains(c.path)) << c.name << ": " << refusal.toStdString();
    }
}

// Runs in a child process, which reports by exit code: 1 if making two sessions (one of them with
// a trust file that does not exist) already mapped the backend, 2 if asking for the SSL
// configuration still did not map it, and 0 only if the backend shows up at that first ask and not
// before.
TEST(URLSessionDeathTest, TlsBackendIsLoadedAtTheFirstRequestNotBefore)
{
    // A fresh process: this one may have loaded the backend already.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            URLSession system;
            URLSession trusting(TrustFile::configuration(QStringLiteral("/nonexistent.pem")));
            if (tlsBackendMapped())
                std::exit(1);
            system.sslConfiguration(); // what a request resolves first
            std::exit(tlsBackendMapped() ? 0 : 2);
        },
        testing::ExitedWithCode(0), "");
}

using TrustFileSessionTest = FakeApiTest;

// A session built from the fake API's CA file completes one request, and afterwards its SSL
// configuration holds exactly the certificates of that CA.
TEST_F(TrustFileSessionTest, ASessionTrustsTheFileAtItsFirstRequest)
{
    api().setRoutes({}, Reply { 200, "{}" });
    URLSession trusting(TrustFile::configuration(api().pki().caCertificate));
    auto client = std::make_shared<APIClient>(trusting, storage, false);
    EXPECT_NO_THROW(runTask(client->request<EmptyModel>(TestEndpoint(base(), "/config/info"))));
    EXPECT_EQ(trusting.sslConfiguration().caCertificates(), api().pki().caCertificates());
    // Exactly one request reached the fake API, so the certificates were in place at the first
    // request, with no retry.
    EXPECT_EQ(api().requestCount(), 1);
}
