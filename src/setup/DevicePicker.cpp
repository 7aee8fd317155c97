/*
 * Keeps a combo box and one stored setting in step: the user's choice is written to the store, and
 * the store's change signal leads back to showStored().
 */
#include "setup/DevicePicker.h"

#include "model/SettingsStore.h"

#include <QSignalBlocker>

namespace bastovin::setup {

DevicePicker::DevicePicker(SettingsStore& settings, QString key, QString defaultName, QWidget* parent)
    : QComboBox(parent)
    , settings_(settings)
    , key_(std::move(key))
{
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    {
        // The first item added to an empty box becomes current, which would otherwise signal a
        // change.
        const QSignalBlocker blocker(this);
        addItem(defaultName, QString());
    }
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            settings_.set(key_, itemData(index).toString());
    });
    connect(&settings_, &SettingsStore::changed, this, [this](const QString& changed) {
        if (changed == key_)
            showStored();
    });
    showStored();
}

void DevicePicker::setDevices(const std::vector<Device>& devices)
{
    {
        const QSignalBlocker blocker(this);
        // Item 0, the default device, stays.
        while (count() > 1)
            removeItem(count() - 1);
        for (const Device& device : devices)
            addItem(device.name, device.id);
    }
    showStored();
}

void DevicePicker::showStored()
{
    const QSignalBlocker blocker(this);
    // findData gives -1 for an unlisted id, which clears the selection without touching the
    // setting.
    setCurrentIndex(findData(settings_.stringValue(key_)));
}

} // namespace bastovin::setup
