#include "entries/EntryShortcuts.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

namespace vk::entries {

namespace {

// The caption's words, lower-cased, without the ":" the details view adds.
QStringList wordsOf(QString caption) {
    // A trailing ":" is dropped, and runs of non-word characters split the words. "User-ID:" gives
    // "user" and "id"; the underscore counts as a word character, so "User_ID" stays one word.
    caption = caption.trimmed();
    if (caption.endsWith(QLatin1Char(':')))
        caption.chop(1);
    static const QRegularExpression separators(QStringLiteral("[^\\w]+"));
    return caption.toLower().split(separators, Qt::SkipEmptyParts);
}

bool isLoginCaption(const QString& caption) {
    // The whole caption must equal a listed name, so "Backup User Name" is not a login.
    const QString joined = wordsOf(caption).join(QLatin1Char(' '));
    static const QStringList names = {
        QStringLiteral("login"),   QStringLiteral("login name"),   QStringLiteral("login id"),
        QStringLiteral("user"),    QStringLiteral("user name"),    QStringLiteral("username"),
        QStringLiteral("user id"), QStringLiteral("userid"),       QStringLiteral("logon"),
        QStringLiteral("sign in"), QStringLiteral("account name"),
    };
    return names.contains(joined);
}

// "hint" anywhere rules the caption out. Otherwise any single word may match: "Admin Password" and
// "PIN Code" match, while "Passwords" does not, since words are compared whole.
bool isSecretCaption(const QString& caption) {
    const QStringList words = wordsOf(caption);
    if (words.contains(QStringLiteral("hint")))
        return false;
    static const QStringList secrets = {QStringLiteral("password"), QStringLiteral("passwd"),
                                        QStringLiteral("passphrase"), QStringLiteral("passcode"),
                                        QStringLiteral("pin")};
    for (const QString& w : words)
        if (secrets.contains(w))
            return true;
    return false;
}

bool isAddressCaption(const QString& caption) {
    const QString joined = wordsOf(caption).join(QLatin1Char(' '));
    static const QStringList names = {
        QStringLiteral("address"),    QStringLiteral("url"),         QStringLiteral("web site"),
        QStringLiteral("website"),    QStringLiteral("web address"), QStringLiteral("link"),
        QStringLiteral("ip address"), QStringLiteral("host"),        QStringLiteral("web"),
    };
    return names.contains(joined);
}

// Only fields 0 to 3 are tried; the notes never qualify.
template <typename Rule> std::optional<int> firstField(const FieldCaptions& captions, Rule rule) {
    for (int i = 0; i < 4; ++i)
        if (rule(captions[static_cast<std::size_t>(i)]))
            return i;
    return std::nullopt;
}

} // namespace

std::optional<int> loginField(const FieldCaptions& captions) {
    return firstField(captions, isLoginCaption);
}

std::optional<int> secretField(const FieldCaptions& captions) {
    return firstField(captions, isSecretCaption);
}

std::optional<QString> webAddress(const QString& value) {
    const QString text = value.trimmed();
    // Any whitespace inside the trimmed value refuses it.
    if (text.isEmpty() || text.contains(QRegularExpression(QStringLiteral("\\s"))))
        return std::nullopt;
    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):"));
    const QRegularExpressionMatch m = scheme.match(text);
    QString candidate = text;
    // "host:8080/path" looks like a scheme named host; a port after it says otherwise.
    const bool portAfter =
        m.hasMatch() &&
        text.mid(m.capturedLength()).contains(QRegularExpression(QStringLiteral("^\\d+(/|$)")));
    // A real scheme must be http, https or ftp, in any letter case.
    if (m.hasMatch() && !portAfter) {
        const QString name = m.captured(1).toLower();
        if (name != QLatin1String("http") && name != QLatin1String("https") && name != QLatin1String("ftp"))
            return std::nullopt;
    } else {
        // Without a scheme an "@" is an e-mail address, not a page.
        if (text.contains(QLatin1Char('@')))
            return std::nullopt;
        candidate = QStringLiteral("http://") + text;
    }
    const QUrl url(candidate, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    // Characters a URL cannot carry are percent-encoded in the returned text.
    return url.toString(QUrl::FullyEncoded);
}

std::optional<int> addressField(const FieldCaptions& captions, const std::array<QString, 4>& values) {
    for (int i = 0; i < 4; ++i) {
        const auto at = static_cast<std::size_t>(i);
        if (isAddressCaption(captions[at]) && webAddress(values[at]))
            return i;
    }
    for (int i = 0; i < 4; ++i) {
        const QString& v = values[static_cast<std::size_t>(i)];
        const QString start = v.trimmed().left(8).toLower();
        if ((start.startsWith(QLatin1String("http://")) || start.startsWith(QLatin1String("https://"))) &&
            webAddress(v))
            return i;
    }
    return std::nullopt;
}

} // namespace vk::entries
