#pragma once

#include "app/update/Appcast.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace kx {

class URLSession;

/// How a check for updates ended.
struct UpdateCheckResult {
    enum class Outcome {
        upToDate, ///< the feed's newest release is not newer than the running one
        pageOpened, ///< a newer release exists and its page was opened
        noPage, ///< a newer release exists but names no https page to open
        failed, ///< no feed address, a feed that is not https, or the feed could not be read
    };
    Outcome outcome = Outcome::failed;
    std::optional<AppcastItem> item;
    QString error;
};

/// Checks an update feed and offers the newest release: it fetches the feed
/// (https only) over the web-API client's network stack, picks the release with
/// the highest version and, when it is newer than the running version, opens its
/// web page in the browser. Nothing is downloaded or run.
class Updater : public QObject {
    Q_OBJECT
public:
    /// Answers the feed address to check; nothing while there is none.
    using FeedURLSource = std::function<std::optional<QString>()>;

    Updater(URLSession &session, FeedURLSource feedURL, QObject *parent = nullptr);

    /// Starts a check; its end is reported by checkFinished(). A check already running is left to finish.
    void checkForUpdates();
    /// One check, to its end.
    QCoro::Task<UpdateCheckResult> check();
    bool isChecking() const { return m_checking; }

signals:
    void checkFinished(const kx::UpdateCheckResult &result);

private:
    URLSession &m_session;
    FeedURLSource m_feedURL;
    bool m_checking = false;
};

} // namespace kx
