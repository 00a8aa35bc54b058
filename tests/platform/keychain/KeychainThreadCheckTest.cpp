// In a GUI application, a Secret Service request made on the GUI thread aborts in builds with thread
// checks (debug and sanitizer builds): a keyring that does not answer would freeze the window there.
// The same requests on the keychain's thread go through.
#include "platform/keychain/KeychainThreadCheck.h"

#include "platform/keychain/KeychainWorker.h"
#include "platform/keychain/SecretServiceKeychain.h"
#include "tests/support/RunTask.h"

#include <functional>
#include <gtest/gtest.h>

using namespace kx::keychain;

namespace {

struct Request {
    const char *name;
    std::function<KeychainStatus(SecretServiceKeychain &)> call;
};

KeychainAttributes probe()
{
    KeychainAttributes attributes;
    attributes.service = QStringLiteral("thread-check");
    return attributes;
}

const Request requests[] = {
    { .name = "find",
        .call =
            [](SecretServiceKeychain &k) {
                KeychainItem item;
                return k.find(probe(), &item);
            } },
    { .name = "add", .call = [](SecretServiceKeychain &k) { return k.add(probe(), "v"); } },
    { .name = "save", .call = [](SecretServiceKeychain &k) { return k.save(probe(), "v"); } },
    { .name = "remove", .call = [](SecretServiceKeychain &k) { return k.remove(probe()); } },
    { .name = "findByReference",
        .call =
            [](SecretServiceKeychain &k) {
                KeychainItem item;
                return k.findByReference("/org/freedesktop/secrets/collection/login/1", &item);
            } },
};

TEST(KeychainThreadCheckTest, ASecretServiceRequestOnTheGuiThreadAborts)
{
    if (!threadChecksEnabled())
        GTEST_SKIP() << "this build makes no thread checks (only debug and sanitizer builds do)";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    enforceOffGuiThread();
    SecretServiceKeychain keychain;
    for (const Request &request : requests) {
        SCOPED_TRACE(request.name);
        EXPECT_DEATH(request.call(keychain), "on the GUI thread");
    }
}

TEST(KeychainThreadCheckTest, TheSameRequestsOnTheKeychainThreadGoThrough)
{
    SecretServiceKeychain keychain;
    for (const Request &request : requests) {
        SCOPED_TRACE(request.name);
        const auto call = [&] { return request.call(keychain); };
        const KeychainStatus status = kxtest::runTask(KeychainWorker::shared().run(call));
        EXPECT_NE(status, KeychainStatus::ServiceUnavailable);
        EXPECT_NE(status, KeychainStatus::Failed);
    }
}

} // namespace
