#pragma once

#include <QString>
#include <optional>

namespace kx {

class JsonDecoder;
class JsonValue;

/// The virtual bank account of a payment made by virtual account.
struct VirtualAccountInfoModel {
    QString provider;
    std::optional<QString> accountHolder;
    QString accountNumber;
    QString virtualDueDate;

    static constexpr const char *providerKey = "provider";
    static constexpr const char *accountHolderKey = "accHolder";
    static constexpr const char *accountNumberKey = "accNum";
    static constexpr const char *virtualDueDateKey = "virtDueDate";

    static VirtualAccountInfoModel decode(const JsonDecoder &decoder);
    JsonValue encode() const;
};

} // namespace kx
