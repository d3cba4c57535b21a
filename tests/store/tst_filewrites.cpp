/*
 * Tests the whole-file writers of the store: writeWholeFile from memory, copyWholeFile from
 * another file and placeWholeFile for a finished temporary file. Each case builds its own
 * temporary folder, runs one call under a strict umask and checks the returned FileWrite. Its step
 * names where the work stopped and is Done only on success. The test also checks what is left
 * under the target name and that no temporary file survives. The helpers set exact file modes and
 * lower the file-size limit or umask for one scope only, restoring the process state afterwards.
 */
#include "store/FileWrites.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using vk::store::FileWrite;
using vk::store::FileWriteOptions;

// Registers FileWrite::Step so it can be a column of test data.
Q_DECLARE_METATYPE(vk::store::FileWrite::Step)

namespace {

int modeOf(const QString& path) {
    struct stat st {};
    // -1 for anything but a file: a folder, a link or nothing.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    // The permission and set-ID bits without the file-type bits, so a 0644 file compares as 0644.
    return int(st.st_mode & 07777);
}

QByteArray contentsOf(const QString& path) {
    QFile f(path);
    // A missing or unreadable file reads as empty, which no expected content here equals.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes the whole array or fails, then sets the mode with chmod so it is exact whatever the
// umask.
bool put(const QString& path, const QByteArray& bytes, int mode) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        return false;
    f.close();
    return ::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0;
}

// Files larger than limit cannot be written while it lives: a write fails half-way with EFBIG.
class FileSizeLimit {
public:
    // SIGXFSZ is ignored while the limit holds, so a write past it fails with EFBIG instead of
    // killing the process; only the soft limit is lowered, and the destructor restores the limit
    // and the old handler.
    explicit FileSizeLimit(rlim_t limit) {
        ::getrlimit(RLIMIT_FSIZE, &m_before);
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lower = m_before;
        lower.rlim_cur = limit;
        ::setrlimit(RLIMIT_FSIZE, &lower);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_before);
        std::signal(SIGXFSZ, m_signal);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_before{};
    void (*m_signal)(int) = nullptr;
};

// The file mode creation mask for one scope.
class Umask {
public:
    // umask returns the previous mask, which the destructor puts back.
    explicit Umask(mode_t mask) : m_before(::umask(mask)) {}
    ~Umask() { ::umask(m_before); }
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;

private:
    mode_t m_before;
};

} // namespace

class TestFileWrites : public QObject {
    Q_OBJECT
private slots:
    void write_data();
    void write();
    void modeIsSetBeforeTheFirstByte();
    void place_data();
    void place();
};

// Every row writes a quarter of a megabyte as the file "target" in a folder of its own, under a strict
// umask, and checks the outcome, the file under the name afterwards, and that no temporary file is left.
void TestFileWrites::write_data() {
    QTest::addColumn<bool>("copy");       // copyWholeFile from a file, or writeWholeFile from memory
    QTest::addColumn<QString>("before");  // under the name before: "", "file", "folder", "link"
    QTest::addColumn<int>("mode");        // options.mode
    QTest::addColumn<bool>("keepMode");   // options.keepReplacedMode
    QTest::addColumn<bool>("replace");    // options.replace
    QTest::addColumn<bool>("refuseLink"); // options.refuseLinkedTarget
    QTest::addColumn<QString>("fault");   // "", "half-way", "source is a folder", "no source", "no folder"
    QTest::addColumn<FileWrite::Step>("step");
    QTest::addColumn<int>("modeAfter"); // of the name afterwards; -1 when it is not a file

    using S = FileWrite::Step;
    // Worked rows: under umask 077 a requested 0640 still comes out 0640; with keepReplacedMode a
    // copy over a 0644 file keeps 0644 instead of the requested 0600; with replace off a taken
    // name stops at Create and the 0644 file stays; a 64 KiB size limit stops a 256 KiB write at
    // Write and the old file stays.
    QTest::newRow("new file, the mode despite the umask")
        << false << "" << 0640 << false << true << false << "" << S::Done << 0640;
    QTest::newRow("new copy, the group's mode")
        << true << "" << 0660 << false << true << false << "" << S::Done << 0660;
    QTest::newRow("replaces a readable file with an owner-only one")
        << false << "file" << 0600 << false << true << false << "" << S::Done << 0600;
    QTest::newRow("a copy replacing keeps the replaced file's mode")
        << true << "file" << 0600 << true << true << false << "" << S::Done << 0644;
    QTest::newRow("a name taken and not to be replaced")
        << false << "file" << 0600 << false << false << false << "" << S::Create << 0644;
    QTest::newRow("a new name that may not replace")
        << true << "" << 0640 << false << false << false << "" << S::Done << 0640;
    QTest::newRow("the disk refuses half-way")
        << false << "file" << 0600 << false << true << false << "half-way" << S::Write << 0644;
    QTest::newRow("the disk refuses half-way through a copy")
        << true << "file" << 0600 << true << true << false << "half-way" << S::Write << 0644;
    // A folder as the source and a missing source both stop at Read, and the existing 0644 target
    // keeps its contents.
    QTest::newRow("a source that cannot be read")
        << true << "file" << 0600 << true << true << false << "source is a folder" << S::Read << 0644;
    QTest::newRow("a source that is not there")
        << true << "file" << 0600 << true << true << false << "no source" << S::Read << 0644;
    QTest::newRow("a folder that is not there")
        << false << "" << 0600 << false << true << false << "no folder" << S::Create << -1;
    // A folder under the name stops at Place and stays as it was; a link is refused when
    // refuseLinkedTarget is set, and otherwise replaced by a new 0600 file.
    QTest::newRow("a folder under the name")
        << false << "folder" << 0600 << false << true << false << "" << S::Place << -1;
    QTest::newRow("a link refused") << false << "link" << 0600 << false << true << true << "" << S::Refused
                                    << -1;
    QTest::newRow("a link replaced, never followed")
        << false << "link" << 0600 << false << true << false << "" << S::Done << 0600;
}

void TestFileWrites::write() {
    QFETCH(bool, copy);
    QFETCH(QString, before);
    QFETCH(int, mode);
    QFETCH(bool, keepMode);
    QFETCH(bool, replace);
    QFETCH(bool, refuseLink);
    QFETCH(QString, fault);
    QFETCH(FileWrite::Step, step);
    QFETCH(int, modeAfter);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("site"));
    QVERIFY(QDir().mkpath(folder));
    // The file a planted link points at, outside the target's folder; its contents are checked
    // after every row.
    const QString other = dir.filePath(QStringLiteral("linked"));
    QVERIFY(put(other, "what the link points at", 0644));
    QString target = folder + QStringLiteral("/target");
    const QByteArray old("the earlier file");
    if (before == QLatin1String("file"))
        QVERIFY(put(target, old, 0644));
    else if (before == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(target + QStringLiteral("/inside")));
    else if (before == QLatin1String("link"))
        QVERIFY(QFile::link(other, target));
    // Set after the setup, so the target's parent folder does not exist.
    if (fault == QLatin1String("no folder"))
        target = dir.filePath(QStringLiteral("missing/target"));

    // 256 KiB of a repeating a-to-z pattern, four times the 64 KiB limit of the half-way rows.
    QByteArray data(256 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < data.size(); ++i)
        data[i] = char('a' + i % 26);
    QString source = dir.filePath(QStringLiteral("source"));
    QVERIFY(put(source, data, 0600));
    if (fault == QLatin1String("source is a folder"))
        source = folder;
    else if (fault == QLatin1String("no source"))
        source = dir.filePath(QStringLiteral("nothing"));
    // Lists every entry in the target's folder, hidden and system ones included, so a leftover
    // temporary file would show.
    const auto names = [&folder] {
        return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden);
    };
    const QStringList namesBefore = names();

    FileWriteOptions options;
    options.mode = mode_t(mode);
    options.keepReplacedMode = keepMode;
    options.replace = replace;
    options.refuseLinkedTarget = refuseLink;
    FileWrite result;
    {
        // Both scoped objects end with the block, so the size limit and umask are back before the
        // checks read or write files.
        const Umask strict(077);
        std::optional<FileSizeLimit> limit;
        if (fault == QLatin1String("half-way"))
            limit.emplace(64 * 1024);
        result = copy ? vk::store::copyWholeFile(source, target, options)
                      : vk::store::writeWholeFile(target, data, options);
    }

    QCOMPARE(result.step, step);
    QCOMPARE(result.ok(), step == FileWrite::Step::Done);
    // A failed write carries a reason that appears inside its error text.
    if (!result.ok()) {
        QVERIFY(!result.reason.isEmpty());
        QVERIFY2(result.error.contains(result.reason), qPrintable(result.error));
    }
    QCOMPARE(modeOf(target), modeAfter);
    if (result.ok())
        QCOMPARE(contentsOf(target), data);
    else if (before == QLatin1String("file"))
        QCOMPARE(contentsOf(target), old);
    else if (before == QLatin1String("folder"))
        QVERIFY(QFileInfo(target + QStringLiteral("/inside")).isDir());
    else if (before == QLatin1String("link"))
        QCOMPARE(QFileInfo(target).symLinkTarget(), other);
    // A link is replaced or refused, never written through.
    QCOMPARE(contentsOf(other), QByteArray("what the link points at"));
    // Nothing but the name itself: no temporary file left behind.
    QStringList expected = namesBefore;
    // A successful write adds the target name if it was not there before; anything else new would
    // be a temporary file left behind.
    if (result.ok() && !expected.contains(QStringLiteral("target")))
        expected << QStringLiteral("target");
    QCOMPARE(names(), expected);
}

// The temporary file has its final permissions while it is still empty: a copy from a pipe waits for its
// first byte, and the file beside the target is looked at meanwhile.
void TestFileWrites::modeIsSetBeforeTheFirstByte() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A FIFO as the source: the copy blocks reading it until the writer thread sends data, which
    // leaves time to look at the temporary file.
    const QString fifo = dir.filePath(QStringLiteral("pipe"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = dir.filePath(QStringLiteral("site"));
    QVERIFY(QDir().mkpath(folder));
    const QString target = folder + QStringLiteral("/target");
    const QByteArray data("the first bytes");

    std::atomic<int> seenMode{-1};
    std::atomic<qint64> seenSize{-1};
    std::thread writer([&] {
        QElapsedTimer clock;
        clock.start();
        int fd = -1;
        while (fd < 0 && clock.elapsed() < 10000) {
            // A non-blocking open of a FIFO for writing fails until a reader has it open, so this
            // retries every 5 ms for up to 10 s until copyWholeFile has opened the pipe.
            fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0)
                QThread::msleep(5);
        }
        if (fd < 0)
            return;
        // Until the mode the options ask for shows, or long enough for any copy to have set it.
        while (clock.elapsed() < 10000 && seenMode.load() != 0640) {
            // The temporary file is looked for under a target.* name in the target's folder; its
            // mode and size come from the same stat.
            const QStringList names = QDir(folder).entryList({QStringLiteral("target.*")}, QDir::Files);
            if (!names.isEmpty()) {
                struct stat st {};
                if (::stat(QFile::encodeName(folder + QLatin1Char('/') + names.first()).constData(), &st) ==
                    0) {
                    seenMode = int(st.st_mode & 07777);
                    seenSize = st.st_size;
                }
            }
            QThread::msleep(5);
        }
        // The data and the close that follows give the copy its bytes and then end of file, so it
        // can finish.
        [[maybe_unused]] const ssize_t n = ::write(fd, data.constData(), size_t(data.size()));
        ::close(fd);
    });

    FileWriteOptions options;
    options.mode = 0640;
    FileWrite result;
    {
        const Umask strict(077);
        result = vk::store::copyWholeFile(fifo, target, options);
    }
    writer.join();
    QVERIFY2(result.ok(), qPrintable(result.error));
    // The mode was already 0640 while the size was still 0, under a 077 umask that would have
    // removed the group bits.
    QCOMPARE(seenMode.load(), 0640);
    QCOMPARE(seenSize.load(), qint64(0));
    QCOMPARE(contentsOf(target), data);
    QCOMPARE(modeOf(target), 0640);
}

// A file the engine completed under a name of its own is put in place, or left nowhere.
void TestFileWrites::place_data() {
    QTest::addColumn<bool>("tempThere");
    QTest::addColumn<bool>("folderUnderName");
    QTest::addColumn<FileWrite::Step>("step");
    QTest::newRow("renamed over the old file") << true << false << FileWrite::Step::Done;
    QTest::newRow("no file to place") << false << false << FileWrite::Step::Write;
    QTest::newRow("a folder under the name") << true << true << FileWrite::Step::Place;
}

void TestFileWrites::place() {
    QFETCH(bool, tempThere);
    QFETCH(bool, folderUnderName);
    QFETCH(FileWrite::Step, step);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("zvkdfsc.mdb"));
    const QString temp = dir.filePath(QStringLiteral("zvkdfscX.mdb"));
    if (folderUnderName)
        QVERIFY(QDir().mkpath(path + QStringLiteral("/inside")));
    else
        QVERIFY(put(path, "damaged", 0660));
    if (tempThere)
        QVERIFY(put(temp, "rebuilt", 0660));

    // placeWholeFile moves temp onto path: with no temp it stops at Write, with a folder under the
    // name at Place; temp is gone in every row, and on failure the name keeps what it held.
    const FileWrite result = vk::store::placeWholeFile(temp, path);
    QCOMPARE(result.step, step);
    QVERIFY(!QFileInfo::exists(temp));
    if (result.ok())
        QCOMPARE(contentsOf(path), QByteArray("rebuilt"));
    else if (folderUnderName)
        QVERIFY(QFileInfo(path + QStringLiteral("/inside")).isDir());
    else
        QCOMPARE(contentsOf(path), QByteArray("damaged"));
}

// Runs the slots without a GUI application object.
QTEST_GUILESS_MAIN(TestFileWrites)
#include "tst_filewrites.moc"
