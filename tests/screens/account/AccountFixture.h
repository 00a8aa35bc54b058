/*
 * Test fixture for the account screens. It records, in order, every popup shown through an
 * AppState and every popup or list-refresh notification posted, as strings in popups. For the
 * test's duration it points XDG_CONFIG_HOME at a temporary directory, so autostart files land
 * there. It can also make the store's SQLite file reject writes to one table through triggers.
 */
#pragma once

// The account screens' view models over the screens' test ground, with every popup they
// raise written down in order by name.

#include "app/state/AppState.h"
#include "app/utility/AppNotification.h"
#include "platform/async/NotificationCenter.h"
#include "tests/screens/support/ScreenFixture.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>

namespace kxtest {

// Every kind not listed here comes back as other, so tests cannot tell those kinds apart in
// popups.
inline const char *popupCaseName(kx::PopupType::Kind kind)
{
    using K = kx::PopupType::Kind;
    switch (kind) {
    case K::empty:
        return "empty";
    case K::indicator:
        return "indicator";
    case K::networkError:
        return "networkError";
    case K::disconnect:
        return "disconnect";
    case K::reset:
        return "reset";
    case K::resetFail:
        return "resetFail";
    case K::resetComplete:
        return "resetComplete";
    case K::logout:
        return "logout";
    case K::saveSetting:
        return "saveSetting";
    case K::shortcutFail:
        return "shortcutFail";
    case K::saveFail:
        return "saveFail";
    default:
        return "other";
    }
}

class AccountFixture : public ScreenFixture {
protected:
    /// "show:<case>" for AppState.showPopup, "post:<case>" for a posted popup, "post:List_Refresh".
    QStringList popups;
    QTemporaryDir config;
    // Captured when the fixture is constructed, before SetUp changes the variable, and put back in
    // TearDown.
    QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
    // Used as the context object of every connection made here, so the lambdas stop firing once
    // the fixture is destroyed instead of writing to freed members.
    QObject observer;

    void SetUp() override
    {
        ScreenFixture::SetUp();
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        // Each watch call adds one more connection, so calling it twice for the same AppState
        // records each popup twice.
        watch(*state);
        QObject::connect(&kx::NotificationCenter::shared(), &kx::NotificationCenter::posted, &observer,
            [this](const kx::Notification &n) {
                if (n.name == kx::AppNotification::pushPopup)
                    popups << QStringLiteral("post:") + popupCaseName(kx::AppNotification::popup(n).kind());
                else if (n.name == kx::AppNotification::listRefresh)
                    popups << QStringLiteral("post:List_Refresh");
            });
    }
    void TearDown() override
    {
        qputenv("XDG_CONFIG_HOME", savedConfig);
        ScreenFixture::TearDown();
    }

    /// Writes down what `appState` shows.
    void watch(kx::AppState &appState)
    {
        QObject::connect(&appState, &kx::AppState::rootPopupChanged, &observer,
            [this, &appState] { popups << QStringLiteral("show:") + popupCaseName(appState.rootPopup().kind()); });
    }

    QString autostartPath() const { return config.filePath(QStringLiteral("autostart/KELDRIX.desktop")); }

    /// Makes the store refuse every write to `table` from now on, as a full disk would.
    void refuseWritesTo(const QString &table) const { runOnFile(table, true); }
    void allowWritesTo(const QString &table) const { runOnFile(table, false); }

private:
    // For a table T this opens a second connection named refuse-T to the store's file. It then
    // creates or drops triggers such as refuse_T_INSERT that run before each write and abort with
    // disk full. Dropping uses IF EXISTS, so allowing twice passes; creating has no such guard, so
    // refusing the same table twice without an allow in between fails the assertion.
    void runOnFile(const QString &table, bool refuse) const
    {
        const QString name = QStringLiteral("refuse-") + table;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(file.container.filePath);
            // A failed ASSERT here returns only from runOnFile, not from the calling test.
            ASSERT_TRUE(db.open());
            QSqlQuery query(db);
            for (const char *event : { "INSERT", "UPDATE", "DELETE" }) {
                const QString drop = QStringLiteral("DROP TRIGGER IF EXISTS refuse_%1_%2");
                const QString create = QStringLiteral("CREATE TRIGGER refuse_%1_%2 BEFORE %2 ON %1 "
                                                      "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
                ASSERT_TRUE(query.exec((refuse ? create : drop).arg(table, QString::fromLatin1(event))));
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
};

} // namespace kxtest
