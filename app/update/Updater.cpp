/*
 * Runs one update check as a coroutine: it reads the feed address, fetches it over https, parses
 * the appcast and compares the newest version with the running one. The result is either returned
 * from check() or emitted by checkFinished(). m_checking is true only while the network fetch is
 * pending.
 */
#include "app/update/Updater.h"

#include "api/client/URLSession.h"
#include "app/bundle/AppBundle.h"
#include "app/update/UpdateRepository.h"
#include "app/utility/Utility.h"

#include <QPointer>

namespace kx {

namespace {

UpdateCheckResult failure(QString error)
{
    UpdateCheckResult result;
    result.outcome = UpdateCheckResult::Outcome::failed;
    result.error = std::move(error);
    return result;
}

} // namespace

Updater::Updater(URLSession &session, FeedURLSource feedURL, QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_feedURL(std::move(feedURL))
{ }

void Updater::checkForUpdates()
{
    if (m_checking)
        return;
    // The QPointer is a parameter, not a capture, so it lives in the coroutine frame after the
    // temporary lambda is gone. A call while a fetch is pending returns without any signal.
    [](QPointer<Updater> self) -> QCoro::Task<void> {
        const UpdateCheckResult result = co_await self->check();
        if (self)
            emit self->checkFinished(result);
    }(QPointer<Updater>(this));
}

QCoro::Task<UpdateCheckResult> Updater::check()
{
    // Watches for this object's destruction across the await below; after it, members are touched
    // only if self is still set.
    QPointer<Updater> self(this);
    const auto address = m_feedURL ? m_feedURL() : std::nullopt;
    if (!address)
        co_return failure(QStringLiteral("no update feed address"));
    const QUrl url(*address, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        co_return failure(QStringLiteral("the update feed address is not https"));

    // Set only after the address is accepted, so early failures never mark a check as running.
    m_checking = true;
    URLResponse answer;
    try {
        URLRequest request;
        request.url = url;
        request.timeoutInterval = std::chrono::seconds(30);
        answer = co_await m_session.data(std::move(request));
    } catch (const std::exception &error) {
        if (self)
            self->m_checking = false;
        co_return failure(QString::fromUtf8(error.what()));
    }
    if (!self)
        co_return failure(QStringLiteral("the updater went away"));
    m_checking = false;
    // Only 2xx counts; a 304 or a redirect status left here is a failure.
    if (answer.statusCode < 200 || answer.statusCode > 299)
        co_return failure(QStringLiteral("the update feed answered HTTP %1").arg(answer.statusCode));

    std::optional<AppcastItem> newest;
    try {
        newest = newestItem(parseAppcast(answer.body));
    } catch (const std::exception &error) {
        co_return failure(QString::fromUtf8(error.what()));
    }
    UpdateCheckResult result;
    result.item = newest;
    const QString running = AppBundle::shortVersion().value_or(QString());
    // A missing running version becomes empty, which makes isVersionOlder() false, so the result
    // is upToDate. For example, running 1.2 against a newest 1.3 goes on to open the page.
    if (!newest || !isVersionOlder(running, newest->version)) {
        result.outcome = UpdateCheckResult::Outcome::upToDate;
        co_return result;
    }
    // openURL runs only when there is a page; a page that fails to open also gives noPage.
    const bool opened = newest->page && openURL(newest->page->toString(QUrl::FullyEncoded));
    result.outcome = opened ? UpdateCheckResult::Outcome::pageOpened : UpdateCheckResult::Outcome::noPage;
    co_return result;
}

} // namespace kx
