#pragma once

// How the client reads the body of a 2xx answer as T: the record first, the service's
// error envelope when a member of the record is missing, null or of the wrong kind.
//
//   auto page = decodeAnswerBody<PageBodyModel<ServiceModel>>(body);
//
// Errors: APIClientError only. decodingFailed becomes serverError when the body is the
// error envelope; other APIClientErrors pass unchanged; anything else (no JSON, a plain
// read that failed) is `decoding`. EmptyModel answers are not read.

#include "api/base/APIClientError.h"
#include "api/envelope/BodyModel.h"
#include "api/envelope/CodeMessageModel.h"
#include "api/envelope/EmptyModel.h"
#include "api/json/JsonDecoder.h"
#include "api/json/JsonReader.h"

#include <QByteArray>
#include <exception>
#include <optional>
#include <type_traits>

namespace kx {

/// Maps a failure of decoding `tree` (absent when the body was no JSON) as described above.
[[noreturn]] void rethrowDecodingFailure(std::exception_ptr error, const JsonValue *tree);

template <typename T> T decodeAnswerBody(const QByteArray &body)
{
    if constexpr (std::is_same_v<T, EmptyModel>) {
        return EmptyModel {};
    } else {
        std::optional<JsonValue> tree;
        try {
            tree = JsonReader::parse(body);
            return JsonDecoder(*tree).decode<T>();
        } catch (...) {
            rethrowDecodingFailure(std::current_exception(), tree ? &*tree : nullptr);
        }
    }
}

} // namespace kx
