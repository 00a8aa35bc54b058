#include "platform/async/Detach.h"

#include "platform/async/CancelToken.h"
#include "platform/async/ErrorText.h"

namespace kx {

Q_LOGGING_CATEGORY(lcAsync, "keldrix.platform.async")

namespace detail {

void logEscapedException(const char *what, std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const CancellationError &) {
        qCDebug(lcAsync, "%s: cancelled", what);
    } catch (...) {
        // Nobody awaits a detached task: the log is the only place its failure can go.
        qCWarning(lcAsync, "%s failed: %s", what, qUtf8Printable(describeError(error)));
    }
}

} // namespace detail

} // namespace kx
