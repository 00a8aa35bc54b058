#pragma once

#include <QString>
#include <exception>

namespace kx {

/// One line that says what an error is: the exception's what() text, "no error"
/// for an empty pointer, "unknown error" for a thrown value that is no
/// std::exception. For logs and error reports.
QString describeError(const std::exception_ptr &error);

} // namespace kx
