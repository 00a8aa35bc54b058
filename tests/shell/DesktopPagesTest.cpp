// Web pages go to the desktop's own opener (on a real X display: offscreen has none), and
// the user is told when no page could be opened.
#include "shell/DesktopPages.h"

#include "app/utility/AppNotification.h"
#include "app/utility/Utility.h"
#include "tests/support/Files.h"
#include "tests/support/RunTask.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <vector>

using namespace kx;
using kxtest::contents;
using kxtest::writeFile;

namespace {

TEST(DesktopPagesTest, pagesGoToTheDesktopsOpenerAndTheUserHearsWhenNoneCanOpenThem)
{
    QTemporaryDir bin, empty;
    const QString record = bin.filePath("opened");
    // The desktop's opener as a script of our own that notes what it was asked to open.
    ASSERT_TRUE(writeFile(bin.filePath("xdg-open"), "#!/bin/sh\nprintf '%s' \"$1\" > '" + record.toUtf8() + "'\n"));
    QFile::setPermissions(bin.filePath("xdg-open"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qunsetenv("BROWSER");
    qunsetenv("DEFAULT_BROWSER");
    QObject context;
    std::vector<PopupType::Kind> told;
    NotificationCenter::shared().observe(AppNotification::pushNotice, &context,
        [&](const Notification &notification) { told.push_back(AppNotification::popup(notification).kind()); });
    openPagesWithTheDesktop();

    struct Case {
        const char *name;
        QByteArray path;
        bool opens;
    };
    const Case cases[] = {
        // First: the toolkit keeps the first opener it finds for the process.
        { .name = "no opener, no browser", .path = empty.path().toUtf8(), .opens = false },
        { .name = "an opener", .path = bin.path().toUtf8(), .opens = true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        told.clear();
        QFile::remove(record);
        qputenv("PATH", c.path);
        EXPECT_EQ(openURL("https://www.example.com/my/ip-change"), c.opens);
        if (c.opens)
            EXPECT_TRUE(kxtest::spinUntil([&] { return contents(record) == "https://www.example.com/my/ip-change"; }));
        EXPECT_EQ(told, c.opens ? std::vector<PopupType::Kind> {} : std::vector { PopupType::Kind::pageOpenFail });
    }
    qputenv("PATH", path);
    setURLOpener([](const QUrl &) { return false; });
}

} // namespace
