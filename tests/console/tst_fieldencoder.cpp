// The console component's field encoder, through the plugin the add-in loads.

#include "ConsoleFiles.h"
#include "ConsoleKey.h"
#include "FieldCodec.h"
#include "automation/ComponentRegistry.h"
#include "platform/Failure.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using vk::automation::HostComponent;

class TestFieldEncoder : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    vk::automation::ComponentRegistry m_registry;
    QString m_key;

    std::unique_ptr<HostComponent> host() { return m_registry.createHost(); }

    QString newKey(const QString& name) {
        const QString path = m_dir.filePath(name);
        zuvo::createKeyFile(path);
        return path;
    }

    // The number of the failure a call raises, 0 when it does not fail.
    template <typename F> static int failureOf(F&& call) {
        try {
            call();
        } catch (const vk::Failure& f) {
            return f.number();
        }
        return 0;
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        m_key = newKey(QStringLiteral("zuvo.key"));
    }

    void init() {
        qputenv(zuvo::KeyFileVariable, QFile::encodeName(m_key));
        zuvo::setSiteFolderSetting(QString());
    }

    void roundTrip_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("apostrophes") << QStringLiteral("Owner's PIN 'x'");
        QTest::newRow("quote substitute") << QStringLiteral("Owner\u20ACs \u20AC 100");
        QTest::newRow("multi-line") << QStringLiteral("line 1\r\nline 2\nline 3\r\n");
        QTest::newRow("blanks kept") << QStringLiteral("  padded  ");
        QTest::newRow("beyond latin") << QStringLiteral("Gr\u00FC\u00DFe \u65E5\u672C \U0001F511 \u2122");
        QTest::newRow("long notes") << QString(5000, QLatin1Char('n'));
        QTest::newRow("looks like a code") << QStringLiteral("ABCDEFGH234567");
    }

    void roundTrip() {
        QFETCH(QString, text);
        auto component = host();
        const QString code = component->ecode(text);
        static const QRegularExpression codeAlphabet(QStringLiteral("^[A-Z0-9]+$"));
        QVERIFY2(codeAlphabet.match(code).hasMatch(), qPrintable(code));
        QCOMPARE(component->dcode(code), text);
        // The add-in may upper-case and trim a stored code (category names) and still decode it; another
        // instance of the component decodes it as well.
        QCOMPARE(host()->dcode(code.toUpper().trimmed()), text);
    }

    void twoEncodingsDiffer() {
        auto component = host();
        const QString a = component->ecode(QStringLiteral("Steam!Valve42"));
        const QString b = component->ecode(QStringLiteral("Steam!Valve42"));
        QVERIFY(a != b);
        QCOMPARE(component->dcode(a), component->dcode(b));
    }

    void rejected_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("failure");
        const QString valid = host()->ecode(QStringLiteral("a"));
        QCOMPARE(valid.size(), 66); // 41 bytes: the last character carries two padding bits

        QString tampered = valid;
        tampered[30] = tampered[30] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
        // The same bytes with a padding bit set: not the form the encoder writes.
        const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ234567");
        QString padding = valid;
        padding[65] = alphabet.at(alphabet.indexOf(padding.at(65)) ^ 1);

        QTest::newRow("empty") << QString() << int(zuvo::NotACode);
        QTest::newRow("plain text") << QStringLiteral("Steam!Valve42") << int(zuvo::NotACode);
        QTest::newRow("too short") << valid.left(56) << int(zuvo::NotACode);
        QTest::newRow("impossible length") << valid.left(65) << int(zuvo::NotACode);
        QTest::newRow("lower case") << valid.toLower() << int(zuvo::NotACode);
        QTest::newRow("digit outside alphabet")
            << QString(valid).replace(10, 1, QStringLiteral("0")) << int(zuvo::NotACode);
        QTest::newRow("apostrophe") << QString(valid).replace(10, 1, QStringLiteral("'"))
                                    << int(zuvo::NotACode);
        QTest::newRow("inner blank") << QString(valid).insert(20, QLatin1Char(' ')) << int(zuvo::NotACode);
        QTest::newRow("padding bits set") << padding << int(zuvo::NotACode);
        QTest::newRow("tampered") << tampered << int(zuvo::WrongKey);
        QTest::newRow("cut to the shortest length") << valid.left(64) << int(zuvo::WrongKey);
        QTest::newRow("two codes joined") << valid.left(64) + host()->ecode(QString()) << int(zuvo::WrongKey);
    }

    void rejected() {
        QFETCH(QString, code);
        QFETCH(int, failure);
        auto component = host();
        QCOMPARE(failureOf([&] { component->dcode(code); }), failure);
    }

    void foreignKeyFails() {
        const QString code = host()->ecode(QStringLiteral("Blue-Heron-88"));
        qputenv(zuvo::KeyFileVariable, QFile::encodeName(newKey(QStringLiteral("other.key"))));
        auto other = host();
        QCOMPARE(failureOf([&] { other->dcode(code); }), int(zuvo::WrongKey));
        QCOMPARE(other->dcode(other->ecode(QStringLiteral("x"))), QStringLiteral("x"));
    }

    // Without ZUVO_KEY_FILE the key is "zuvo.key" in the site folder setting; with neither there is none.
    void keyFromSiteFolderSetting() {
        const QString code = host()->ecode(QStringLiteral("Portal&Pass11"));
        qunsetenv(zuvo::KeyFileVariable);
        QCOMPARE(failureOf([&] { host()->ecode(QStringLiteral("x")); }), int(zuvo::KeyUnavailable));

        zuvo::setSiteFolderSetting(m_dir.path());
        QCOMPARE(host()->dcode(code), QStringLiteral("Portal&Pass11"));

        QTemporaryDir otherSite;
        zuvo::createKeyFile(otherSite.filePath(zuvo::KeyFileName));
        zuvo::setSiteFolderSetting(otherSite.path());
        QCOMPARE(failureOf([&] { host()->dcode(code); }), int(zuvo::WrongKey));
    }

    // A site made again at the same place has a new key: no component may go on with the old one.
    void replacedKeyFileIsReadAgain() {
        QTemporaryDir site;
        const QString path = site.filePath(zuvo::KeyFileName);
        zuvo::createKeyFile(path);
        qputenv(zuvo::KeyFileVariable, QFile::encodeName(path));
        const QString oldCode = host()->ecode(QStringLiteral("old"));
        QVERIFY(QFile::remove(path));
        zuvo::createKeyFile(path);
        auto component = host();
        QCOMPARE(failureOf([&] { component->dcode(oldCode); }), int(zuvo::WrongKey));
        QCOMPARE(component->dcode(component->ecode(QStringLiteral("new"))), QStringLiteral("new"));
    }

    void unusableKeyFiles_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("exists");
        QTest::newRow("missing") << QByteArray() << false;
        QTest::newRow("empty") << QByteArray() << true;
        QTest::newRow("short") << QByteArray(31, 'k') << true;
        QTest::newRow("long") << QByteArray(33, 'k') << true;
    }

    void unusableKeyFiles() {
        QFETCH(QByteArray, content);
        QFETCH(bool, exists);
        QTemporaryDir site;
        const QString path = site.filePath(zuvo::KeyFileName);
        if (exists) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        qputenv(zuvo::KeyFileVariable, QFile::encodeName(path));
        auto component = host();
        QCOMPARE(failureOf([&] { component->ecode(QStringLiteral("x")); }), int(zuvo::KeyUnavailable));
        QCOMPARE(failureOf([&] { component->dcode(QString(64, QLatin1Char('A'))); }),
                 int(zuvo::KeyUnavailable));
    }

    void keyFileIsPrivateAndNeverOverwritten() {
        const QFileInfo info(m_key);
        QCOMPARE(info.size(), 32);
        QCOMPARE(info.permissions() &
                     (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
                 QFile::Permissions());
        QFile f(m_key);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray before = f.readAll();
        QVERIFY_THROWS_EXCEPTION(vk::Failure, zuvo::createKeyFile(m_key));
        f.seek(0);
        QCOMPARE(f.readAll(), before);
    }
};

QTEST_MAIN(TestFieldEncoder)
#include "tst_fieldencoder.moc"
