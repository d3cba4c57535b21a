#pragma once

// Command5 of the main window: the small reminder button beside the list's heading. It asks the console
// to remind the signed-in account of the chosen entry, or says why it may not.

#include "store/StoreContext.h"

#include <QPushButton>
#include <functional>

class QLabel;

namespace vk::alerts {

class ReminderButton : public QPushButton {
    Q_OBJECT

public:
    // selectedText gives the main list's chosen text at the moment of the click. The button keeps its
    // place just after the text of heading, which lies in the same parent.
    ReminderButton(store::StoreContext& ctx, std::function<QString()> selectedText, QLabel& heading,
                   QWidget* parent);

    // The click: the refusals' messages, or the reminder handed to the console.
    void request();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();

    store::StoreContext& m_ctx;
    std::function<QString()> m_selectedText;
    QLabel& m_heading;
};

} // namespace vk::alerts
