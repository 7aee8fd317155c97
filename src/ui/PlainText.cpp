#include "ui/PlainText.h"

#include <QLabel>
#include <QMessageBox>

namespace bastovin::ui {

QString plainToolTip(const QString& text)
{
    if (text.isEmpty())
        return {};
    // Marked, because an escaped text that looks plain would show its escapes ("&amp;").
    return QStringLiteral("<qt>") + text.toHtmlEscaped() + QStringLiteral("</qt>");
}

void usePlainTexts(QMessageBox& box)
{
    box.setTextFormat(Qt::PlainText);
    const QList<QLabel*> labels = box.findChildren<QLabel*>();
    for (QLabel* label : labels) {
        label->setTextFormat(Qt::PlainText);
        label->setOpenExternalLinks(false);
    }
}

} // namespace bastovin::ui
