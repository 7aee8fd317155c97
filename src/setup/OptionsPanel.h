#pragma once

#include "setup/OptionTabBar.h"
#include "setup/RecordStepServices.h"

#include <QWidget>

class QScrollArea;

namespace bastovin::ui {
class CardFrame;
}

namespace bastovin::setup {

class AreaTab;
class CameraTab;
class CaptureTab;
class FrameTab;
class RecordBar;

// The right-hand column of the record step: the tab bar, the chosen tab's card (scrolling when
// it is taller than the room) and the record bar under a divider. Each card keeps its widgets
// while another is shown. The Frame and Camera cards are disabled as a whole unless the
// recorder is idle; the Area and Capture cards disable their own controls.
class OptionsPanel : public QWidget {
    Q_OBJECT
public:
    explicit OptionsPanel(RecordStepServices services, QWidget* parent = nullptr);

    OptionTabBar* tabBar() const { return tabBar_; }
    void showTab(OptionTab tab);
    ui::CardFrame* card(OptionTab tab) const;
    AreaTab* areaTab() const { return area_; }
    FrameTab* frameTab() const { return frame_; }
    CaptureTab* captureTab() const { return capture_; }
    CameraTab* cameraTab() const { return camera_; }
    RecordBar* recordBar() const { return bar_; }
    QScrollArea* scrollArea() const { return scroll_; }

private:
    void refreshEnabled();

    RecordStepServices services_;
    OptionTabBar* tabBar_;
    QScrollArea* scroll_;
    QList<ui::CardFrame*> cards_;
    AreaTab* area_;
    FrameTab* frame_;
    CaptureTab* capture_;
    CameraTab* camera_;
    RecordBar* bar_;
};

} // namespace bastovin::setup
