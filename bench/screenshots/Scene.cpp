/*
 * Gathers scenes from SceneRegistration objects and hands them out as a sorted copy. The two
 * pointer helpers send made-up events straight to a widget, so the real pointer stays where it is.
 */
#include "Scene.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QWidget>
#include <algorithm>

namespace bastovin::screenshots {

namespace {

std::vector<Scene>& registry()
{
    // Built on first use, so registrations in other source files can run in any order during
    // static initialisation.
    static std::vector<Scene> scenes;
    return scenes;
}

} // namespace

SceneRegistration::SceneRegistration(Scene scene)
{
    registry().push_back(std::move(scene));
}

std::vector<Scene> allScenes()
{
    std::vector<Scene> scenes = registry();
    std::stable_sort(
        scenes.begin(), scenes.end(), [](const Scene& a, const Scene& b) { return a.name < b.name; });
    return scenes;
}

void hover(QWidget* widget, QPoint at)
{
    // The point (-1, -1) stands for the centre and cannot itself be hovered.
    const QPointF local = at == QPoint(-1, -1) ? QPointF(widget->rect().center()) : QPointF(at);
    const QPointF global = widget->mapToGlobal(local);
    QEnterEvent enter(local, local, global);
    QApplication::sendEvent(widget, &enter);
    QMouseEvent move(QEvent::MouseMove, local, local, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

// No release follows, so the widget is still pressed when the picture is grabbed.
void press(QWidget* widget)
{
    const QPointF local = QPointF(widget->rect().center());
    const QPointF global = widget->mapToGlobal(local);
    QMouseEvent down(
        QEvent::MouseButtonPress, local, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &down);
}

} // namespace bastovin::screenshots
