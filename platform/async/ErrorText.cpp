#include "platform/async/ErrorText.h"

namespace kx {

QString describeError(const std::exception_ptr &error)
{
    if (!error)
        return QStringLiteral("no error");
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        // Only a description is wanted; the error itself stays with its holder.
        return QStringLiteral("unknown error");
    }
}

} // namespace kx
