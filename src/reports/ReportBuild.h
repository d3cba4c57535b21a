#pragma once

// BuildReport: the printout of the entry the main window shows, made from the template in the program's
// folder. The page is built in memory and never written to disk: it holds the entry's values in plain text.

#include "entries/EntryRecord.h"
#include "reports/ReportOptions.h"
#include "reports/ReportTemplate.h"
#include "store/StoreContext.h"

#include <QDateTime>
#include <QString>
#include <array>
#include <exception>
#include <optional>

namespace vk::reports {

inline const QString TemplateFile = QStringLiteral("tblpnt.htm");

// What the add-in says of itself on a printout.
struct ProductTexts {
    QString version;   // major.minor.revision
    QString copyright; // the legal notice of the version information
};

// The console's company data (compinfo 1 to 9) and support data (gSupport 1 to 4); a value the console
// could not give is empty.
struct CompanyData {
    std::array<QString, 9> company;
    std::array<QString, 4> support;
};

// Asks the console component for its company and support data, in the console's order: the date picture,
// the company data's folder, compinfo 1 to 9, gSupport 1 to 4. A failing call leaves its value empty and
// the next one is made; with no component every value is empty.
CompanyData ReadCompanyData(store::StoreContext& ctx);

// The value of every token for entry, the signed-in account, the add-in and the company, at now.
TokenValues reportValues(const entries::SelectedEntry& entry, const store::StoreContext& ctx,
                         const ProductTexts& product, const CompanyData& company, const QDateTime& now);

// The page: the template merged with the values, in memory. The header picture of the standard header
// stays the relative "vkm.jpg" (resolved against the program's folder by whoever renders the page); the
// own header puts the chosen file's address in its place. A template that cannot be read is reported as
// VK204 (one attempt: log line and message) and gives nothing.
std::optional<QString> BuildReport(store::StoreContext& ctx, const entries::SelectedEntry& entry,
                                   const ReportOptions& options, const ProductTexts& product);

// Reports a failure of the print work as VK204: LastError from failure, the log line, the message.
void reportConversionFailure(store::StoreContext& ctx, const std::exception_ptr& failure);

} // namespace vk::reports
