/*
 * Turns any failure of decoding an answer into an APIClientError. A decodingFailed on a parsed
 * tree is retried as the service's error envelope, other APIClientErrors pass through unchanged,
 * and anything else becomes decoding.
 */
#include "api/client/AnswerDecoding.h"

namespace kx {

void rethrowDecodingFailure(std::exception_ptr error, const JsonValue *tree)
{
    try {
        std::rethrow_exception(error);
    } catch (const APIClientError &failure) {
        if (failure.errorCase() != APIClientError::Case::decodingFailed || !tree)
            throw;
        std::optional<CodeMessageModel> envelope;
        try {
            // The already parsed tree is decoded again, so the body is not parsed twice.
            envelope = JsonDecoder(*tree).decode<BodyModel<CodeMessageModel>>().data;
        } catch (const std::exception &) {
            // Not the error envelope either: the record's own failure stands.
        }
        if (envelope)
            throw APIClientError::serverError(*envelope);
        throw;
    } catch (...) {
        throw APIClientError::decoding(error);
    }
}

} // namespace kx
