#include "api/models/payment/VirtualAccountInfoModel.h"

#include "api/json/JsonDecoder.h"
#include "api/json/JsonEncoder.h"

namespace kx {

// Reads and writes a virtual bank account. Provider, account number and due date must read, or the
// caller's readPart leaves the detail without an account.
VirtualAccountInfoModel VirtualAccountInfoModel::decode(const JsonDecoder &decoder)
{
    auto c = decoder.container();
    VirtualAccountInfoModel model;
    model.provider = c.safeDecode<QString>(providerKey);
    // Only the holder may be missing, and encode then omits accHolder.
    model.accountHolder = c.safeDecodeIfPresent<QString>(accountHolderKey);
    model.accountNumber = c.safeDecode<QString>(accountNumberKey);
    model.virtualDueDate = c.safeDecode<QString>(virtualDueDateKey);
    return model;
}

JsonValue VirtualAccountInfoModel::encode() const
{
    JsonEncoder e;
    e.encodeIfPresent(accountHolderKey, accountHolder);
    e.encode(accountNumberKey, accountNumber);
    e.encode(virtualDueDateKey, virtualDueDate);
    e.encode(providerKey, provider);
    return std::move(e).value();
}

} // namespace kx
