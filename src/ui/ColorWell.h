#pragma once

#include <QAbstractButton>
#include <QLatin1StringView>

namespace bastovin {
class SettingsStore;
}

namespace bastovin::ui {

// A colour well: the colour stored under a settings key, in a small rounded square with a
// hairline; it follows the setting.
class ColorWell : public QAbstractButton {
public:
    ColorWell(SettingsStore& settings, QLatin1StringView key, const QString& name, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SettingsStore& settings_;
    QLatin1StringView key_;
};

} // namespace bastovin::ui
