/*
 * Checks the shortcuts the details view offers: which of a category's four captions names the
 * login and which the secret, which text may be opened as a web address and in what form, and
 * which field holds an entry's address. Captions come either from the delivered presets, with the
 * colon the details view adds, or are written out in the row. Optional results are turned into -1
 * so that an int column can say that no field matches.
 */
#include "entries/EntryShortcuts.h"
#include "store/Schema.h"

#include <QTest>

using namespace vk;
using entries::FieldCaptions;

// Registers FieldCaptions so it can be a Qt Test data column.
Q_DECLARE_METATYPE(FieldCaptions)

namespace {

// The captions of field 1 to 4 of a delivered category, as the details view shows them.
FieldCaptions presetCaptions(const QString& name) {
    // Looks the preset up by its exact name and gives its four captions with ":" appended, as the
    // view shows them.
    for (const store::CategoryPreset& p : store::presetCategories())
        if (p.name == name)
            return {p.udf1 + QLatin1Char(':'), p.udf2 + QLatin1Char(':'), p.udf3 + QLatin1Char(':'),
                    p.udf4 + QLatin1Char(':')};
    // A preset that is missing aborts the test run instead of comparing against empty captions.
    qFatal("no preset %s", qPrintable(name));
}

// None stands for an empty optional in the integer columns; real field indexes are 0 to 3.
constexpr int None = -1;

int index(std::optional<int> i) {
    return i.value_or(None);
}

} // namespace

class EntryShortcutsTest : public QObject {
    Q_OBJECT

private slots:
    // Indexes are 0-based positions among the four captions; captions are matched by whole words,
    // whatever their case and surrounding blanks.
    void fieldsByCaption_data() {
        QTest::addColumn<FieldCaptions>("captions");
        QTest::addColumn<int>("login");
        QTest::addColumn<int>("secret");
        // The delivered categories.
        QTest::newRow("web site") << presetCaptions(QStringLiteral("WEB SITE")) << 1 << 2;
        QTest::newRow("equipment") << presetCaptions(QStringLiteral("EQUIPMENT")) << 1 << 2;
        QTest::newRow("home") << presetCaptions(QStringLiteral("HOME")) << 1 << 2;
        // Card number, expiry and security code come before the PIN; no login.
        QTest::newRow("credit card") << presetCaptions(QStringLiteral("CREDIT CARD")) << None << 3;
        // Categories of the users' own.
        QTest::newRow("new category")
            << FieldCaptions{"Undefined:", "Undefined:", "Undefined:", "Undefined:"} << None << None;
        // Blanks around and inside " LOGIN ID :" and the upper case do not hide the login; "admin
        // password:" is the secret.
        QTest::newRow("case and blanks") << FieldCaptions{" LOGIN ID :", "admin password:", "", ""} << 0 << 1;
        // When two captions could be the login or the secret, the first one wins: "Username" over
        // "User", and "PIN Code" over "Password".
        QTest::newRow("first of two") << FieldCaptions{"Username", "User", "PIN Code", "Password"} << 0 << 2;
        // "Password Hint" names no secret, so the later "Passphrase" is taken; "Account Name" is
        // taken as the login.
        QTest::newRow("hint is no secret")
            << FieldCaptions{"Password Hint:", "Account Name:", "Passphrase:", ""} << 1 << 2;
        // Letters of the key words buried in other words ("Spinner", "Pinball") do not count, and
        // neither "Users Online" nor "Login Page" names a login.
        QTest::newRow("words, not letters")
            << FieldCaptions{"Spinner:", "Users Online:", "Pinball:", "Login Page:"} << None << None;
    }
    void fieldsByCaption() {
        QFETCH(FieldCaptions, captions);
        QFETCH(int, login);
        QFETCH(int, secret);
        QCOMPARE(index(entries::loginField(captions)), login);
        QCOMPARE(index(entries::secretField(captions)), secret);
    }

    // The empty string in the expected column stands for no address, so each row checks both
    // acceptance and the normalised form.
    void webAddress_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("opened"); // empty: nothing is opened
        QTest::newRow("https") << "https://bank.example/login"
                               << "https://bank.example/login";
        QTest::newRow("blanks around") << "  http://10.20.0.15:8080/  "
                                       << "http://10.20.0.15:8080/";
        QTest::newRow("ftp") << "ftp://files.example"
                             << "ftp://files.example";
        QTest::newRow("host only") << "www.bank.example"
                                   << "http://www.bank.example";
        QTest::newRow("ip address") << "10.20.0.15"
                                    << "http://10.20.0.15";
        QTest::newRow("host and port") << "router:8080/admin"
                                       << "http://router:8080/admin";
        // The scheme and the host are lower-cased in the form that is opened.
        QTest::newRow("upper-case scheme") << "HTTPS://BANK.EXAMPLE"
                                           << "https://bank.example";
        QTest::newRow("empty") << ""
                               << "";
        // A blank inside the trimmed text refuses it outright instead of cutting it at the blank.
        QTest::newRow("blank inside") << "www.bank.example /x"
                                      << "";
        QTest::newRow("file") << "file:///etc/passwd"
                              << "";
        QTest::newRow("script") << "javascript:alert(1)"
                                << "";
        QTest::newRow("mail link") << "mailto:jsmith@bank.example"
                                   << "";
        // Schemes other than http, https and ftp are refused, and so is a bare e-mail address or
        // any text that is no address.
        QTest::newRow("e-mail") << "jsmith@bank.example"
                                << "";
        QTest::newRow("shell text") << "$(rm -rf ~)"
                                    << "";
    }
    void webAddress() {
        QFETCH(QString, value);
        QFETCH(QString, opened);
        QCOMPARE(entries::webAddress(value).value_or(QString()), opened);
    }

    // A caption naming an address is taken only when its value is a page, and with no such caption
    // a value that is plainly a page picks its field.
    void addressField_data() {
        QTest::addColumn<FieldCaptions>("captions");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<int>("address");
        QTest::newRow("web site") << presetCaptions(QStringLiteral("WEB SITE"))
                                  << QStringList{"www.bank.example", "jsmith", "s3cret",
                                                 "jsmith@bank.example"}
                                  << 0;
        QTest::newRow("equipment") << presetCaptions(QStringLiteral("EQUIPMENT"))
                                   << QStringList{"BLR-3", "operator", "Steam!42", "10.20.0.15"} << 3;
        // The address caption with something else in it: a postal address is no page.
        QTest::newRow("postal address") << presetCaptions(QStringLiteral("WEB SITE"))
                                        << QStringList{"12 Mill Lane", "jsmith", "pw", "a@b.example"} << None;
        // No address caption, but a value that is plainly a page.
        QTest::newRow("page in the notes of a field")
            << presetCaptions(QStringLiteral("HOME"))
            << QStringList{"Gas", "jsmith", "pw", "https://gas.example/account"} << 3;
        // A telephone number under the HOME captions is no page, so no field is chosen.
        QTest::newRow("telephone is no page") << presetCaptions(QStringLiteral("HOME"))
                                              << QStringList{"Gas", "jsmith", "pw", "555 0100"} << None;
        // None of the four credit card values is a page, so no field is chosen.
        QTest::newRow("credit card") << presetCaptions(QStringLiteral("CREDIT CARD"))
                                     << QStringList{"4111", "12/27", "123", "0000"} << None;
    }
    void addressField() {
        QFETCH(FieldCaptions, captions);
        QFETCH(QStringList, values);
        QFETCH(int, address);
        // addressField takes a fixed array of four values, so the row's list is copied into one.
        const std::array<QString, 4> v{values[0], values[1], values[2], values[3]};
        QCOMPARE(index(entries::addressField(captions, v)), address);
    }
};

QTEST_GUILESS_MAIN(EntryShortcutsTest)
#include "tst_entryshortcuts.moc"
