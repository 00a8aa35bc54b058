#pragma once

// Enumerations with text raw values.
//
// An enumeration gets its raw values by specialising RawValues with a table:
//
//   template <> struct RawValues<OSPlatform> {
//       static constexpr std::pair<OSPlatform, std::string_view> table[] = {
//           {OSPlatform::iOS, "ios"}, {OSPlatform::macOS, "mac"}};
//   };
//
// Then rawValue(e) gives the text, fromRawValue<E>(text) the case (exact match,
// letter case counts), and the JSON layer reads and writes it as its raw text.

#include <QString>
#include <optional>
#include <string_view>
#include <utility>

namespace kx {

template <typename E> struct RawValues;

template <typename E>
concept RawValueEnum = std::is_enum_v<E> && requires
{
    RawValues<E>::table;
};

template <RawValueEnum E> std::string_view rawValueView(E value)
{
    for (const auto &[item, text] : RawValues<E>::table) {
        if (item == value)
            return text;
    }
    return {};
}

template <RawValueEnum E> QString rawValue(E value)
{
    auto text = rawValueView(value);
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

template <RawValueEnum E> std::optional<E> fromRawValue(std::string_view text)
{
    for (const auto &[item, raw] : RawValues<E>::table) {
        if (raw == text)
            return item;
    }
    return std::nullopt;
}

template <RawValueEnum E> std::optional<E> fromRawValue(const QString &text)
{
    return fromRawValue<E>(std::string_view(text.toStdString()));
}

} // namespace kx
