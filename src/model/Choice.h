#pragma once

#include <QJsonValue>
#include <QString>
#include <QStringView>
#include <array>
#include <concepts>
#include <optional>
#include <string_view>
#include <utility>

namespace bastovin {

// Every choice that is stored in the settings by a text is an enumeration whose raw value is
// the name of its case. A specialisation of ChoiceCases lists the cases in declaration order
// with their raw values; the helpers below give the raw value, the exact parse and allCases.
template <typename E> struct ChoiceCases;

template <typename E> constexpr auto allCases()
{
    constexpr auto& table = ChoiceCases<E>::cases;
    std::array<E, table.size()> out {};
    for (std::size_t i = 0; i < table.size(); ++i)
        out[i] = table[i].first;
    return out;
}

template <typename E> constexpr std::string_view rawName(E value)
{
    for (const auto& [choice, raw] : ChoiceCases<E>::cases)
        if (choice == value)
            return raw;
    return {};
}

template <typename E> QString rawValue(E value)
{
    const std::string_view raw = rawName(value);
    return QString::fromLatin1(raw.data(), qsizetype(raw.size()));
}

// Exact, case-sensitive match of a raw value; anything else gives no value.
template <typename E> std::optional<E> fromRawValue(QStringView text)
{
    for (const auto& [choice, raw] : ChoiceCases<E>::cases)
        if (text == QLatin1StringView(raw.data(), qsizetype(raw.size())))
            return choice;
    return std::nullopt;
}

// A choice stored by its number rather than by a text: one that declares `int rawValue(E)`,
// as the frame rate does. Its ChoiceCases still name the cases for lists and pickers.
template <typename E>
concept NumberStoredChoice = requires(E e) {
    { rawValue(e) } -> std::same_as<int>;
};

// The choice a stored setting holds: the case of that raw text, or of that number for a
// number-stored choice; anything else gives no value.
template <typename E> std::optional<E> choiceFromSetting(const QJsonValue& setting)
{
    if constexpr (NumberStoredChoice<E>) {
        if (!setting.isDouble())
            return std::nullopt;
        for (const auto& entry : ChoiceCases<E>::cases)
            if (double(rawValue(entry.first)) == setting.toDouble())
                return entry.first;
        return std::nullopt;
    } else {
        return setting.isString() ? fromRawValue<E>(setting.toString()) : std::nullopt;
    }
}

// What a setting stores for the choice: its raw text, or its number.
template <typename E> QJsonValue choiceToSetting(E value)
{
    return QJsonValue(rawValue(value));
}

// The index of a case in allCases, for lists and pickers.
template <typename E> constexpr std::size_t caseIndex(E value)
{
    constexpr auto& table = ChoiceCases<E>::cases;
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i].first == value)
            return i;
    return 0;
}

} // namespace bastovin
