#pragma once

// The password generator's rules: random values for an entry's fields, made of chosen character classes or
// of words from a word list. Pure functions on plain values; the only effect is drawing random numbers.

#include <QString>
#include <QStringList>
#include <functional>

namespace vk::generator {

// Draws a number in [0, upperBound) with every value equally likely; upperBound is at least 1.
using UniformSource = std::function<quint32(quint32 upperBound)>;

// libsodium's randombytes_uniform: uniform, without the bias of a modulo.
quint32 sodiumUniform(quint32 upperBound);

// The characters of each class. No class holds an apostrophe (the field's storage writes it as another
// character), the character that stands for it, a blank, or anything outside printable ASCII.
inline const QString UpperCase = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
inline const QString LowerCase = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
inline const QString Digits = QStringLiteral("0123456789");
inline const QString Symbols = QStringLiteral("!\"#$%&()*+,-./:;<=>?@[\\]^_`{|}~");
// Characters a reader easily takes for one another.
inline const QString LookAlikes = QStringLiteral("0Oo1lI|");

// The word list a Debian package (wamerican) ships.
inline const QString DefaultWordListPath = QStringLiteral("/usr/share/dict/american-english");
// Words of a passphrase: lowercase ASCII letters only, of this many letters.
constexpr int ShortestWord = 3;
constexpr int LongestWord = 8;

struct Options {
    // Characters: the length wanted and the classes it is made of.
    int length = 20;
    bool upper = true;
    bool lower = true;
    bool digits = true;
    bool symbols = true;
    bool noLookAlikes = false;
    // Passphrase: this many words joined by the separator (in place of the character classes).
    bool passphrase = false;
    int words = 5;
    QString separator = QStringLiteral("-");
    // The field's limit in characters: no value is ever longer.
    int limit = 50;
};

struct Generated {
    QString value;  // empty when refused
    QString notice; // why the value was refused, or how the options were shortened to fit; empty otherwise
    bool ok() const { return !value.isEmpty(); }
};

// The characters the options allow, each class after the look-alikes are taken out; empty classes for
// classes not chosen.
QStringList characterClasses(const Options& options);

// A value made by the options. Characters: every chosen class at least once, each value of that kind
// equally likely; a length over the limit is shortened to it (with a notice). Passphrase: the words are
// drawn from words (ShortestWord..LongestWord letters); when that many words could run over the limit,
// the count is lowered to the most that always fit (with a notice), and refused when not even one fits.
// A word is never cut.
Generated generate(const Options& options, const QStringList& words,
                   const UniformSource& uniform = &sodiumUniform);

// The usable words of a word list's lines: lowercase ASCII words of ShortestWord..LongestWord letters,
// each once, in the list's order.
QStringList usableWords(const QStringList& lines);
// The usable words of the word list file at path; empty when it cannot be read.
QStringList readWordList(const QString& path = DefaultWordListPath);

} // namespace vk::generator
