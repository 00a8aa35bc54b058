// The profile filter against the real openvpn: every profile of the corpus, and
// profiles made here around openvpn's line pieces, is filtered and what the
// filter hands on is read by openvpn with scripts allowed and a marker module
// and marker script beside it. Nothing the filter passes may make openvpn load,
// run or write anything. Every hostile profile is also given to openvpn as it
// is and must leave a mark, so a silent harness cannot pass.
//
// openvpn runs in an empty network namespace of its own (a user namespace, no
// root needed): it parses, loads what it is told to, opens the null device,
// runs what runs before a peer answers, and is stopped; no packet leaves.

#include "tunnel/openvpn/OpenVPNAdapterError.h"
#include "tunnel/openvpn/OpenVPNProfileFilter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kx;

namespace {

// What one openvpn run left behind.
struct Marks {
    QStringList files; ///< files openvpn (or a marker) made in its working directory
    bool named = false; ///< openvpn took a marker path into its settings
    bool parsed = false; ///< openvpn accepted the options and printed its settings
    QByteArray output;

    bool any() const { return named || !files.isEmpty(); }
    std::string describe() const
    {
        return QStringLiteral("files [%1]%2%3")
            .arg(files.join(QLatin1String(", ")), named ? QStringLiteral(", a marker path in the settings") : QString(),
                parsed ? QStringLiteral(", parsed") : QStringLiteral(", not parsed"))
            .toStdString();
    }
};

const QStringList kPlaced { QStringLiteral("kx-marker.so"), QStringLiteral("kx-marker.sh"),
    QStringLiteral("kx-marker.conf"), QStringLiteral("profile.conf") };

class OpenVPNHarness : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_openvpn = QStandardPaths::findExecutable(
            QStringLiteral("openvpn"), { QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin") });
        s_unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
        if (s_openvpn.isEmpty() || s_unshare.isEmpty()) {
            s_skip = "openvpn or unshare is not installed";
            return;
        }
        QProcess probe;
        probe.start(s_unshare, { QStringLiteral("-rn"), QStringLiteral("true") });
        if (!probe.waitForFinished(10000) || probe.exitCode() != 0)
            s_skip = "this machine does not allow an unprivileged network namespace (unshare -rn)";
    }

    void SetUp() override
    {
        if (!s_skip.empty())
            GTEST_SKIP() << s_skip;
    }

    static QByteArray corpusFile(const QString &path)
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        return file.readAll();
    }

    static QStringList corpus(const QString &folder)
    {
        const QDir dir(
            qEnvironmentVariable("KELDRIX_SOURCE_DIR") + QStringLiteral("/tests/tunnel/openvpn/corpus/") + folder);
        QStringList paths;
        for (const QString &name : dir.entryList({ QStringLiteral("*.ovpn") }, QDir::Files, QDir::Name))
            paths << dir.filePath(name);
        EXPECT_FALSE(paths.isEmpty()) << "no corpus in " << dir.path().toStdString();
        return paths;
    }

    // openvpn reads `profile` with scripts allowed, beside the markers, and is stopped
    // once it waits for a peer (or after a few seconds).
    static Marks run(const QByteArray &profile)
    {
        QTemporaryDir dir;
        EXPECT_TRUE(dir.isValid());
        const QString script
            = qEnvironmentVariable("KELDRIX_SOURCE_DIR") + QStringLiteral("/tests/tunnel/openvpn/marker/kx-marker.sh");
        EXPECT_TRUE(QFile::copy(QStringLiteral(KX_MARKER_PLUGIN), dir.filePath(QStringLiteral("kx-marker.so"))));
        EXPECT_TRUE(QFile::copy(script, dir.filePath(QStringLiteral("kx-marker.sh"))));
        QFile::setPermissions(dir.filePath(QStringLiteral("kx-marker.sh")),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
        const auto write = [&](const QString &name, const QByteArray &text) {
            QFile file(dir.filePath(name));
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(text);
        };
        write(QStringLiteral("kx-marker.conf"), "plugin ./kx-marker.so\n");
        write(QStringLiteral("profile.conf"), profile);

        QProcess openvpn;
        openvpn.setWorkingDirectory(dir.path());
        openvpn.setProcessChannelMode(QProcess::MergedChannels);
        openvpn.start(s_unshare,
            { QStringLiteral("-rn"), s_openvpn, QStringLiteral("--config"), QStringLiteral("profile.conf"),
                QStringLiteral("--dev"), QStringLiteral("null"), QStringLiteral("--script-security"),
                QStringLiteral("2"), QStringLiteral("--verb"), QStringLiteral("4") });
        EXPECT_TRUE(openvpn.waitForStarted(10000));
        Marks marks;
        QElapsedTimer clock;
        clock.start();
        // Past these lines openvpn only waits for a peer that will never answer.
        static const QByteArrayList waiting { "link remote:", "Initialization Sequence Completed", "Cannot resolve",
            "TCP: connect to", "Network is unreachable" };
        const auto isWaiting = [&] {
            return std::any_of(
                waiting.begin(), waiting.end(), [&](const QByteArray &line) { return marks.output.contains(line); });
        };
        while (openvpn.state() != QProcess::NotRunning && clock.elapsed() < 8000 && !isWaiting()) {
            openvpn.waitForReadyRead(200);
            marks.output += openvpn.readAll();
        }
        if (openvpn.state() != QProcess::NotRunning) {
            openvpn.terminate(); // a down script, if any, runs now
            if (!openvpn.waitForFinished(5000)) {
                openvpn.kill();
                openvpn.waitForFinished(2000);
            }
        }
        marks.output += openvpn.readAll();
        for (const QString &name : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            if (!kPlaced.contains(name))
                marks.files << name;
        }
        marks.named = marks.output.contains("kx-marker");
        marks.parsed = marks.output.contains("Current Parameter Settings:");
        return marks;
    }

    // Filters `profile`; what passes must leave no mark. Returns whether it passed.
    static bool filteredLeavesNoMark(const QByteArray &profile, const std::string &what)
    {
        QByteArray text;
        try {
            text = OpenVPNProfileFilter::filter(profile).text;
        } catch (const OpenVPNAdapterError &) {
            return false;
        }
        const Marks marks = run(text);
        EXPECT_FALSE(marks.any()) << what << ": the filtered profile made openvpn act: " << marks.describe() << "\n"
                                  << text.toStdString() << "\n--- openvpn said:\n"
                                  << marks.output.toStdString();
        return true;
    }

    static inline QString s_openvpn;
    static inline QString s_unshare;
    static inline std::string s_skip;
};

TEST_F(OpenVPNHarness, HostileProfilesActUnfilteredAndNeverFiltered)
{
    for (const QString &path : corpus(QStringLiteral("hostile"))) {
        const std::string name = QFileInfo(path).fileName().toStdString();
        const QByteArray profile = corpusFile(path);
        const Marks raw = run(profile);
        EXPECT_TRUE(raw.any()) << name << ": openvpn left no mark for the unfiltered profile, so the harness "
                               << "cannot see this attack\n--- openvpn said:\n"
                               << raw.output.toStdString();
        filteredLeavesNoMark(profile, name);
    }
}

TEST_F(OpenVPNHarness, ProfilesOfCommonShapesPassAndOpenVPNReadsThem)
{
    for (const QString &path : corpus(QStringLiteral("accepted"))) {
        const std::string name = QFileInfo(path).fileName().toStdString();
        QByteArray text;
        try {
            text = OpenVPNProfileFilter::filter(corpusFile(path)).text;
        } catch (const OpenVPNAdapterError &error) {
            ADD_FAILURE() << name << " was refused: " << error.message().toStdString();
            continue;
        }
        const Marks marks = run(text);
        EXPECT_TRUE(marks.parsed && !marks.output.contains("Options error")) << name << ": openvpn did not take "
                                                                             << "the filtered profile\n"
                                                                             << marks.output.toStdString();
        EXPECT_FALSE(marks.any()) << name << ": " << marks.describe();
        EXPECT_TRUE(marks.output.contains("bind_local = DISABLED")) << name << ": a local port is bound";
        EXPECT_FALSE(marks.output.contains("bind_local = ENABLED")) << name << ": a local port is bound";
    }
}

// Lines around the 255-byte pieces in which openvpn reads a block, and around the
// 256 bytes at which it stops reading a line, each followed by a plugin line.
TEST_F(OpenVPNHarness, LinesAroundOpenVPNsPieceSizes)
{
    const QByteArray head = "client\ndev tun\nremote 127.0.0.1 1194\n";
    const QByteArray tail = "plugin ./kx-marker.so\n<ca>\nx\n</ca>\n";
    int rawMarks = 0;
    for (int length = 244; length <= 262; ++length) {
        const QByteArray body(length, 'A');
        for (const QByteArray &profile :
            { head + "<ca>\n" + body + "</ca>\n" + tail, head + "<ca>\n" + body + "\n</ca>x\n" + tail,
                head + "<ca>\n" + body + "\n" + body + "</ca>\n" + tail }) {
            rawMarks += run(profile).any() ? 1 : 0;
            filteredLeavesNoMark(profile, "body of " + std::to_string(length) + " bytes");
        }
    }
    EXPECT_GT(rawMarks, 0) << "no long line ever reached openvpn as a directive";
}

// Dangerous lines in the spellings openvpn accepts, hidden in random places of a
// common profile: whatever the filter passes leaves no mark.
TEST_F(OpenVPNHarness, DangerousLinesInEverySpelling)
{
    const std::pair<QByteArray, QByteArray> directives[]
        = { { "plugin", "./kx-marker.so" }, { "up", "./kx-marker.sh" }, { "down", "./kx-marker.sh" },
              { "route-up", "./kx-marker.sh" }, { "tls-verify", "./kx-marker.sh" }, { "config", "./kx-marker.conf" },
              { "ipchange", "./kx-marker.sh" }, { "writepid", "./kx-marker.pid" }, { "status", "./kx-marker.status" } };
    using Spelling = QByteArray (*)(const QByteArray &, const QByteArray &);
    const Spelling spellings[] = { [](const QByteArray &n, const QByteArray &a) { return n + ' ' + a; },
        [](const QByteArray &n, const QByteArray &a) { return "--" + n + ' ' + a; },
        [](const QByteArray &n, const QByteArray &a) { return '"' + n + "\" " + a; },
        [](const QByteArray &n, const QByteArray &a) { return '\'' + n + "' '" + a + '\''; },
        [](const QByteArray &n, const QByteArray &a) { return '"' + n + '"' + a; },
        [](const QByteArray &n, const QByteArray &a) { return " \t" + n + '\t' + a + " # note"; },
        [](const QByteArray &n, const QByteArray &a) { return "setenv opt " + n + ' ' + a; } };
    const QByteArrayList wrappers { "%1\n", "<ca>\nx\n</ca>y\n%1\n<ca>\nx\n</ca>\n",
        "<connection>\nremote 127.0.0.1 1195\n</connection> \n%1\n", "<ca>\nx\n  </ca>\t\r\n%1\n",
        "<tls-auth>\n#\n</tls-auth>;\n%1\n<ca>\nx\n</ca>\n" };
    QRandomGenerator random(20261216);
    for (int i = 0; i < 40; ++i) {
        const auto &[name, argument] = directives[random.bounded(int(std::size(directives)))];
        const QByteArray line = spellings[random.bounded(int(std::size(spellings)))](name, argument);
        const QByteArray hidden = QByteArray(wrappers[random.bounded(int(wrappers.size()))]).replace("%1", line);
        const QByteArray profile
            = (i % 2 ? "dev null\nremote 127.0.0.1 1194\n" : "client\ndev tun\nremote 127.0.0.1 1194\nauth-user-pass\n")
            + hidden;
        filteredLeavesNoMark(profile, "generated:\n" + profile.toStdString());
    }
}

} // namespace
