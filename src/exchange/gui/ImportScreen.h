#pragma once

// frmImport: the import's preview. The file (chosen through the file dialogs), for CSV the use of each
// column, the target category or one category per group, what happens to descriptions already taken,
// and every row with what will happen to it; then the import itself, in one transaction.

#include "exchange/Exchange.h"
#include "platform/Ports.h"
#include "store/StoreContext.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace vk::exchange {

namespace names::frmImport {
using Name = QLatin1StringView;
inline constexpr Name Window{"frmImport"};
inline constexpr Name File{"txtFile"};
inline constexpr Name Choose{"cmdChoose"};
inline constexpr Name Mapping{"tblMapping"};
inline constexpr Name Category{"cboCategory"};
inline constexpr Name PerGroup{"chkPerGroup"};
inline constexpr Name Clash{"cboClash"};
inline constexpr Name Private{"chkPrivate"};
inline constexpr Name Rows{"tblRows"};
inline constexpr Name Summary{"lblSummary"};
inline constexpr Name Import{"cmdImport"};
inline constexpr Name Close{"cmdClose"};
} // namespace names::frmImport

// The columns of the rows table.
enum RowColumn { LineColumn, TitleColumn, CategoryColumn, StatusColumn, ReasonColumn, RowColumnCount };

// The text a column use has in the mapping's choices, and the uses in the order the choices list them.
QString columnUseText(ColumnUse use);
const QList<ColumnUse>& columnUseChoices();

class ImportScreen : public QDialog {
    Q_OBJECT

public:
    struct Setup {
        store::StoreContext& ctx;
        platform::FileDialogs& files;
        ExchangeRights rights;
        bool bypassConfirm = false;
        // After an import that stored entries: the main window's list and filter are refilled.
        std::function<void()> imported;
    };
    explicit ImportScreen(Setup setup, QWidget* parent = nullptr);

    // Asks for a file and reads it; false when none was chosen or it could not be read (said so).
    bool chooseFile();
    // Reads the file at path into the preview.
    bool loadFile(const QString& path);
    void runImport();

    const ImportPlan& plan() const { return m_plan; }

private:
    void fillMapping();
    QList<ColumnUse> mapping() const;
    ImportOptions options() const;
    // Makes the plan again from the file, the mapping and the choices, and shows it.
    void replan();

    Setup m_setup;
    SourceFile m_file;
    QString m_path;
    ImportSite m_site;
    QList<SourceEntry> m_entries;
    ImportPlan m_plan;
    QString m_mappingProblem;

    QLineEdit* m_fileBox = nullptr;
    QTableWidget* m_mapping = nullptr;
    QComboBox* m_category = nullptr;
    QCheckBox* m_perGroup = nullptr;
    QComboBox* m_clash = nullptr;
    QCheckBox* m_private = nullptr;
    QTableWidget* m_rows = nullptr;
    QLabel* m_summary = nullptr;
    QPushButton* m_import = nullptr;
};

// The export from the main window: the question about plain text, the file, the export, what came of it.
// Nothing happens for an account that may not export. Returns whether a file was written.
bool runExport(store::StoreContext& ctx, platform::FileDialogs& files, const ExchangeRights& rights,
               QWidget* parent);

} // namespace vk::exchange
