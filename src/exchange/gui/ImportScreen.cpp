/*
 * Runs the import dialog: choose a file, read it, map CSV columns to uses, set options, preview
 * the plan, then import. Every change of file, mapping or option calls replan, which rebuilds
 * m_entries from m_file and the mapping, runs planImport against m_site, and refills the preview
 * and summary. m_site is read once in the constructor and again after any import that does not
 * finish, so the preview follows what the store holds. runImport passes the same entries and
 * options that the preview was built from. runExport is a separate flow that asks, picks a file
 * and writes it.
 */
#include "exchange/gui/ImportScreen.h"

#include "categories/Categories.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vk::exchange {

namespace n = names::frmImport;

namespace {

const QString Title = QStringLiteral("Import Entries");

// plural(1, "entry", "entries") gives "1 entry"; 0 gives "0 entries".
QString plural(int count, const QString& one, const QString& many) {
    return QString::number(count) + QLatin1Char(' ') + (count == 1 ? one : many);
}

// Read-only, so the preview and mapping labels cannot be edited in place.
QTableWidgetItem* cell(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

} // namespace

QString columnUseText(ColumnUse use) {
    switch (use) {
    case ColumnUse::Ignore:
        return QStringLiteral("(leave out)");
    case ColumnUse::Group:
        return QStringLiteral("Group");
    case ColumnUse::Title:
        return QStringLiteral("Title (description)");
    case ColumnUse::UserName:
        return QStringLiteral("User name");
    case ColumnUse::Password:
        return QStringLiteral("Password");
    case ColumnUse::Url:
        return QStringLiteral("URL");
    case ColumnUse::Notes:
        return QStringLiteral("Notes");
    case ColumnUse::Extra:
        return QStringLiteral("Other value (by its header)");
    }
    return {};
}

const QList<ColumnUse>& columnUseChoices() {
    // The order of each mapping combo's items. The combo keeps the enum value as item data, so
    // mapping() does not depend on this order.
    static const QList<ColumnUse> uses = {ColumnUse::Title, ColumnUse::UserName, ColumnUse::Password,
                                          ColumnUse::Url,   ColumnUse::Notes,    ColumnUse::Group,
                                          ColumnUse::Extra, ColumnUse::Ignore};
    return uses;
}

ImportScreen::ImportScreen(Setup setup, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint),
      m_setup(std::move(setup)) {
    setObjectName(n::Window);
    setWindowTitle(Title);
    auto* outer = new QVBoxLayout(this);

    auto* fileRow = new QHBoxLayout;
    m_fileBox = new QLineEdit(this);
    m_fileBox->setObjectName(n::File);
    m_fileBox->setReadOnly(true);
    m_fileBox->setPlaceholderText(QStringLiteral("A CSV file or an unencrypted KeePass 2 XML file"));
    auto* choose = new QPushButton(QStringLiteral("&Choose File..."), this);
    choose->setObjectName(n::Choose);
    fileRow->addWidget(new QLabel(QStringLiteral("File:"), this));
    fileRow->addWidget(m_fileBox, 1);
    fileRow->addWidget(choose);
    outer->addLayout(fileRow);

    m_mapping = new QTableWidget(0, 2, this);
    m_mapping->setObjectName(n::Mapping);
    m_mapping->setHorizontalHeaderLabels({QStringLiteral("Column of the file"), QStringLiteral("Holds")});
    m_mapping->horizontalHeader()->setStretchLastSection(true);
    m_mapping->verticalHeader()->hide();
    m_mapping->setMinimumHeight(130);
    m_mapping->setMaximumHeight(170);
    m_mapping->setToolTip(QStringLiteral("What each column of the CSV file holds."));
    outer->addWidget(m_mapping);

    auto* form = new QFormLayout;
    m_category = new QComboBox(this);
    m_category->setObjectName(n::Category);
    m_category->setToolTip(QStringLiteral("The category the entries go into."));
    QStringList categories;
    categories::FillCategoryList(m_setup.ctx, categories::EntryEditorTarget, categories);
    m_category->addItems(categories);
    m_perGroup = new QCheckBox(QStringLiteral("One category per &group of the file, created when missing "
                                              "(entries without a group go into the category above)"),
                               this);
    m_perGroup->setObjectName(n::PerGroup);
    // Without the right to create categories, one category per group cannot be chosen.
    m_perGroup->setEnabled(m_setup.rights.mayCreateCategories);
    m_clash = new QComboBox(this);
    m_clash->setObjectName(n::Clash);
    m_clash->addItem(QStringLiteral("Leave the entry out"));
    m_clash->addItem(QStringLiteral("Add a number to its description: (2), (3), ..."));
    m_private = new QCheckBox(QStringLiteral("Store the entries as &private entries of this account"), this);
    m_private->setObjectName(n::Private);
    form->addRow(QStringLiteral("Category:"), m_category);
    form->addRow(QString(), m_perGroup);
    form->addRow(QStringLiteral("Description already used:"), m_clash);
    form->addRow(QString(), m_private);
    outer->addLayout(form);

    m_rows = new QTableWidget(0, RowColumnCount, this);
    m_rows->setObjectName(n::Rows);
    m_rows->setHorizontalHeaderLabels({QStringLiteral("Line"), QStringLiteral("Description"),
                                       QStringLiteral("Category"), QStringLiteral("Status"),
                                       QStringLiteral("Why")});
    m_rows->horizontalHeader()->setStretchLastSection(true);
    m_rows->verticalHeader()->hide();
    m_rows->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_rows->setMinimumSize(720, 240);
    outer->addWidget(m_rows, 1);

    m_summary = new QLabel(this);
    m_summary->setObjectName(n::Summary);
    m_summary->setWordWrap(true);
    outer->addWidget(m_summary);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_import = new QPushButton(QStringLiteral("&Import"), this);
    m_import->setObjectName(n::Import);
    m_import->setEnabled(false);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(n::Close);
    buttons->addWidget(m_import);
    buttons->addWidget(close);
    outer->addLayout(buttons);

    connect(choose, &QPushButton::clicked, this, &ImportScreen::chooseFile);
    connect(m_import, &QPushButton::clicked, this, &ImportScreen::runImport);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Each option below replans, so the preview always matches what Import would use.
    connect(m_category, &QComboBox::currentIndexChanged, this, &ImportScreen::replan);
    connect(m_perGroup, &QCheckBox::toggled, this, &ImportScreen::replan);
    connect(m_clash, &QComboBox::currentIndexChanged, this, &ImportScreen::replan);
    connect(m_private, &QCheckBox::toggled, this, &ImportScreen::replan);

    // Set before ReadImportSite fills the rest; planImport uses it to refuse rows whose category
    // is missing.
    m_site.mayCreateCategories = m_setup.rights.mayCreateCategories;
    ReadImportSite(m_setup.ctx, m_site);
    // With no file yet the plan is empty and the summary asks for a file.
    replan();
}

bool ImportScreen::chooseFile() {
    const QString path =
        m_setup.files.openFile(this, Title, QFileInfo(m_path).absolutePath(),
                               QStringLiteral("CSV or KeePass 2 XML (*.csv *.xml);;All files (*)"));
    // Cancelling keeps the current file and preview.
    if (path.isEmpty())
        return false;
    return loadFile(path);
}

bool ImportScreen::loadFile(const QString& path) {
    SourceFile file;
    QString error;
    // On failure the error is shown and the previous file, mapping and preview stay.
    if (!readSourceFile(path, file, &error)) {
        m_setup.ctx.messageBox.show(error, Title, platform::Icon::Error);
        return false;
    }
    m_file = file;
    m_path = path;
    m_fileBox->setText(path);
    // A file of groups goes into one category per group where the account may create them.
    m_perGroup->setChecked(m_setup.rights.mayCreateCategories &&
                           (m_file.xml || guessMapping(m_file.table.header).contains(ColumnUse::Group)));
    fillMapping();
    replan();
    return true;
}

void ImportScreen::fillMapping() {
    m_mapping->setRowCount(0);
    // XML entries come already split into values, so the table is hidden and left empty.
    m_mapping->setVisible(!m_file.xml);
    if (m_file.xml)
        return;
    const QList<ColumnUse> guessed = guessMapping(m_file.table.header);
    // One row for each header column, so mapping() returns one use per column.
    m_mapping->setRowCount(static_cast<int>(m_file.table.header.size()));
    for (int r = 0; r < m_mapping->rowCount(); ++r) {
        m_mapping->setItem(r, 0, cell(m_file.table.header.at(r)));
        auto* use = new QComboBox(m_mapping);
        use->setObjectName(QStringLiteral("cboUse%1").arg(r));
        for (const ColumnUse u : columnUseChoices())
            use->addItem(columnUseText(u), static_cast<int>(u));
        // The guess is set before connecting, so filling the table does not replan once per row.
        use->setCurrentIndex(static_cast<int>(columnUseChoices().indexOf(guessed.value(r))));
        connect(use, &QComboBox::currentIndexChanged, this, &ImportScreen::replan);
        m_mapping->setCellWidget(r, 1, use);
    }
    m_mapping->resizeColumnToContents(0);
}

QList<ColumnUse> ImportScreen::mapping() const {
    QList<ColumnUse> uses;
    for (int r = 0; r < m_mapping->rowCount(); ++r) {
        const auto* use = qobject_cast<QComboBox*>(m_mapping->cellWidget(r, 1));
        // A row without a combo counts as left out.
        uses.append(use ? static_cast<ColumnUse>(use->currentData().toInt()) : ColumnUse::Ignore);
    }
    return uses;
}

ImportOptions ImportScreen::options() const {
    ImportOptions o;
    o.category = m_category->currentText();
    o.perGroup = m_perGroup->isChecked();
    // Index 1 is the second item, "Add a number...".
    o.clash = m_clash->currentIndex() == 1 ? ClashRule::AddSuffix : ClashRule::Skip;
    o.isPrivate = m_private->isChecked();
    return o;
}

void ImportScreen::replan() {
    m_mappingProblem.clear();
    m_entries.clear();
    // Without a path m_entries stays empty and the plan has no rows.
    if (m_file.xml) {
        m_entries = m_file.entries;
    } else if (!m_path.isEmpty()) {
        // A mapping that does not work clears the entries; the preview empties and the summary
        // shows the problem.
        if (!entriesFromCsv(m_file.table, mapping(), m_entries, &m_mappingProblem))
            m_entries.clear();
    }
    m_plan = planImport(m_entries, options(), m_site);

    // Cleared first so that no item of the old plan survives.
    m_rows->setRowCount(0);
    m_rows->setRowCount(static_cast<int>(m_plan.rows.size()));
    for (int r = 0; r < m_rows->rowCount(); ++r) {
        const PlannedRow& row = m_plan.rows.at(r);
        m_rows->setItem(r, LineColumn, cell(QString::number(row.line)));
        // Stored rows show the description they get, suffix included; the others show the file's
        // title.
        m_rows->setItem(r, TitleColumn, cell(row.stored() ? row.values.description : row.title));
        m_rows->setItem(r, CategoryColumn, cell(row.values.category));
        m_rows->setItem(r, StatusColumn, cell(statusText(row.status)));
        m_rows->setItem(r, ReasonColumn, cell(row.reason));
    }
    m_rows->resizeColumnsToContents();

    QString summary;
    if (m_path.isEmpty())
        summary = QStringLiteral("Choose a file to import.");
    else if (!m_mappingProblem.isEmpty())
        summary = m_mappingProblem;
    else
        summary = QStringLiteral("%1 to import, %2 renamed, %3 left out as already there, %4 that cannot be "
                                 "stored.")
                      .arg(plural(m_plan.storedCount(), QStringLiteral("entry"), QStringLiteral("entries")))
                      .arg(m_plan.count(RowStatus::Renamed))
                      .arg(m_plan.count(RowStatus::Skipped))
                      .arg(m_plan.count(RowStatus::Refused));
    if (!m_plan.newCategories.isEmpty())
        summary +=
            QStringLiteral(" New categories: %1.").arg(m_plan.newCategories.join(QStringLiteral(", ")));
    m_summary->setText(summary);
    // Import is enabled only when the account may import and at least one row would be stored.
    m_import->setEnabled(m_setup.rights.mayImport && m_plan.storedCount() > 0);
}

void ImportScreen::runImport() {
    // Repeats the enabling condition, so a stale click does nothing.
    if (!m_setup.rights.mayImport || m_plan.storedCount() == 0)
        return;
    auto& box = m_setup.ctx.messageBox;
    const int refused = m_plan.count(RowStatus::Refused);
    // Asks only when rows will be left out; the default answer is No.
    if (refused > 0 &&
        box.show(
            QStringLiteral("%1 of the file cannot be stored and will be left out (the preview says why).\r\n"
                           "Import the other %2?")
                .arg(plural(refused, QStringLiteral("row"), QStringLiteral("rows")),
                     plural(m_plan.storedCount(), QStringLiteral("entry"), QStringLiteral("entries"))),
            Title, platform::Icon::Question, platform::Buttons::YesNo,
            platform::Answer::No) != platform::Answer::Yes)
        return;
    ImportOutcome outcome;
    ImportResult result = ImportResult::Failed;
    {
        // In its own block so that the busy state ends before any message is shown.
        const platform::BusyScope busy(m_setup.ctx.busy);
        result = ImportEntries(m_setup.ctx, m_setup.rights, m_entries, options(), false, m_path, outcome);
    }
    switch (result) {
    case ImportResult::Failed:
    case ImportResult::NotAllowed:
    case ImportResult::Refused:
        // A failure was reported; the preview stays for another try.
        ReadImportSite(m_setup.ctx, m_site);
        replan();
        return;
    case ImportResult::Nothing:
        // Another workstation took the descriptions meanwhile: the preview shows it.
        ReadImportSite(m_setup.ctx, m_site);
        replan();
        box.show(QStringLiteral("Nothing was imported: every entry is left out."), Title,
                 platform::Icon::Information);
        return;
    case ImportResult::Imported:
        break;
    }
    // The callback runs before the dialog closes.
    if (m_setup.imported)
        m_setup.imported();
    accept();
    // bypassConfirm suppresses only the success message; the confirmation for refused rows is
    // still shown.
    if (!m_setup.bypassConfirm)
        box.show(QStringLiteral("%1 imported.")
                     .arg(plural(outcome.imported, QStringLiteral("entry"), QStringLiteral("entries"))),
                 QStringLiteral("Success"), platform::Icon::Information);
}

bool runExport(store::StoreContext& ctx, platform::FileDialogs& files, const ExchangeRights& rights,
               QWidget* parent) {
    if (!rights.mayExport)
        return false;
    const QString title = QStringLiteral("Export Entries");
    if (ctx.messageBox.show(exportQuestion(), title, platform::Icon::Exclamation, platform::Buttons::YesNo,
                            platform::Answer::No) != platform::Answer::Yes)
        return false;
    const QString path =
        files.saveFile(parent, title, QString(), QStringLiteral("KeePass 2 XML (*.xml);;CSV (*.csv)"));
    if (path.isEmpty())
        return false;
    // "Backup.XML" gives KeePass XML; any other name, even one with no extension, gives CSV.
    const ExportFormat format = path.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive)
                                    ? ExportFormat::KeePassXml
                                    : ExportFormat::Csv;
    ExportOutcome outcome;
    ExportResult result = ExportResult::Failed;
    {
        const platform::BusyScope busy(ctx.busy);
        result = ExportEntries(ctx, rights, format, path, outcome);
    }
    switch (result) {
    case ExportResult::NotAllowed:
    case ExportResult::Failed:
        return false; // a failure was reported
    case ExportResult::NotWritten:
        ctx.messageBox.show(QStringLiteral("The file could not be written: %1").arg(outcome.error), title,
                            platform::Icon::Error);
        return false;
    case ExportResult::Written:
        break;
    }
    QString text =
        QStringLiteral("%1 exported to %2.")
            .arg(plural(outcome.exported, QStringLiteral("entry"), QStringLiteral("entries")), path);
    // Added only when some entries could not be read: "2 entries could not be read and were left
    // out."
    if (outcome.unreadable > 0)
        text += QStringLiteral("\r\n") +
                QStringLiteral("%1 could not be read and %2 left out.")
                    .arg(plural(outcome.unreadable, QStringLiteral("entry"), QStringLiteral("entries")),
                         outcome.unreadable == 1 ? QStringLiteral("was") : QStringLiteral("were"));
    ctx.messageBox.show(text, title, platform::Icon::Information);
    return true;
}

} // namespace vk::exchange
