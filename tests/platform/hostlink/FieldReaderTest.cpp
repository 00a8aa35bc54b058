/*
 * Table-driven test of FieldReader on a JSON object. Each case reads key "k" with one accessor and
 * compares either the rendered result or the refusal. A refusal is a PlatformError with
 * HostError::badRequest whose message joins the reader's label and the field name, so the label
 * "profile" and key k give "malformed profile field k". Absence gives defaults for arrays, flags
 * and integers, but required text refuses both absence and null.
 */
#include "platform/hostlink/FieldReader.h"

#include "platform/hostlink/PlatformError.h"

#include <QJsonDocument>
#include <functional>
#include <gtest/gtest.h>

using namespace kx;
using namespace kx::hostlink;

namespace {

// Text that is not valid JSON, or not an object, yields an empty object.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(text).object();
}

} // namespace

TEST(FieldReaderTest, EachReaderTakesItsTypeAndRefusesAnyOther)
{
    // "value" renders what was read; an empty refusal means the read must succeed.
    struct Case {
        const char *name;
        const char *record;
        // Calls one accessor and renders the result as text so that all accessors fit one column.
        std::function<QString(const FieldReader &)> read;
        QString value;
        // Empty means the read must succeed; otherwise it is the expected exception message.
        QString refusal;
    };
    const auto text = [](const FieldReader &f) { return f.text("k"); };
    const auto optionalText = [](const FieldReader &f) { return f.optionalText("k").value_or("<none>"); };
    const auto object = [](const FieldReader &f) {
        // The rendered value is the number of keys in the object.
        return f.optionalObject("k") ? QString::number(f.optionalObject("k")->size()) : QStringLiteral("<none>");
    };
    // An absent array reads as empty, which renders as "0".
    const auto array = [](const FieldReader &f) { return QString::number(f.array("k").size()); };
    const auto flag = [](const FieldReader &f) { return f.flag("k") ? QStringLiteral("yes") : QStringLiteral("no"); };
    const auto integer = [](const FieldReader &f) { return QString::number(f.integer("k")); };
    const Case cases[] = {
        { "required text", R"({"k":"a"})", text, "a", {} },
        { "required text absent", R"({})", text, {}, "malformed profile field k" },
        { "required text null", R"({"k":null})", text, {}, "malformed profile field k" },
        { "optional text absent", R"({})", optionalText, "<none>", {} },
        { "optional text null", R"({"k":null})", optionalText, "<none>", {} },
        { "optional text number", R"({"k":1})", optionalText, {}, "malformed profile field k" },
        { "object", R"({"k":{"a":1}})", object, "1", {} },
        { "object null", R"({"k":null})", object, "<none>", {} },
        { "object as array", R"({"k":[]})", object, {}, "malformed profile field k" },
        { "array", R"({"k":[1,2]})", array, "2", {} },
        { "array absent", R"({})", array, "0", {} },
        { "array as text", R"({"k":"x"})", array, {}, "malformed profile field k" },
        { "flag", R"({"k":true})", flag, "yes", {} },
        { "flag absent", R"({})", flag, "no", {} },
        { "flag as number", R"({"k":1})", flag, {}, "malformed profile field k" },
        { "integer", R"({"k":7})", integer, "7", {} },
        { "integer absent", R"({})", integer, "0", {} },
        { "integer as text", R"({"k":"7"})", integer, {}, "malformed profile field k" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QJsonObject object = json(c.record);
        // The label given here is the word that appears in each refusal message.
        const FieldReader fields(object, QStringLiteral("profile"));
        try {
            // If the read throws, both checks are skipped and the catch compares the refusal; if
            // it does not throw but a refusal was expected, the second check fails.
            EXPECT_EQ(c.read(fields), c.value);
            EXPECT_TRUE(c.refusal.isEmpty()) << "read without refusal";
        } catch (const PlatformError &error) {
            EXPECT_EQ(error.code(), HostError::badRequest);
            EXPECT_EQ(error.message(), c.refusal);
        }
    }
}
