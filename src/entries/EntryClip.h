#pragma once

// The rules of the copy screen and the data zoom screen: the text a copy puts on the clipboard, the
// zoom's character count and where the zoom screen's controls go. Pure functions; the screens are in
// entries/gui.

#include <QList>
#include <QPoint>
#include <QString>

namespace vk::entries {

// One checked box of the copy screen: its caption and the value it stands for.
struct ClipField {
    QString caption;
    QString value;
};

// The copy screen's text, one line per field in the order given, each ended by "\r\n": with titles
// Trim(UCase(caption)) + ": " + value, without titles the value alone. No field gives the empty text.
QString clipboardText(const QList<ClipField>& checked, bool titles);

// A caption of the details view as the copy screen's box shows it: without its last character (the
// ":").
QString clipCaption(const QString& detailsCaption);

// The data zoom's count label: "12 characters.".
QString zoomCountText(const QString& text);

// Where the data zoom screen's controls go for an outer size of width by height twips (all in twips).
struct DataZoomLayout {
    int stripWidth = 0;
    int textWidth = 0;
    int textHeight = 0;
    QPoint close;      // cmdCancel's left and top
    QPoint copy;       // Command1's left and top
    int lengthTop = 0; // "Data Length:" and the count label
};
DataZoomLayout dataZoomLayout(int width, int height);

} // namespace vk::entries
