// The console component's field encoder and the key it uses, through the plugin the add-in loads.

#include "ConsoleFiles.h"
#include "ConsoleKey.h"
#include "FieldCodec.h"
#include "SiteKey.h"
#include "automation/ComponentRegistry.h"
#include "platform/Failure.h"
#include "store/Engine.h"
#include "store/Schema.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using vk::automation::HostComponent;
using vk::store::joinPath;

namespace {

QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Rewrites a file in place (same inode), as an editor or a bad copy would.
void overwrite(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// A change within the file system's time stamp granularity keeps the modification time; a real edit
// does not. Moving it back makes the change visible however fast the test runs.
void markChanged(const QString& path) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
}

} // namespace

class TestFieldEncoder : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    vk::store::Engine m_engine;
    vk::automation::ComponentRegistry m_registry;
    QString m_site;

    std::unique_ptr<HostComponent> host() { return m_registry.createHost(); }

    // A site as far as its key goes: the system database, the key and its check value.
    QString newSite(const QString& name) {
        const QString folder = m_dir.filePath(name);
        QDir().mkpath(folder);
        vk::store::createHostSystemDb(m_engine, folder);
        zuvo::createSiteKey(m_engine, folder);
        return folder;
    }

    // The number of the failure a call raises, 0 when it does not fail.
    template <typename F> static int failureOf(F&& call, QString* text = nullptr) {
        try {
            call();
        } catch (const vk::Failure& f) {
            if (text)
                *text = f.text();
            return f.number();
        }
        return 0;
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        m_site = newSite(QStringLiteral("site"));
    }

    void init() {
        m_registry.setHostSite(m_site);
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

    // A component serves the site it was made for: the user's site setting, another site served
    // later and another instance do not change the key it uses.
    void eachSiteIsReadWithItsOwnKey() {
        const QString other = newSite(QStringLiteral("other"));
        auto forSite = host();
        const QString code = forSite->ecode(QStringLiteral("Blue-Heron-88"));

        zuvo::setSiteFolderSetting(other);
        m_registry.setHostSite(other);
        auto forOther = host();
        QCOMPARE(failureOf([&] { forOther->dcode(code); }), int(zuvo::WrongKey));
        QCOMPARE(forOther->dcode(forOther->ecode(QStringLiteral("x"))), QStringLiteral("x"));
        QCOMPARE(forSite->dcode(code), QStringLiteral("Blue-Heron-88"));

        m_registry.setHostSite(m_site);
        QCOMPARE(host()->dcode(code), QStringLiteral("Blue-Heron-88"));
    }

    void noSiteNoKey() {
        m_registry.setHostSite(QString());
        QString text;
        QCOMPARE(failureOf([&] { host()->ecode(QStringLiteral("x")); }, &text), int(zuvo::KeyUnavailable));
        QVERIFY2(text.contains(QStringLiteral("not told which site")), qPrintable(text));
        // The user's setting is no way round it.
        zuvo::setSiteFolderSetting(m_site);
        QCOMPARE(failureOf([&] { host()->dcode(QString(64, QLatin1Char('A'))); }), int(zuvo::KeyUnavailable));
    }

    // A site made again at the same place has a new key: no component may go on with the old one.
    void siteMadeAgainHasANewKey() {
        const QString folder = newSite(QStringLiteral("remade"));
        m_registry.setHostSite(folder);
        const QString oldCode = host()->ecode(QStringLiteral("old"));
        QVERIFY(QFile::remove(joinPath(folder, zuvo::KeyFileName)));
        QVERIFY(QFile::remove(joinPath(folder, vk::store::HostSystemDbFile)));
        vk::store::createHostSystemDb(m_engine, folder);
        zuvo::createSiteKey(m_engine, folder);
        auto component = host();
        QCOMPARE(failureOf([&] { component->dcode(oldCode); }), int(zuvo::WrongKey));
        QCOMPARE(component->dcode(component->ecode(QStringLiteral("new"))), QStringLiteral("new"));
    }

    // Whatever is wrong with a site's key, it is refused when it is loaded: before any value is
    // encoded or decoded, also when a good key of the site was loaded before. Nothing about the site is
    // changed by the refusal, and the site's own key works again once it is back.
    void keysNotOfTheSiteAreRefused_data() {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<int>("failure");
        QTest::addColumn<QString>("message");
        const QString notBelonging = QStringLiteral("does not belong to the site in '%1'");
        QTest::newRow("replaced by another site's key")
            << QStringLiteral("replaced") << int(zuvo::KeyMismatch) << notBelonging;
        QTest::newRow("one bit altered")
            << QStringLiteral("altered") << int(zuvo::KeyMismatch) << notBelonging;
        QTest::newRow("truncated") << QStringLiteral("truncated") << int(zuvo::KeyMismatch) << notBelonging;
        QTest::newRow("emptied") << QStringLiteral("emptied") << int(zuvo::KeyMismatch) << notBelonging;
        QTest::newRow("a byte too long")
            << QStringLiteral("extended") << int(zuvo::KeyMismatch) << notBelonging;
        QTest::newRow("check value altered")
            << QStringLiteral("check altered") << int(zuvo::KeyMismatch) << notBelonging;
        QTest::newRow("key file gone")
            << QStringLiteral("removed") << int(zuvo::KeyUnavailable) << QStringLiteral("could not be read");
        QTest::newRow("system database gone")
            << QStringLiteral("database removed") << int(zuvo::KeyUnavailable)
            << QStringLiteral("has no system database");
        QTest::newRow("check value lost") << QStringLiteral("check emptied") << int(zuvo::KeyUnchecked)
                                          << QStringLiteral("zuvo site seal '%1'");
        QTest::newRow("site older than check values")
            << QStringLiteral("check table dropped") << int(zuvo::KeyUnchecked)
            << QStringLiteral("zuvo site seal '%1'");
    }

    void keysNotOfTheSiteAreRefused() {
        QFETCH(QString, damage);
        QFETCH(int, failure);
        QFETCH(QString, message);
        const QString folder =
            newSite(QStringLiteral("damaged-") +
                    QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')));
        const QString keyFile = joinPath(folder, zuvo::KeyFileName);
        const QString dbFile = joinPath(folder, vk::store::HostSystemDbFile);
        m_registry.setHostSite(folder);
        const QString code = host()->ecode(QStringLiteral("Steam!Valve42")); // the good key, loaded once
        const QByteArray key = contents(keyFile);
        const QByteArray database = contents(dbFile);

        QByteArray bad = key;
        if (damage == QLatin1String("replaced")) {
            QVERIFY(QFile::remove(keyFile));
            QVERIFY(QFile::copy(joinPath(m_site, zuvo::KeyFileName), keyFile));
        } else if (damage == QLatin1String("altered")) {
            bad[7] = char(bad[7] ^ 0x10);
            overwrite(keyFile, bad);
        } else if (damage == QLatin1String("truncated")) {
            overwrite(keyFile, key.left(16));
        } else if (damage == QLatin1String("emptied")) {
            overwrite(keyFile, {});
        } else if (damage == QLatin1String("extended")) {
            overwrite(keyFile, key + '\n');
        } else if (damage == QLatin1String("removed")) {
            QVERIFY(QFile::remove(keyFile));
        } else if (damage == QLatin1String("database removed")) {
            QVERIFY(QFile::remove(dbFile));
        } else {
            vk::store::Database db(m_engine, dbFile);
            if (damage == QLatin1String("check altered"))
                db.execute(QStringLiteral("Update zKeyCheck set kcValue = %1")
                               .arg(vk::store::quoted(QString(64, QLatin1Char('0')))));
            else if (damage == QLatin1String("check emptied"))
                db.execute(QStringLiteral("Delete * from zKeyCheck"));
            else
                db.execute(QStringLiteral("Drop table zKeyCheck"));
            db.close();
        }
        for (const QString& file : {keyFile, dbFile})
            if (QFile::exists(file))
                markChanged(file);
        const QByteArray keyAfterDamage = contents(keyFile);
        const auto checkAfterDamage =
            QFile::exists(dbFile) ? zuvo::readKeyCheck(m_engine, folder) : zuvo::StoredKeyCheck{};

        auto component = host();
        QString text;
        QCOMPARE(failureOf([&] { component->ecode(QStringLiteral("x")); }, &text), failure);
        if (message.contains(QLatin1String("%1")))
            message = message.arg(folder);
        QVERIFY2(text.contains(message), qPrintable(text));
        QCOMPARE(failureOf([&] { component->dcode(code); }), failure);
        QCOMPARE(failureOf([&] { host()->dcode(code); }), failure);
        // The refusal blessed nothing: the key file and the check value are as the damage left them.
        QCOMPARE(contents(keyFile), keyAfterDamage);
        if (QFile::exists(dbFile)) {
            const auto check = zuvo::readKeyCheck(m_engine, folder);
            QCOMPARE(int(check.state), int(checkAfterDamage.state));
            QCOMPARE(check.value, checkAfterDamage.value);
        }

        QFile::remove(keyFile);
        overwrite(keyFile, key);
        QFile::remove(dbFile);
        overwrite(dbFile, database);
        // The component made while the key was damaged read it then and keeps failing; the next one
        // reads the key again.
        QCOMPARE(failureOf([&] { component->dcode(code); }), failure);
        QCOMPARE(host()->dcode(code), QStringLiteral("Steam!Valve42"));
    }

    // Something other than a file at the key's name is refused with a clear message, at once: nothing
    // waits on a pipe or a device, and a link is not followed (not even to the site's own key).
    void keyFileThatIsNotAFile_data() {
        QTest::addColumn<QString>("standIn");
        QTest::addColumn<QString>("message");
        QTest::newRow("a pipe held open by a writer") << "pipe with writer"
                                                      << "not a regular file";
        QTest::newRow("a pipe nobody writes to") << "pipe"
                                                 << "not a regular file";
        QTest::newRow("a folder") << "folder"
                                  << "not a regular file";
        QTest::newRow("a link to the site's own key") << "link"
                                                      << "symbolic link";
    }
    void keyFileThatIsNotAFile() {
        QFETCH(QString, standIn);
        QFETCH(QString, message);
        const QString folder =
            newSite(QStringLiteral("standin-") + standIn.replace(QLatin1Char(' '), QLatin1Char('-')));
        const QString keyFile = joinPath(folder, zuvo::KeyFileName);
        const QString real = keyFile + QStringLiteral(".real");
        m_registry.setHostSite(folder);
        const QString code = host()->ecode(QStringLiteral("Steam!Valve42")); // the good key, loaded once
        QVERIFY(QFile::rename(keyFile, real));
        const QByteArray name = QFile::encodeName(keyFile);
        int writer = -1;
        if (standIn.startsWith(QLatin1String("pipe"))) {
            QCOMPARE(::mkfifo(name.constData(), 0600), 0);
            if (standIn.endsWith(QLatin1String("writer")))
                writer = ::open(name.constData(), O_RDWR | O_NONBLOCK);
        } else if (standIn == QLatin1String("folder")) {
            QVERIFY(QDir().mkdir(keyFile));
        } else {
            QVERIFY(QFile::link(real, keyFile));
        }

        auto component = host();
        QString text;
        QCOMPARE(failureOf([&] { component->ecode(QStringLiteral("x")); }, &text), int(zuvo::KeyUnavailable));
        QVERIFY2(text.contains(message) && text.contains(keyFile), qPrintable(text));
        QCOMPARE(failureOf([&] { host()->dcode(code); }), int(zuvo::KeyUnavailable));
        if (writer >= 0)
            ::close(writer);

        if (standIn == QLatin1String("folder"))
            QVERIFY(QDir().rmdir(keyFile));
        else
            QVERIFY(QFile::remove(keyFile));
        QVERIFY(QFile::rename(real, keyFile));
        QCOMPARE(host()->dcode(code), QStringLiteral("Steam!Valve42"));
    }

    // A component reads the key when it is made, before its caller opens a record set: what becomes of
    // the key file afterwards does not reach the values it encodes and decodes.
    void theKeyIsReadWhenTheComponentIsMade() {
        const QString folder = newSite(QStringLiteral("read-early"));
        const QString keyFile = joinPath(folder, zuvo::KeyFileName);
        m_registry.setHostSite(folder);
        auto component = host();
        const QByteArray key = contents(keyFile);
        QVERIFY(QFile::remove(keyFile));
        QCOMPARE(component->dcode(component->ecode(QStringLiteral("Blue-Heron-88"))),
                 QStringLiteral("Blue-Heron-88"));
        overwrite(keyFile, key);
    }

    // The check value tells keys apart without giving the key away.
    void checkValue() {
        const QString keyFile = joinPath(m_site, zuvo::KeyFileName);
        const auto key = zuvo::readKeyFile(keyFile).key;
        QVERIFY(key);
        const QString check = zuvo::keyCheckOf(*key);
        static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
        QVERIFY2(hex.match(check).hasMatch(), qPrintable(check));
        QVERIFY(!QByteArray::fromHex(check.toLatin1()).contains(contents(keyFile)));
        const auto stored = zuvo::readKeyCheck(m_engine, m_site);
        QCOMPARE(int(stored.state), int(zuvo::StoredKeyCheck::Present));
        QCOMPARE(stored.value, check);
        const QString other = newSite(QStringLiteral("check-other"));
        QVERIFY(zuvo::readKeyCheck(m_engine, other).value != check);
    }

    // In a folder shared with its group the key is readable by the group, as the databases beside it
    // are read- and writable by it, so that every account of the team can open the site; never writable
    // but by its owner, and never readable by others.
    void keyFileFollowsTheFolderSharing_data() {
        QTest::addColumn<int>("folderMode");
        QTest::addColumn<int>("umask");
        QTest::addColumn<int>("keyMode");
        QTest::newRow("private folder") << 0700 << 0002 << 0600;
        QTest::newRow("group-writable folder") << 0770 << 0077 << 0640;
        QTest::newRow("set-group-ID folder") << 02750 << 0077 << 0640;
        QTest::newRow("open to all") << 0777 << 0000 << 0640;
    }
    void keyFileFollowsTheFolderSharing() {
        QFETCH(int, folderMode);
        QFETCH(int, umask);
        QFETCH(int, keyMode);
        const QString folder = m_dir.filePath(QStringLiteral("shared-%1").arg(folderMode, 0, 8));
        QVERIFY(QDir().mkpath(folder));
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), mode_t(folderMode)), 0);
        const mode_t before = ::umask(mode_t(umask));
        const auto restore = qScopeGuard([before] { ::umask(before); });
        vk::store::createHostSystemDb(m_engine, folder);
        zuvo::createSiteKey(m_engine, folder);
        auto modeOf = [](const QString& path) {
            struct stat st {};
            return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
        };
        QCOMPARE(modeOf(joinPath(folder, zuvo::KeyFileName)), keyMode);
        // The key takes the group's read bit exactly where the databases take the group's bits.
        QCOMPARE(modeOf(joinPath(folder, vk::store::HostSystemDbFile)) & 0060, (keyMode & 0040) ? 0060 : 0);
        m_registry.setHostSite(folder);
        QCOMPARE(host()->dcode(host()->ecode(QStringLiteral("team"))), QStringLiteral("team"));
    }

    void keyFileIsPrivateAndNeverOverwritten() {
        const QString keyFile = joinPath(m_site, zuvo::KeyFileName);
        const QFileInfo info(keyFile);
        QCOMPARE(info.size(), 32);
        QCOMPARE(info.permissions() &
                     (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
                 QFile::Permissions());
        const QByteArray before = contents(keyFile);
        QVERIFY_THROWS_EXCEPTION(vk::Failure, zuvo::createKeyFile(keyFile));
        QVERIFY_THROWS_EXCEPTION(vk::Failure, zuvo::createSiteKey(m_engine, m_site));
        QCOMPARE(contents(keyFile), before);
        QCOMPARE(zuvo::readKeyCheck(m_engine, m_site).value,
                 zuvo::keyCheckOf(*zuvo::readKeyFile(keyFile).key));
    }
};

QTEST_MAIN(TestFieldEncoder)
#include "tst_fieldencoder.moc"
