// The autostart entry as the desktop session reads it: GLib's desktop-entry parser
// reads the file back and launches it.
#include "platform/autostart/AutostartEntry.h"

#include "tests/support/RunTask.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#undef signals
#include <gio/gdesktopappinfo.h>

using namespace kx;

namespace {

class AutostartEntryTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
    QByteArray savedHome = qgetenv("HOME");

    void SetUp() override { qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8()); }
    void TearDown() override
    {
        qputenv("XDG_CONFIG_HOME", savedConfig);
        qputenv("HOME", savedHome);
    }
    QString entryPath() const { return dir.filePath(QStringLiteral("config/autostart/KELDRIX.desktop")); }

    /// The program the entry's Exec names, as GLib reads it; empty when GLib refuses the entry.
    static QString execProgram(const QString &path)
    {
        GDesktopAppInfo *info = g_desktop_app_info_new_from_filename(path.toUtf8().constData());
        if (!info)
            return {};
        gchar *exec = g_desktop_app_info_get_string(info, "Exec");
        gint argc = 0;
        gchar **argv = nullptr;
        QString program;
        if (exec && g_shell_parse_argv(exec, &argc, &argv, nullptr) && argc == 1)
            program = QString::fromUtf8(argv[0]);
        g_strfreev(argv);
        g_free(exec);
        g_object_unref(info);
        return program;
    }

    /// Launches the entry as the session would and returns the path the started program saw as its own.
    QString launch(const QString &path) const
    {
        GDesktopAppInfo *info = g_desktop_app_info_new_from_filename(path.toUtf8().constData());
        if (!info)
            return QStringLiteral("<refused>");
        GError *error = nullptr;
        const bool started = g_app_info_launch(G_APP_INFO(info), nullptr, nullptr, &error);
        g_object_unref(info);
        if (!started) {
            const QString text = QString::fromUtf8(error->message);
            g_error_free(error);
            return QStringLiteral("<not started: ") + text + QLatin1Char('>');
        }
        const QString mark = dir.filePath(QStringLiteral("mark"));
        kxtest::spinUntil([&] { return QFileInfo(mark).size() > 0; }, std::chrono::seconds(10));
        QFile file(mark);
        if (!file.open(QIODevice::ReadOnly))
            return QStringLiteral("<did not run>");
        return QString::fromUtf8(file.readAll());
    }

    /// A program at `relative` (below the test folder) that writes the path it was started as.
    QString program(const QString &relative) const
    {
        const QString path = dir.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        const QByteArray mark = dir.filePath(QStringLiteral("mark")).toUtf8();
        file.write("#!/bin/sh\nprintf '%s' \"$0\" > '" + mark + ".tmp' && mv '" + mark + ".tmp' '" + mark + "'\n");
        file.close();
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return path;
    }
};

TEST_F(AutostartEntryTest, TheSessionStartsExactlyTheProgramNamed)
{
    // Folder names that a careless Exec line would split, expand or read as field codes.
    const QStringList folders { QStringLiteral("plain"), QStringLiteral("with space"), QStringLiteral("quote\"d"),
        QStringLiteral("dollar$HOME"), QStringLiteral("back`tick`"), QStringLiteral("back\\slash"),
        QStringLiteral("한글 폴더") };
    for (const QString &folder : folders) {
        SCOPED_TRACE(folder.toStdString());
        QFile::remove(dir.filePath(QStringLiteral("mark")));
        const QString path = program(folder + QStringLiteral("/KELDRIX"));
        AutostartEntry entry(QStringLiteral("KELDRIX"), path);
        entry.setEnabled(true);
        EXPECT_EQ(entry.path(), entryPath());
        EXPECT_TRUE(entry.isEnabled());
        EXPECT_EQ(launch(entryPath()), path);
    }
}

TEST_F(AutostartEntryTest, TheApplicationsEntryNamesTheRunningExecutableAndIsGoneWhenSwitchedOff)
{
    const AutostartEntry entry = AutostartEntry::forApplication();
    EXPECT_FALSE(entry.isEnabled());
    entry.setEnabled(true);
    const QString running = QCoreApplication::applicationFilePath();
    ASSERT_TRUE(QDir::isAbsolutePath(running));
    EXPECT_EQ(execProgram(entryPath()), running);

    // Another program's entry in the same folder is left alone.
    QFile other(dir.filePath(QStringLiteral("config/autostart/other.desktop")));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();

    entry.setEnabled(false);
    EXPECT_FALSE(QFileInfo::exists(entryPath()));
    EXPECT_FALSE(entry.isEnabled());
    EXPECT_TRUE(other.exists());
    entry.setEnabled(false); // nothing to remove is no failure
}

TEST_F(AutostartEntryTest, TheConfigFolderFollowsTheBaseDirectoryRules)
{
    qputenv("HOME", dir.filePath(QStringLiteral("home")).toUtf8());
    for (const QByteArray &value : { QByteArray(), QByteArray("relative/config") }) {
        qputenv("XDG_CONFIG_HOME", value);
        EXPECT_EQ(AutostartEntry(QStringLiteral("KELDRIX"), QStringLiteral("/usr/bin/KELDRIX")).path(),
            dir.filePath(QStringLiteral("home/.config/autostart/KELDRIX.desktop")));
    }
}

TEST_F(AutostartEntryTest, AnEntryTheSessionSkipsReadsAsOffAndFailuresAreReported)
{
    QDir().mkpath(dir.filePath(QStringLiteral("config/autostart")));
    for (const QByteArray &line : { QByteArray("Hidden=true"), QByteArray("X-GNOME-Autostart-enabled=false") }) {
        QFile file(entryPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Desktop Entry]\nType=Application\nExec=/usr/bin/true\n" + line + "\n");
        file.close();
        EXPECT_FALSE(AutostartEntry(QStringLiteral("KELDRIX"), QStringLiteral("/usr/bin/true")).isEnabled())
            << line.constData();
    }

    // The folder cannot be made: a file stands where it should be.
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("blocked")).toUtf8());
    QFile blocker(dir.filePath(QStringLiteral("blocked/autostart")));
    QDir().mkpath(dir.filePath(QStringLiteral("blocked")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const AutostartEntry entry(QStringLiteral("KELDRIX"), QStringLiteral("/usr/bin/true"));
    EXPECT_THROW(entry.setEnabled(true), AutostartError);
    EXPECT_FALSE(entry.isEnabled());

    // A path that cannot stand on one line is refused, not written.
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
    QFile::remove(entryPath());
    // So is one with a `%`: GLib would look for the doubled name and skip the entry.
    for (const QString &path : { QStringLiteral("/tmp/a\nExec=/bin/evil"), QStringLiteral("/tmp/percent%u/KELDRIX") }) {
        EXPECT_THROW(AutostartEntry(QStringLiteral("KELDRIX"), path).setEnabled(true), AutostartError);
        EXPECT_FALSE(QFileInfo::exists(entryPath()));
    }
}

} // namespace
