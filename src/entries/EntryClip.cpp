/*
 * Pure helpers for the copy screen and the data zoom screen: the clipboard text, a caption without
 * its colon, the character count label and the zoom screen's control positions, each derived from
 * its arguments alone.
 */
#include "entries/EntryClip.h"

namespace vk::entries {

QString clipboardText(const QList<ClipField>& checked, bool titles) {
    QString text;
    for (const ClipField& f : checked) {
        if (titles)
            text += f.caption.toUpper().trimmed() + QStringLiteral(": ");
        text += f.value + QStringLiteral("\r\n");
    }
    return text;
}

QString clipCaption(const QString& detailsCaption) {
    // The clamp makes an empty caption give an empty text, and "User:" gives "User".
    return detailsCaption.left(std::max<qsizetype>(0, detailsCaption.size() - 1));
}

QString zoomCountText(const QString& text) {
    return QString::number(text.size()) + QStringLiteral(" characters.");
}

DataZoomLayout dataZoomLayout(int width, int height) {
    DataZoomLayout l;
    l.stripWidth = width + 200;
    l.textWidth = width - 340;
    l.textHeight = height - 1360;
    l.close = QPoint(width - 790, height - 1100);
    // The copy button sits 660 twips left of the close button, on the same row.
    l.copy = QPoint(l.close.x() - 660, l.close.y());
    l.lengthTop = height - 1150;
    return l;
}

} // namespace vk::entries
