#pragma once

#include <QComboBox>
#include <QString>
#include <vector>

namespace bastovin {
class SettingsStore;
}

namespace bastovin::setup {

// A device chooser bound to a settings key that holds the device's id: the default device (an
// empty id) first, then the listed devices by name. A stored id that is no longer listed stays
// stored and no item is shown chosen; only the user's choice is written.
class DevicePicker : public QComboBox {
    Q_OBJECT
public:
    struct Device {
        QString id;
        QString name;
    };

    DevicePicker(SettingsStore& settings, QString key, QString defaultName, QWidget* parent = nullptr);
    void setDevices(const std::vector<Device>& devices);

private:
    void showStored();

    SettingsStore& settings_;
    QString key_;
};

} // namespace bastovin::setup
