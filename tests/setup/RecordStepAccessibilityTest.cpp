// Every control the record step shows can be found and named by assistive technology, in each
// state of the recorder and on each tab of the options panel.

#include "RecordStepHarness.h"
#include "setup/OptionsPanel.h"
#include "setup/RecordStepView.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAccessible>
#include <QComboBox>
#include <gtest/gtest.h>

using namespace bastovin;
using namespace bastovin::setup;
using namespace bastovin::test;

namespace {

// Hidden means hidden explicitly, on the widget itself or on a parent below top. isVisible() would
// instead also depend on whether the window as a whole is on screen. The state of top is not
// looked at, and the walk also ends when the parents run out.
bool onShow(const QWidget* widget, const QWidget* top)
{
    for (const QWidget* w = widget; w && w != top; w = w->parentWidget())
        if (w->isHidden())
            return false;
    return true;
}

// "class: what is missing" for each shown control without a name or a role.
QStringList unnamedControls(const QWidget& top)
{
    QStringList missing;
    for (QWidget* widget : top.findChildren<QWidget*>()) {
        if (!onShow(widget, &top))
            continue;
        // Only buttons, combo boxes and sliders count as controls here; check boxes and radio
        // buttons come in through QAbstractButton. Labels and plain containers are passed over, so
        // they need no name.
        if (!qobject_cast<QAbstractButton*>(widget) && !qobject_cast<QComboBox*>(widget)
            && !qobject_cast<QAbstractSlider*>(widget))
            continue;
        // Qt keeps the interface in its own cache and owns it, so it must not be deleted here.
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
        const QString who = widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                                           : widget->objectName();
        if (!face) {
            missing << who + QStringLiteral(": no interface");
            continue;
        }
        // Client is the role Qt gives a plain widget that declares nothing more specific, so for a
        // control it is as good as none. A control can be reported twice, once for its role and
        // once for its name.
        if (face->role() == QAccessible::NoRole || face->role() == QAccessible::Client)
            missing << who + QStringLiteral(": no role");
        if (face->text(QAccessible::Name).trimmed().isEmpty())
            missing << who + QStringLiteral(": no name");
    }
    return missing;
}

} // namespace

// The settings are switched on before the view is built so that the controls depending on them are
// there to be checked. One view then goes through all the rows.
TEST(RecordStepAccessibility, EveryShownControlHasANameAndARole)
{
    RecordStepHarness h;
    h.set(keys::micEnabled, true);
    h.set(keys::webcamEnabled, true);
    h.set(keys::styleEnabled, true);
    h.set(keys::styleBackground, QStringLiteral("custom"));
    h.set(keys::showKeystrokes, true);
    h.probes->input = false;
    // The probe is only the answer the system would give; the model takes it over when the
    // permissions are refreshed.
    h.model->permissions().refresh();
    h.crops.saveCustomCrop({ 0.1, 0.1, 0.5, 0.5 });
    h.choose(2);
    RecordStepServices services = h.services();
    services.selectArea = [](const CaptureWindow&) -> QCoro::Task<std::optional<RectD>> { co_return std::nullopt; };
    services.openCropEditor = [](const CaptureWindow&, const QImage&, QWidget*) { };
    RecordStepView view(services);
    view.resize(1100, 760);
    view.show();
    drainEvents();

    struct Row {
        const char* state;
        std::function<void()> arrange;
    };
    // The rows run in order and build on each other. The first checks the panel as it opens, the
    // camera tab stays selected from the countdown on, and the last has to return to idle before
    // it stores a finished recording. The lambdas hold the view and the harness by reference, so
    // they cannot outlive this test.
    const std::vector<Row> rows {
        { "idle, area", [] {} },
        { "frame", [&] { view.optionsPanel()->showTab(OptionTab::frame); } },
        { "capture", [&] { view.optionsPanel()->showTab(OptionTab::capture); } },
        { "camera", [&] { view.optionsPanel()->showTab(OptionTab::camera); } },
        { "countdown", [&] { h.setState(RecorderState::countdown(3)); } },
        { "recording", [&] { h.setState(RecorderState::recording()); } },
        { "stopping", [&] { h.setState(RecorderState::stopping()); } },
        { "saved",
            [&] {
                h.setState(RecorderState::idle());
                RecorderTestAccess::setLastRecording(*h.model, QStringLiteral("/tmp/a.mp4"));
            } },
    };
    for (const Row& row : rows) {
        row.arrange();
        drainEvents();
        const QStringList missing = unnamedControls(view);
        EXPECT_TRUE(missing.isEmpty()) << row.state << ": " << missing.join(QStringLiteral("; ")).toStdString();
    }
}
