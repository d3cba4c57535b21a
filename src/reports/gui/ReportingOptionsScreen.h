#pragma once

// frmReports, "Reporting Options": the administrator chooses the standard header picture of printouts or
// a picture file of the company's own, views it, and reads the legend of the template's tokens. Opening
// the screen reloads the options from the database; a save writes them and closes the screen, a cancel
// keeps what the run had.

#include "platform/Ports.h"
#include "reports/ReportOptions.h"
#include "store/StoreContext.h"

#include <QDialog>
#include <QPixmap>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace vk::reports {

struct ReportingOptionsSetup {
    store::StoreContext& store;
    platform::Ports ports;
    ReportOptions& options;    // the run's reporting options
    QString& imagePath;        // the run's report picture path, which the image viewer works on
    const bool& bypassConfirm; // no success message while set
    QString role;              // the signed-in account's
};

class ReportingOptionsScreen : public QDialog {
    Q_OBJECT

public:
    explicit ReportingOptionsScreen(ReportingOptionsSetup setup, QWidget* parent = nullptr);

    // Command1: the file dialog; a picture of another type is refused, a cancel changes nothing.
    void choosePicture();
    // Command2: the chosen picture in the image viewer.
    void viewChosenPicture();
    // Image1: the standard header picture in the image viewer.
    void viewStandardPicture();
    // Command16.
    void save();

    QRadioButton* standardOption() const { return m_standard; }
    QRadioButton* ownOption() const { return m_own; }
    QLineEdit* pathBox() const { return m_path; }
    QCheckBox* printDialogBox() const { return m_printDialog; }
    QListWidget* legend() const { return m_legend; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showOptions();
    void fillPlaceholderLegend();
    void standardChosen();
    void ownChosen();
    void runViewer(const std::function<bool(class ImageViewer&)>& load);

    ReportingOptionsSetup m_s;
    QRadioButton* m_standard = nullptr;  // Option1
    QRadioButton* m_own = nullptr;       // Option2
    QLineEdit* m_path = nullptr;         // Text1
    QPushButton* m_choose = nullptr;     // Command1
    QPushButton* m_view = nullptr;       // Command2
    QLabel* m_standardPicture = nullptr; // Image1
    QPixmap m_standardPixmap;
    QListWidget* m_legend = nullptr;    // List1
    QCheckBox* m_printDialog = nullptr; // Check1
};

} // namespace vk::reports
