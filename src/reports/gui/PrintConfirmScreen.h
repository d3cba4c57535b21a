#pragma once

// frmPrintConfirm: the warning before an entry is printed. Enter (Command20) goes on while an entry is
// still chosen; Esc (Command2) cancels.

#include <QDialog>
#include <functional>

namespace vk::reports {

class PrintConfirmScreen : public QDialog {
    Q_OBJECT

public:
    // canPrint tells whether an entry is still chosen; without one, Command20 leaves the dialog open.
    explicit PrintConfirmScreen(std::function<bool()> canPrint, QWidget* parent = nullptr);

private:
    void startPrinting();

    std::function<bool()> m_canPrint;
};

} // namespace vk::reports
