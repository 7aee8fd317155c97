#pragma once

#include <QScrollArea>

namespace bastovin::setup {

// A step's content that scrolls up and down on the page's own ground: no frame, no sideways
// scrolling, the content as wide as the page.
inline QScrollArea* pageScroll(QWidget* content, const QString& name, QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName(name);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    return scroll;
}

} // namespace bastovin::setup
