// The soak run's judgement on made-up journals: each row is one way a run can go wrong, or a run that
// went right, with the final state the site would be left in.

#include "SoakCheck.h"

#include <QJsonDocument>
#include <QTest>

using namespace vkbench::soak;

// Feeds journals of soak events, built by hand, and a final site state to check. It compares the
// counts of lost work, silent overwrites, anomalies and reported conflicts. ev stamps each event
// with a rising sequence number. seed adds entry 1 holding s.1. Each edit carries the value it
// opened as base and the value it wrote as token. holding gives what entry 1 ends with. summary
// checks the one-line report and journalLine checks an event's round trip through JSON.
Q_DECLARE_METATYPE(QList<vkbench::soak::Event>)
Q_DECLARE_METATYPE(vkbench::soak::FinalState)

namespace {

Event ev(int worker, const QString& op, const QString& result, qint64 key, const QString& base = {},
         const QString& token = {}, const QString& name = {}) {
    // The counter is shared by every row and slot and never reset, so seq values only rise;
    // journalLine compares seq against the event's own field instead of a fixed number.
    static int seq = 0;
    Event e;
    e.worker = worker;
    e.seq = ++seq;
    e.op = op;
    e.result = result;
    e.key = key;
    e.base = base;
    e.token = token;
    e.name = name;
    return e;
}

// The set-up's add of entry 1 with the value "s.1".
Event seed() {
    return ev(0, op::Add, result::Saved, 1, {}, QStringLiteral("s.1"));
}
// Every edit built here targets entry 1.
Event edit(int w, const QString& r, const QString& base, const QString& token) {
    return ev(w, op::Edit, r, 1, base, token);
}

FinalState holding(const QString& token, const QStringList& attachments = {}) {
    FinalState f;
    f.entries.insert(1, FinalEntry{token, attachments});
    return f;
}

} // namespace

class TestSoakCheck : public QObject {
    Q_OBJECT
private slots:
    void invariants_data();
    void invariants();
    void summary();
    void journalLine();
};

void TestSoakCheck::invariants_data() {
    QTest::addColumn<QList<Event>>("events");
    QTest::addColumn<FinalState>("final");
    QTest::addColumn<int>("lost");
    QTest::addColumn<int>("silent");
    QTest::addColumn<int>("anomalies");
    QTest::addColumn<int>("conflicts");

    const QString s1 = QStringLiteral("s.1"), a = QStringLiteral("w1.e1"), b = QStringLiteral("w2.e1"),
                  c = QStringLiteral("w3.e1");
    const QString saved = result::Saved, failed = result::Failed, ok = result::Ok;

    // Each edit opened the value the one before it wrote, and the final value is the last one
    // written, so nothing is at fault.
    QTest::newRow("edits in a chain") << QList<Event>{seed(), edit(1, saved, s1, a), edit(2, saved, a, b)}
                                      << holding(b) << 0 << 0 << 0 << 0;
    QTest::newRow("no edit at all") << QList<Event>{seed()} << holding(s1) << 0 << 0 << 0 << 0;
    // Both edits opened s.1, so the second one overwrote the first edit's value without having
    // seen it: one silent overwrite. With three such edits there are two.
    QTest::newRow("two saves over one opened value")
        << QList<Event>{seed(), edit(1, saved, s1, a), edit(2, saved, s1, b)} << holding(b) << 0 << 1 << 0
        << 0;
    QTest::newRow("three saves over one opened value")
        << QList<Event>{seed(), edit(1, saved, s1, a), edit(2, saved, s1, b), edit(3, saved, s1, c)}
        << holding(c) << 0 << 2 << 0 << 0;
    // A conflict refused by the site is counted but is no fault, and the first edit's value
    // stands.
    QTest::newRow("the second save refused as a conflict")
        << QList<Event>{seed(), edit(1, saved, s1, a), edit(2, result::Conflict, s1, b)} << holding(a) << 0
        << 0 << 0 << 1;
    // The site holds a although b was saved over it afterwards, so b counts as lost.
    QTest::newRow("a saved edit undone") << QList<Event>{seed(), edit(1, saved, s1, a), edit(2, saved, a, b)}
                                         << holding(a) << 1 << 0 << 0 << 0;
    QTest::newRow("the original back after a saved edit")
        << QList<Event>{seed(), edit(1, saved, s1, a)} << holding(s1) << 1 << 0 << 0 << 0;
    // The save was reported failed, yet its value is on the site: an anomaly.
    QTest::newRow("an edit reported failed but written")
        << QList<Event>{seed(), edit(1, failed, s1, a)} << holding(a) << 0 << 0 << 1 << 0;
    QTest::newRow("a value nobody wrote")
        << QList<Event>{seed()} << holding(QStringLiteral("x")) << 0 << 0 << 1 << 0;
    // An edit that opened the value of a failed save is one anomaly. The later saved edit on top
    // of it is not counted again.
    QTest::newRow("an edit opened a value of a failed save")
        << QList<Event>{seed(), edit(1, failed, s1, a), edit(2, saved, a, b)} << holding(b) << 0 << 0 << 1
        << 0;

    // An entry the set-up added is missing from the final state, so it is lost.
    QTest::newRow("an added entry missing") << QList<Event>{seed()} << FinalState{} << 1 << 0 << 0 << 0;
    QTest::newRow("an added entry deleted")
        << QList<Event>{seed(), ev(1, op::Delete, ok, 1)} << FinalState{} << 0 << 0 << 0 << 0;
    QTest::newRow("a failed deletion excuses nothing")
        << QList<Event>{seed(), ev(1, op::Delete, failed, 1)} << FinalState{} << 1 << 0 << 0 << 0;
    // An entry whose deletion succeeded but which exists again is an anomaly.
    QTest::newRow("a deleted entry back")
        << QList<Event>{seed(), ev(1, op::Delete, ok, 1)} << holding(s1) << 0 << 0 << 1 << 0;
    {
        FinalState f;
        f.entries.insert(7, FinalEntry{QStringLiteral("w1.a3"), {}});
        // The failed add has key 0 and the entry is stored under key 7, so the check matches them
        // by the written value, not by the key.
        QTest::newRow("an add reported failed but stored")
            << QList<Event>{ev(1, op::Add, failed, 0, {}, QStringLiteral("w1.a3"))} << f << 0 << 0 << 1 << 0;
    }

    const QString x = QStringLiteral("W1 FILE 2"), y = QStringLiteral("W2 FILE 2");
    QTest::newRow("attachments kept")
        << QList<Event>{seed(), ev(1, op::Attach, ok, 1, {}, {}, x), ev(2, op::Attach, ok, 1, {}, {}, y)}
        << holding(s1, {x, y}) << 0 << 0 << 0 << 0;
    // The first workstation's attachment is gone from the final list, so it is counted as lost.
    QTest::newRow("an attachment replaced by another workstation's list")
        << QList<Event>{seed(), ev(1, op::Attach, ok, 1, {}, {}, x), ev(2, op::Attach, ok, 1, {}, {}, y)}
        << holding(s1, {y}) << 1 << 0 << 0 << 0;
    QTest::newRow("a failed attachment save is not owed")
        << QList<Event>{seed(), ev(1, op::Attach, failed, 1, {}, {}, x)} << holding(s1) << 0 << 0 << 0 << 0;
    QTest::newRow("the attachments of a deleted entry")
        << QList<Event>{seed(), ev(1, op::Attach, ok, 1, {}, {}, x), ev(2, op::Delete, ok, 1)} << FinalState{}
        << 0 << 0 << 0 << 0;
    // A compaction that reports a rebuild is an anomaly, even though the final state is sound.
    QTest::newRow("a compaction that rebuilt a sound file")
        << QList<Event>{seed(), ev(1, op::Compact, result::Rebuilt, 0)} << holding(s1) << 0 << 0 << 1 << 0;
}

void TestSoakCheck::invariants() {
    QFETCH(QList<Event>, events);
    QFETCH(FinalState, final);
    QFETCH(int, lost);
    QFETCH(int, silent);
    QFETCH(int, anomalies);
    QFETCH(int, conflicts);
    const Figures f = check(events, final);
    QCOMPARE(f.lost, lost);
    QCOMPARE(f.silentOverwrites, silent);
    QCOMPARE(f.anomalies, anomalies);
    QCOMPARE(f.conflicts, conflicts);
    // Conflicts never fail a run; only lost work, silent overwrites and anomalies do.
    QCOMPARE(f.passed(), lost == 0 && silent == 0 && anomalies == 0);
    // Every fault is named on its own line.
    QCOMPARE(f.findings.size(), lost + (silent > 0 ? 1 : 0) + anomalies);
}

// Five events give four operations because the seed does not count. The seed's 900 ms is also left
// out, so the longest wait is 41.2 ms rounded up to 42.
void TestSoakCheck::summary() {
    // The set-up's lines are not operations of the run; the longest wait is rounded up.
    QList<Event> events{seed(), ev(1, op::List, result::Ok, 0), ev(1, op::Backup, result::Failed, 0),
                        ev(2, op::Edit, result::Conflict, 1, QStringLiteral("s.1"), QStringLiteral("w2.e1")),
                        ev(2, op::Edit, result::Gone, 1)};
    events[0].ms = 900;
    events[2].ms = 41.2;
    FinalState damaged = holding(QStringLiteral("s.1"));
    // A damaged file fails the run even when nothing is lost or overwritten.
    damaged.damagedFiles << QStringLiteral("zvkdfsc.mdb: *** in database main ***");
    const Figures f = check(events, damaged);
    QCOMPARE(summaryLine(f),
             QStringLiteral("soak: 4 operations, 0 lost, 0 silent overwrites, 1 conflicts reported, "
                            "1 errors, longest wait 42 ms"));
    QVERIFY(!f.passed());
}

void TestSoakCheck::journalLine() {
    Event e = ev(3, op::Attach, result::Ok, 12, {}, {}, QStringLiteral("W3 FILE 9"));
    e.ms = 3.25;
    e.note = QStringLiteral("Success: done");
    // Compact JSON puts the event on one line, as a journal line would be.
    const QByteArray line = QJsonDocument(toJson(e)).toJson(QJsonDocument::Compact);
    const auto back = eventFromJson(line);
    QVERIFY(back);
    QCOMPARE(back->worker, 3);
    QCOMPARE(back->seq, e.seq);
    QCOMPARE(back->op, op::Attach);
    QCOMPARE(back->key, 12);
    QCOMPARE(back->name, e.name);
    // 3.25 is exact in binary floating point, so the value can be compared without a tolerance.
    QCOMPARE(back->ms, 3.25);
    QCOMPARE(back->note, e.note);
    // A line torn by a killed worker is not an event.
    QVERIFY(!eventFromJson(line.left(line.size() / 2)));
}

QTEST_GUILESS_MAIN(TestSoakCheck)
#include "tst_soakcheck.moc"
