#pragma once

// The printout's template language: the placeholder tokens, the legend that explains them to
// administrators, and the merge of one template into a page. A value goes into the page as text: it is
// escaped for HTML, and a token inside a value is never replaced again.

#include <QHash>
#include <QList>
#include <QString>

namespace vk::reports {

// One token and its line in the legend.
struct Placeholder {
    QString token;
    QString legend;
};

// Every token that is replaced, in the order of the legend table (the user token last).
const QList<Placeholder>& reportPlaceholders();
// The legend as the reporting options list it: the user token first, then the others in order.
QStringList legendLines();

// The text of every token of a page, keyed by token; a missing key is an empty value.
using TokenValues = QHash<QString, QString>;

// The standard header picture's name, as a template refers to it.
inline const QString StandardHeaderPicture = QStringLiteral("vkm.jpg");

// Text as HTML: & < > " and ' become entities, so stored markup shows as the characters it is made of.
QString escapeHtml(const QString& text);
// A local file as an escaped file address for an attribute or the text of a page.
QString fileAddress(const QString& path);

// Merges one template line in a single pass from left to right: each listed token (letter case counts)
// becomes its escaped value, and, when ownHeader is not empty, every "vkm.jpg" of the template's own text
// becomes ownHeader's escaped file address. Any other text, unlisted tokens included, is copied.
QString mergeLine(const QString& line, const TokenValues& values, const QString& ownHeader);
// Merges a whole template; lines end with CR LF in the page, as in the template.
QString mergeTemplate(const QString& templateText, const TokenValues& values, const QString& ownHeader);

} // namespace vk::reports
