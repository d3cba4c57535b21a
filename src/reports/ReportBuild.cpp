/*
 * Builds the printout page for one entry. ReadCompanyData asks the console component for its
 * texts, reportValues maps each legend token to its text, and BuildReport reads the UTF-8 template
 * from the program folder and merges it in memory. Console failures are skipped value by value;
 * any failure of the template, the values or the merge is reported once and gives no page.
 */
#include "reports/ReportBuild.h"

#include "automation/ComponentRegistry.h"
#include "platform/DatePicture.h"
#include "platform/Failure.h"
#include "platform/Logging.h"
#include "store/Engine.h"
#include "store/Retry.h"

#include <QFile>
#include <QStringDecoder>

namespace vk::reports {

namespace {

// Zero-padded to two digits: 3 gives "_F03!" and 44 gives "_F44!", the same names
// reportPlaceholders lists.
QString token(int number) {
    return QStringLiteral("_F%1!").arg(number, 2, 10, QLatin1Char('0'));
}

// Decodes the whole file strictly. Each failure throws its own number: 53 for open, 57 for read
// and 62 for bytes that are not UTF-8; BuildReport turns each into VK204.
QString readTemplate(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(QStringLiteral("Vorakeep"), 53, QStringLiteral("File not found: ") + path);
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Failure(QStringLiteral("Vorakeep"), 57, file.errorString());
    file.close();
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    if (utf8.hasError())
        throw Failure(QStringLiteral("Vorakeep"), 62, QStringLiteral("The template is not UTF-8 text"));
    return text;
}

} // namespace

CompanyData ReadCompanyData(store::StoreContext& ctx) {
    CompanyData data;
    std::unique_ptr<automation::HostComponent> host;
    try {
        // With no host nothing more can be asked, so every value in data stays empty.
        host = ctx.components.createHost();
    } catch (...) {
        platform::traceSwallowed("BuildReport: console component");
        return data;
    }
    // Each call is wrapped on its own, so one failing call does not stop the ones after it.
    platform::skipFailure("BuildReport: setDTFormat",
                          [&] { host->setDTFormat(ctx.console.flags.dateFormat()); });
    platform::skipFailure("BuildReport: ZuvoPath",
                          [&] { host->ZuvoPath(ctx.console.paths.companyInfoPath()); });
    // Console numbering starts at 1: compinfo(1) fills company[0], and gSupport(4) fills
    // support[3].
    for (int i = 0; i < 9; ++i)
        platform::skipFailure("BuildReport: compinfo",
                              [&] { data.company[static_cast<std::size_t>(i)] = host->compinfo(i + 1); });
    for (int i = 0; i < 4; ++i)
        platform::skipFailure("BuildReport: gSupport",
                              [&] { data.support[static_cast<std::size_t>(i)] = host->gSupport(i + 1); });
    return data;
}

TokenValues reportValues(const entries::SelectedEntry& entry, const store::StoreContext& ctx,
                         const ProductTexts& product, const CompanyData& company, const QDateTime& now) {
    const automation::UserInfo& user = ctx.console.user;
    TokenValues v;
    // _F02! is the description and _F03! to _F07! are the five fields; _F08! is the description's
    // caption and _F09! to _F13! are the five captions.
    v.insert(token(1), entry.category);
    v.insert(token(2), entry.description);
    for (int i = 0; i < 5; ++i)
        v.insert(token(3 + i), entry.fields[static_cast<std::size_t>(i)]);
    v.insert(token(8), entry.descriptionCaption);
    for (int i = 0; i < 5; ++i)
        v.insert(token(9 + i), entry.captions[static_cast<std::size_t>(i)]);
    // Only the exact text "0" reads as Public; anything else, the empty text included, prints
    // Private.
    v.insert(token(14), entry.availability == QStringLiteral("0") ? QStringLiteral("Public")
                                                                  : QStringLiteral("Private"));
    v.insert(token(18), entry.lastChangeDate);
    v.insert(token(19), entry.lastChangeAccount);
    v.insert(token(20), platform::formatDatePicture(ctx.console.flags.dateFormat(), now));
    v.insert(token(21), platform::formatDatePicture(QStringLiteral("hh:mm:ss am/pm"), now));
    v.insert(token(24), user.accountName());
    v.insert(token(25), user.accountNumber());
    v.insert(token(26), user.accountTitle());
    v.insert(token(27), user.employeeClass());
    v.insert(token(28), user.emailAddress());
    v.insert(token(29), user.workPhone());
    v.insert(token(30), user.cellPhone());
    v.insert(token(31), product.version);
    v.insert(token(32), product.copyright);
    v.insert(token(33), ctx.folders.programFolder);
    for (int i = 0; i < 9; ++i)
        v.insert(token(44 + i), company.company[static_cast<std::size_t>(i)]);
    for (int i = 0; i < 4; ++i)
        v.insert(token(53 + i), company.support[static_cast<std::size_t>(i)]);
    // The last listed placeholder is the user token, which repeats _F24!'s account name. Unlisted
    // numbers such as _F15! are never matched and stay in the page as written.
    v.insert(reportPlaceholders().last().token, user.accountName());
    return v;
}

void reportConversionFailure(store::StoreContext& ctx, const std::exception_ptr& failure) {
    const store::CodeInfo& info = store::codeInfo(store::Code::VK204);
    // A null failure leaves LastError empty; it is set before messageText reads it.
    ctx.lastError = failure ? store::describe(failure) : QString();
    store::logEvent(ctx, info.logLine);
    ctx.messageBox.show(store::messageText(info, ctx.lastError), info.title, info.icon);
}

std::optional<QString> BuildReport(store::StoreContext& ctx, const entries::SelectedEntry& entry,
                                   const ReportOptions& options, const ProductTexts& product) {
    const CompanyData company = ReadCompanyData(ctx);
    try {
        const QString text = readTemplate(store::joinPath(ctx.folders.programFolder, TemplateFile));
        const TokenValues values = reportValues(entry, ctx, product, company, ctx.clock.now());
        // With the option off, or with a path that is blank after trimming, ownHeader is empty and
        // mergeLine keeps "vkm.jpg" as written.
        const QString ownHeader = options.ownHeader ? options.imagePath.trimmed() : QString();
        return mergeTemplate(text, values, ownHeader);
    } catch (...) {
        reportConversionFailure(ctx, std::current_exception());
        return std::nullopt;
    }
}

} // namespace vk::reports
