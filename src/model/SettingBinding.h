#pragma once

#include "model/Choice.h"
#include "model/SettingsKeys.h"

#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>

namespace bastovin {

class SettingsStore;

// How a control's property and a setting's value turn into each other.
struct SettingConversion {
    std::function<QVariant(const QJsonValue& setting)> toProperty;
    std::function<QJsonValue(const QVariant& property)> toSetting;
};

// Binds a property of a control (a check box's "checked", a slider's "value", a line edit's
// "text", a combo box's "currentIndex", …) to a settings key: the control shows the key's
// value at once and after every change of the key from anywhere, and an edit of the control
// (the property's notify signal) is written to the store at once. The control keeps no copy
// and never holds a default of its own. The binding ends with the control or the store.
// Without a conversion, the property's own type decides (bool, whole number, number, text).
void bindSetting(SettingsStore& store, const QString& key, QObject* control, const char* property,
    SettingConversion conversion = {});

// A choice shown by index in a list of allCases (a combo box's "currentIndex"), stored as the
// choice is (its raw text, or its number for a number-stored choice such as the frame rate); a
// stored value that is none of the choices shows the table's default for `key`.
template <typename E> SettingConversion choiceIndexConversion(QAnyStringView key)
{
    const E fallback = defaultChoice<E>(key);
    return {
        [fallback](const QJsonValue& setting) {
            return QVariant(int(caseIndex(choiceFromSetting<E>(setting).value_or(fallback))));
        },
        [](const QVariant& property) {
            constexpr auto cases = allCases<E>();
            const int index = property.toInt();
            if (index < 0 || index >= int(cases.size()))
                return QJsonValue(QJsonValue::Undefined);
            return choiceToSetting(cases[std::size_t(index)]);
        },
    };
}

} // namespace bastovin
