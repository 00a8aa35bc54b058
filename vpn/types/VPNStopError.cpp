/*
 * Wraps a failed stop's cause in an error with a prefixed message, and lets callers test for or
 * unwrap that wrapper in a stored exception pointer.
 */
#include "vpn/types/VPNStopError.h"

#include "platform/async/ErrorText.h"

namespace kx {

VPNStopError::VPNStopError(std::exception_ptr cause)
    : m_cause(std::move(cause))
    , m_text("the VPN was not stopped: " + describeError(m_cause).toStdString())
{ }

bool VPNStopError::is(const std::exception_ptr &error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const VPNStopError &) {
        return true;
    } catch (...) { }
    return false;
}

std::exception_ptr VPNStopError::unwrap(const std::exception_ptr &error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const VPNStopError &stop) {
        return stop.cause();
    } catch (...) { }
    // Anything that is not a VPNStopError, a null pointer included, comes back unchanged.
    return error;
}

} // namespace kx
