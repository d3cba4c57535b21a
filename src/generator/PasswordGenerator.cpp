/*
 * Makes password values by two routes that generate chooses between: fromClasses draws characters
 * uniformly from the chosen classes and draws the whole value again until each class appears,
 * while fromWords draws whole words from a list cleaned by usableWords. Both take their randomness
 * only from the UniformSource passed in, which sodiumUniform serves by default. Both answer with a
 * Generated whose empty value means a refusal, explained by its notice. Every limit is checked
 * before any draw, so a refusal costs no random numbers.
 */
#include "generator/PasswordGenerator.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <sodium.h>

namespace vk::generator {

namespace {

// The character that stands for an apostrophe in stored values; never part of a made value.
constexpr QChar Substitute{0x20AC};

// Counts code points, not UTF-16 units, so a character outside the basic plane counts once against
// the field's limit.
qsizetype codePoints(const QString& text) {
    return static_cast<qsizetype>(text.toUcs4().size());
}

// Returns text with every character found anywhere in removed taken out; used to strip the
// look-alikes from a class.
QString without(QString text, const QString& removed) {
    text.removeIf([&removed](QChar c) { return removed.contains(c); });
    return text;
}

Generated refused(const QString& notice) {
    return Generated{QString(), notice};
}

Generated fromClasses(const Options& options, const UniformSource& uniform) {
    const QStringList classes = characterClasses(options);
    QString all;
    qsizetype chosen = 0;
    for (const QString& c : classes) {
        all += c;
        if (!c.isEmpty())
            ++chosen;
    }
    // chosen counts only non-empty classes, since characterClasses always returns four entries and
    // gives an unchosen class as an empty string.
    if (chosen == 0)
        return refused(QStringLiteral("Choose at least one kind of character."));
    if (options.length < 1)
        return refused(QStringLiteral("Choose a length of at least one character."));
    QString notice;
    int length = options.length;
    if (length > options.limit) {
        length = options.limit;
        notice = QStringLiteral("The length was lowered to the field's limit of %1 characters.").arg(length);
    }
    // Each chosen class needs a place of its own: with all four classes chosen, a length of 3 is
    // refused here rather than drawn for ever.
    if (length < chosen)
        return refused(QStringLiteral("%1 characters cannot hold one of each of the %2 kinds chosen.")
                           .arg(length)
                           .arg(chosen));
    // Drawn uniformly from all the allowed characters, and drawn again until every chosen class is there:
    // every value that holds each class is equally likely (no position is reserved for a class).
    const auto size = static_cast<quint32>(all.size());
    // Because length is at least chosen, every pass could hold every class, so the loop ends with
    // probability one.
    QString value(length, QChar());
    for (;;) {
        for (int i = 0; i < length; ++i)
            value[i] = all[static_cast<qsizetype>(uniform(size))];
        const bool complete = std::all_of(classes.begin(), classes.end(), [&value](const QString& c) {
            return c.isEmpty() ||
                   std::any_of(value.begin(), value.end(), [&c](QChar v) { return c.contains(v); });
        });
        if (complete)
            return Generated{value, notice};
    }
}

Generated fromWords(const Options& options, const QStringList& words, const UniformSource& uniform) {
    if (words.isEmpty())
        return refused(QStringLiteral("There is no word list to draw words from (the wamerican package "
                                      "installs one in /usr/share/dict)."));
    // The separator goes into the value as it stands, so it is held to the same rule as the
    // classes: neither an apostrophe nor Substitute.
    if (options.separator.contains(Substitute) || options.separator.contains(QLatin1Char('\'')))
        return refused(
            QStringLiteral("The separator may not hold an apostrophe or the %1 sign.").arg(Substitute));
    if (options.words < 1)
        return refused(QStringLiteral("Choose at least one word."));
    qsizetype longest = 0;
    for (const QString& w : words)
        longest = std::max(longest, codePoints(w));
    const qsizetype separator = codePoints(options.separator);
    // The count is chosen before any word is drawn, so that the words stay uniform: the most words that
    // fit however long the words drawn turn out to be.
    const auto fitting = [&](qsizetype n) { return n * longest + (n - 1) * separator <= options.limit; };
    // Example with a longest word of 8 letters, a one-character separator and a limit of 50: 5
    // words need at most 5*8+4 = 44 and fit, 6 need 48+5 = 53 and do not, so asking for 20 words
    // gives 5 with a notice.
    int count = options.words;
    QString notice;
    if (!fitting(count)) {
        while (count > 0 && !fitting(count))
            --count;
        // count reaches 0 only when a single longest word is already over the limit.
        if (count == 0)
            return refused(
                QStringLiteral("Not even one word fits in the field's %1 characters.").arg(options.limit));
        notice =
            QStringLiteral("%1 words might not fit in the field's %2 characters: %3 words were made instead.")
                .arg(options.words)
                .arg(options.limit)
                .arg(count);
    }
    QStringList chosen;
    const auto size = static_cast<quint32>(words.size());
    // Words are drawn with replacement, so the same word may appear more than once.
    for (int i = 0; i < count; ++i)
        chosen.append(words[static_cast<qsizetype>(uniform(size))]);
    return Generated{chosen.join(options.separator), notice};
}

} // namespace

// The static's initialiser runs sodium_init on the first call only; randombytes_uniform then gives
// a value in [0, upperBound).
quint32 sodiumUniform(quint32 upperBound) {
    // Safe to call more than once; it only prepares the library's random source.
    static const int ready = sodium_init();
    (void)ready;
    return randombytes_uniform(upperBound);
}

QStringList characterClasses(const Options& options) {
    // With noLookAlikes each class loses those characters; Digits, for one, keeps 2 to 9.
    const QString removed = options.noLookAlikes ? LookAlikes : QString();
    const auto kept = [&removed](bool chosen, const QString& c) {
        return chosen ? without(c, removed) : QString();
    };
    // Always four entries in the order upper, lower, digits, symbols, an unchosen class being
    // empty.
    return {kept(options.upper, UpperCase), kept(options.lower, LowerCase), kept(options.digits, Digits),
            kept(options.symbols, Symbols)};
}

Generated generate(const Options& options, const QStringList& words, const UniformSource& uniform) {
    // Checked before either route, so a field of no characters is refused whatever the other
    // options are.
    if (options.limit < 1)
        return refused(QStringLiteral("The field takes no characters."));
    return options.passphrase ? fromWords(options, words, uniform) : fromClasses(options, uniform);
}

QStringList usableWords(const QStringList& lines) {
    // Anchored pattern: only a whole line of 3 to 8 lowercase ASCII letters passes, so words with
    // capitals, apostrophes or accents are dropped.
    static const QRegularExpression usable(
        QStringLiteral("^[a-z]{%1,%2}$").arg(ShortestWord).arg(LongestWord));
    QStringList out;
    QSet<QString> seen;
    for (const QString& line : lines) {
        // trimmed drops surrounding blanks, including a carriage return left at a line's end.
        const QString word = line.trimmed();
        // seen keeps the first occurrence only, so a word listed twice is not twice as likely to
        // be drawn.
        if (usable.match(word).hasMatch() && !seen.contains(word)) {
            seen.insert(word);
            out.append(word);
        }
    }
    return out;
}

QStringList readWordList(const QString& path) {
    QFile file(path);
    // An unreadable file gives an empty list, which fromWords then refuses with its notice.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return usableWords(QString::fromUtf8(file.readAll()).split(QLatin1Char('\n')));
}

} // namespace vk::generator
