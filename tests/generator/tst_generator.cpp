/*
 * Tests the password generator and the strength estimator. generate builds a value from Options,
 * either random characters drawn from characterClasses or a passphrase from a word list, and
 * returns a Generated whose value, ok() and notice are checked. strengthOf, scoreOf and
 * durationText rate a text and describe its guessing time. Because generation is random, each
 * generator case runs Runs times, and the statistical cases choose sample sizes that a correct
 * generator fails only by a negligible chance. usableWords and readWordList filter and load word
 * lists.
 */
#include "generator/PasswordGenerator.h"
#include "generator/Strength.h"

#include <QFile>
#include <QSet>
#include <QtTest>

using namespace vk::generator;

namespace {

// Words of every allowed length; the longest has 8 letters.
const QStringList Words{QStringLiteral("cat"),     QStringLiteral("bird"),   QStringLiteral("horse"),
                        QStringLiteral("tiger"),   QStringLiteral("donkey"), QStringLiteral("gazelle"),
                        QStringLiteral("elephant")};

// Repeating each random case makes a rule that breaks only in some draws likely to show.
constexpr int Runs = 300;

} // namespace

class TestGenerator : public QObject {
    Q_OBJECT

private slots:
    // expected is the resulting length. An ask over the limit is cut to the limit with a notice:
    // 12 asked with limit 8 gives 8. An ask too short to hold one character of each chosen class,
    // like 3 for four classes, is refused with a notice, as are no class and no length.
    void characters_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("classes"); // u l d s
        QTest::addColumn<bool>("noLookAlikes");
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("expected"); // -1: refused
        QTest::addColumn<bool>("notice");
        QTest::newRow("all classes") << 20 << "ulds" << false << 50 << 20 << false;
        QTest::newRow("at the limit") << 50 << "ulds" << false << 50 << 50 << false;
        QTest::newRow("over the limit") << 60 << "ulds" << false << 50 << 50 << true;
        QTest::newRow("over a small limit") << 12 << "ld" << true << 8 << 8 << true;
        QTest::newRow("one character") << 1 << "d" << false << 50 << 1 << false;
        QTest::newRow("as long as the classes") << 4 << "ulds" << true << 50 << 4 << false;
        QTest::newRow("shorter than the classes") << 3 << "ulds" << false << 50 << -1 << true;
        QTest::newRow("limit shorter than the classes") << 10 << "ulds" << false << 3 << -1 << true;
        QTest::newRow("no class") << 20 << "" << false << 50 << -1 << true;
        QTest::newRow("no length") << 0 << "ul" << false << 50 << -1 << true;
        QTest::newRow("symbols without look-alikes") << 30 << "s" << true << 50 << 30 << false;
        QTest::newRow("letters without look-alikes") << 30 << "ul" << true << 50 << 30 << false;
    }

    // Every value: its length, within the limit, only allowed characters, every chosen class present.
    void characters() {
        QFETCH(int, length);
        QFETCH(QString, classes);
        QFETCH(bool, noLookAlikes);
        QFETCH(int, limit);
        QFETCH(int, expected);
        QFETCH(bool, notice);
        Options o;
        o.length = length;
        o.upper = classes.contains(QLatin1Char('u'));
        o.lower = classes.contains(QLatin1Char('l'));
        o.digits = classes.contains(QLatin1Char('d'));
        o.symbols = classes.contains(QLatin1Char('s'));
        o.noLookAlikes = noLookAlikes;
        o.limit = limit;
        // Each string in chosen is one class's characters; the checks below test membership
        // against them.
        const QStringList chosen = characterClasses(o);
        for (int run = 0; run < Runs; ++run) {
            const Generated g = generate(o, {});
            QCOMPARE(g.notice.isEmpty(), !notice);
            // A refusal is checked once and the slot returns, since one refused draw is enough to
            // show it.
            if (expected < 0) {
                QVERIFY(!g.ok());
                QVERIFY(g.value.isEmpty());
                return;
            }
            QCOMPARE(g.value.size(), expected);
            QVERIFY(g.value.size() <= limit);
            // Both characters are also checked absent from the classes themselves in
            // classesHoldNoStoredStandIn.
            QVERIFY(!g.value.contains(QChar(0x20AC)));
            QVERIFY(!g.value.contains(QLatin1Char('\'')));
            for (QChar c : g.value) {
                // Only printable ASCII above the space is allowed, 0x21 to 0x7E.
                QVERIFY2(c.unicode() > 0x20 && c.unicode() < 0x7F, qPrintable(g.value));
                QVERIFY2(std::any_of(chosen.begin(), chosen.end(),
                                     [c](const QString& k) { return k.contains(c); }),
                         qPrintable(g.value));
                if (noLookAlikes)
                    QVERIFY2(!LookAlikes.contains(c), qPrintable(g.value));
            }
            // Every non-empty class must appear at least once, which is why a length below the
            // class count is refused.
            for (const QString& k : chosen)
                if (!k.isEmpty())
                    QVERIFY2(
                        std::any_of(g.value.begin(), g.value.end(), [&k](QChar c) { return k.contains(c); }),
                        qPrintable(g.value));
        }
    }

    void classesHoldNoStoredStandIn() {
        Options o;
        const QString all = characterClasses(o).join(QString());
        // 26 + 26 + 10 + 31 = 93, the 94 characters from 0x21 to 0x7E without the apostrophe.
        QCOMPARE(all.size(), 26 + 26 + 10 + 31);
        QVERIFY(!all.contains(QChar(0x20AC)));
        QVERIFY(!all.contains(QLatin1Char('\'')));
        QVERIFY(!all.contains(QLatin1Char(' ')));
        o.noLookAlikes = true;
        const QString clear = characterClasses(o).join(QString());
        for (QChar c : LookAlikes)
            QVERIFY(!clear.contains(c));
        // Since no look-alike remains and the size drops by exactly their count, every look-alike
        // is among the default characters.
        QCOMPARE(clear.size(), all.size() - LookAlikes.size());
    }

    // 2000 values of 20 characters: each of the 86 allowed characters is missed by all 40,000 draws with a
    // chance of (85/86)^40000, far below 10^-100. A generator that favoured a class, or left one out,
    // fails here.
    void everyCharacterIsReached() {
        Options o;
        o.noLookAlikes = true;
        const QString all = characterClasses(o).join(QString());
        QSet<QChar> seen;
        for (int run = 0; run < 2000; ++run)
            for (QChar c : generate(o, {}).value)
                seen.insert(c);
        for (QChar c : all)
            QVERIFY2(seen.contains(c), qPrintable(QString(c)));
        // Equal sizes also rule out characters outside the class strings.
        QCOMPARE(seen.size(), all.size());
    }

    // Values do not repeat: 1000 values of 12 characters from 93 have no pair in common but by a chance
    // near 10^-18.
    void valuesDiffer() {
        Options o;
        o.length = 12;
        QSet<QString> values;
        for (int run = 0; run < 1000; ++run)
            values.insert(generate(o, {}).value);
        // Any repeated value would leave the set smaller than 1000.
        QCOMPARE(values.size(), 1000);
    }

    void passphrase_data() {
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("expected"); // -1: refused
        QTest::addColumn<bool>("notice");
        // Words run from 3 to 8 letters, and the rows fit the word count to the longest case. Five
        // words with '-' take at most 40 + 4 = 44, and with '--' 40 + 8 = 48, which just fits 48
        // but not 47, leaving 4 words. Six words with '-' would need 53 > 50, so 5 remain. A limit
        // of 7 fits no 8-letter word and is refused, as are an apostrophe or euro-sign separator,
        // zero words and an empty list.
        QTest::newRow("five words") << Words << 5 << "-" << 50 << 5 << false;
        QTest::newRow("just fits") << Words << 5 << "--" << 48 << 5 << false;
        QTest::newRow("shortened") << Words << 6 << "-" << 50 << 5 << true;
        QTest::newRow("shortened by the separator") << Words << 5 << "--" << 47 << 4 << true;
        QTest::newRow("one word at the limit") << Words << 1 << "-" << 8 << 1 << false;
        QTest::newRow("no word fits") << Words << 3 << "-" << 7 << -1 << true;
        QTest::newRow("blank separator") << Words << 4 << " " << 50 << 4 << false;
        QTest::newRow("apostrophe separator") << Words << 4 << "'" << 50 << -1 << true;
        QTest::newRow("stand-in separator") << Words << 4 << QString(QChar(0x20AC)) << 50 << -1 << true;
        QTest::newRow("no words asked") << Words << 0 << "-" << 50 << -1 << true;
        QTest::newRow("no word list") << QStringList() << 4 << "-" << 50 << -1 << true;
    }

    void passphrase() {
        QFETCH(QStringList, words);
        QFETCH(int, count);
        QFETCH(QString, separator);
        QFETCH(int, limit);
        QFETCH(int, expected);
        QFETCH(bool, notice);
        Options o;
        o.passphrase = true;
        o.words = count;
        o.separator = separator;
        o.limit = limit;
        for (int run = 0; run < Runs; ++run) {
            const Generated g = generate(o, words);
            QCOMPARE(g.notice.isEmpty(), !notice);
            if (expected < 0) {
                QVERIFY(!g.ok());
                return;
            }
            QVERIFY(g.value.size() <= limit);
            // Splitting on the separator gives back the words because no word holds the separator.
            const QStringList parts = g.value.split(separator);
            QCOMPARE(parts.size(), expected);
            for (const QString& p : parts)
                QVERIFY2(words.contains(p), qPrintable(g.value)); // whole words, none cut
        }
    }

    // Every word of the list is drawn: 300 passphrases of 5 words miss one of 7 words with a chance of
    // 7 * (6/7)^1500, below 10^-99.
    void everyWordIsReached() {
        Options o;
        o.passphrase = true;
        QSet<QString> seen;
        for (int run = 0; run < Runs; ++run)
            for (const QString& w : generate(o, Words).value.split(QLatin1Char('-')))
                seen.insert(w);
        QCOMPARE(seen.size(), Words.size());
    }

    void usableWordsOfAList() {
        const QStringList lines{QStringLiteral("Apple"),    QStringLiteral("cat's"),
                                QStringLiteral("ab"),       QStringLiteral("abcdefghi"),
                                QStringLiteral("café"),     QStringLiteral("dog"),
                                QStringLiteral("dog"),      QStringLiteral(" cat "),
                                QStringLiteral("elephant"), QStringLiteral("")};
        // Going by the result, usableWords trims, keeps lower-case ASCII words of 3 to 8 letters,
        // drops repeats and keeps first-seen order. 'Apple', "cat's", 'ab', 'abcdefghi', 'café'
        // and the empty line go.
        QCOMPARE(usableWords(lines),
                 (QStringList{QStringLiteral("dog"), QStringLiteral("cat"), QStringLiteral("elephant")}));
    }

    void packagedWordList() {
        // When the system word list is absent, the test is skipped; otherwise the list read must
        // already consist of usable words, and a missing path gives an empty list.
        if (!QFile::exists(DefaultWordListPath))
            QSKIP("the wamerican package is not installed (scripts/setup.sh installs it)");
        const QStringList words = readWordList();
        // Tens of thousands of words: a passphrase of five has well over 60 bits.
        QVERIFY2(words.size() > 20000, qPrintable(QString::number(words.size())));
        QCOMPARE(usableWords(words), words);
        QVERIFY(readWordList(QStringLiteral("/nonexistent/words")).isEmpty());
    }

    void strength_data() {
        QTest::addColumn<QString>("text");
        // Each row gives a score range, since the estimator may rate a text anywhere within it.
        QTest::addColumn<int>("lowest");
        QTest::addColumn<int>("highest");
        QTest::newRow("empty") << QString() << 0 << 0;
        QTest::newRow("password") << "password" << 0 << 0;
        QTest::newRow("keyboard run") << "qwerty123" << 0 << 1;
        QTest::newRow("long random value") << "q8#Vz!r2Lm@9xT$w4Kp&7Ns" << 4 << 4;
        QTest::newRow("passphrase") << "gazelle-plural-orbit-canvas-humid" << 4 << 4;
    }

    void strength() {
        QFETCH(QString, text);
        QFETCH(int, lowest);
        QFETCH(int, highest);
        const Strength s = strengthOf(text);
        QVERIFY2(s.score >= lowest && s.score <= highest, qPrintable(QString::number(s.score)));
        // The score must follow from the bits alone through scoreOf.
        QCOMPARE(s.score, scoreOf(s.bits));
        QVERIFY(!s.guessTimeText.isEmpty());
        if (text.isEmpty()) {
            QCOMPARE(s.bits, 0.0);
            QCOMPARE(s.guessTimeText, QStringLiteral("less than a second"));
        }
        if (s.score == 4)
            QVERIFY2(s.bits > 60, qPrintable(QString::number(s.bits)));
    }

    void strengthGrowsWithLength() {
        QVERIFY(strengthOf(QStringLiteral("x7#Kq")).bits < strengthOf(QStringLiteral("x7#Kq2!mZ")).bits);
    }

    void scoreBands_data() {
        QTest::addColumn<double>("bits");
        QTest::addColumn<int>("score");
        // Each band boundary is a count of guesses in bits: 10^3 is 3·log2(10) ≈ 9.97, 10^6 ≈
        // 19.93, 10^8 ≈ 26.58 and 10^10 ≈ 33.22. Just below a boundary stays in the lower band,
        // and 10^10 and above score 4.
        QTest::newRow("none") << 0.0 << 0;
        QTest::newRow("below 10^3") << 9.9 << 0;
        QTest::newRow("10^3") << 9.97 << 1;
        QTest::newRow("below 10^6") << 19.9 << 1;
        QTest::newRow("10^6") << 19.94 << 2;
        QTest::newRow("10^8") << 26.58 << 3;
        QTest::newRow("10^10") << 33.22 << 4;
        QTest::newRow("many") << 128.0 << 4;
    }

    void scoreBands() {
        QFETCH(double, bits);
        QFETCH(int, score);
        QCOMPARE(scoreOf(bits), score);
    }

    void durations_data() {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        // Counts are rounded to the nearest unit, so 90 seconds, 1.5 minutes, reads 'about 2
        // minutes'. 1e12 seconds and infinity both read 'centuries'.
        QTest::newRow("nothing") << 0.0 << "less than a second";
        QTest::newRow("one") << 1.0 << "about 1 second";
        QTest::newRow("seconds") << 42.0 << "about 42 seconds";
        QTest::newRow("minute") << 90.0 << "about 2 minutes";
        QTest::newRow("hours") << 3.0 * 3600 << "about 3 hours";
        QTest::newRow("day") << 86400.0 << "about 1 day";
        QTest::newRow("years") << 5.0 * 372 * 86400 << "about 5 years";
        QTest::newRow("centuries") << 1e12 << "centuries";
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << "centuries";
    }

    void durations() {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(durationText(seconds), text);
    }
};

// QTEST_GUILESS_MAIN runs the slots under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestGenerator)
#include "tst_generator.moc"
