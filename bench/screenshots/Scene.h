#pragma once

#include <QPoint>
#include <QSize>
#include <QString>
#include <functional>
#include <vector>

class QWidget;

namespace bastovin::screenshots {

// One picture of the gallery. The content is built afresh for each scheme (light, dark), put in
// a window of `size` on the test desktop with motion off, given a moment to settle, then
// grabbed into <name>-light.png and <name>-dark.png.
struct Scene {
    QString name;
    QSize size;
    std::function<QWidget*()> build;
    // Runs once the window is on screen: hover a card, press a button, type into a field.
    std::function<void(QWidget* content)> prepare = {};
};

// A screen adds its scenes with file-scope registrations in a file of this folder:
//   static const SceneRegistration windowStep({ QStringLiteral("window-step"), { 1030, 800 },
//       [] { return new WindowsView(...); } });
class SceneRegistration {
public:
    explicit SceneRegistration(Scene scene);
};

// Every registered scene, in name order.
std::vector<Scene> allScenes();

// For `prepare`: the pointer over `widget` (at `at`, or its centre), as the widget sees it.
void hover(QWidget* widget, QPoint at = QPoint(-1, -1));
// For `prepare`: the left button held down on `widget`'s centre.
void press(QWidget* widget);

} // namespace bastovin::screenshots
