#pragma once

#include <QEvent>
#include <QObject>

namespace bastovin::test {

// Counts the paint events of the objects it is installed on.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

} // namespace bastovin::test
