#pragma once

#include "setup/RecordStepServices.h"
#include "setup/StyledPreview.h"

#include <QTimer>
#include <QWidget>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace bastovin::ui {
class CardFrame;
class PulsingDot;
class Spinner;
class ToneLabel;
} // namespace bastovin::ui

namespace bastovin::setup {

class ElidedLabel;
class LivePreviewView;

// The left column of the record step: what will be recorded. A header saying whether a
// recording runs, then for the chosen window a preview (the live picture while recording, else
// the styled thumbnail, else a spinner) with the window's name, the output forecast and the
// ways back to the window and tab steps; without a chosen window a placeholder that leads to
// the window step. Reads the recorder and the settings, keeps nothing of its own, and follows
// every change of either (settings changes are gathered into one redraw).
class PreviewCard : public QWidget {
    Q_OBJECT
public:
    enum class PreviewMode { live, styled, loading };

    explicit PreviewCard(RecordStepServices services, QWidget* parent = nullptr);

    // Redraws from the recorder and the settings now (it also happens by itself).
    void refresh();

    // For tests and the gallery.
    QString headerTitle() const;
    bool showsPlaceholder() const;
    PreviewMode previewMode() const;
    QString badgeText() const; // the live picture's badge
    QString recordingCaption() const; // "REC" or "PAUSED"; empty when not recording
    QString displayName() const;
    QString outputText() const;
    QPushButton* changeWindowButton() const { return changeWindow_; }
    QPushButton* changeTabButton() const { return changeTab_; }
    QPushButton* chooseWindowButton() const { return chooseWindow_; }
    StyledPreview* styledPreview() const { return styled_; }

private:
    void scheduleRefresh();

    RecordStepServices services_;
    QTimer coalesce_;
    ui::ToneLabel* title_;
    QWidget* recBox_;
    ui::PulsingDot* recDot_ = nullptr;
    ui::ToneLabel* recLabel_;
    QWidget* body_;
    QStackedWidget* previews_;
    LivePreviewView* live_;
    StyledPreview* styled_;
    QLabel* icon_;
    ElidedLabel* name_;
    ElidedLabel* output_;
    QPushButton* changeWindow_;
    QPushButton* changeTab_;
    QWidget* placeholder_;
    QPushButton* chooseWindow_;
    bool dotPaused_ = false;
};

} // namespace bastovin::setup
