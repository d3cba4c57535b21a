#include "entries/EntryStore.h"

#include "automation/ComponentRegistry.h"
#include "platform/HeldMessageBox.h"
#include "store/Engine.h"
#include "store/Retry.h"
#include "store/Schema.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <iterator>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace vk::entries {

namespace {

const QString AllCategoriesKey = QStringLiteral("ALL CATEGORIES");
const QString SelectAll = QStringLiteral("Select * from PDF");

// Positions of the columns of "Select * from PDF", found once per record set.
struct PdfColumns {
    int pNum = -1;
    std::array<int, ColumnCount> at{};

    explicit PdfColumns(const store::Recordset& rs) {
        at.fill(-1);
        for (int i = 0; i < rs.fieldCount(); ++i) {
            const QString name = rs.fieldName(i);
            if (name.compare(QStringLiteral("pNum"), Qt::CaseInsensitive) == 0)
                pNum = i;
            for (int c = 0; c < ColumnCount; ++c)
                if (name.compare(columnNames()[static_cast<std::size_t>(c)], Qt::CaseInsensitive) == 0)
                    at[static_cast<std::size_t>(c)] = i;
        }
    }
    // The stored text of a column; Recordset::field throws for a column the table lacks.
    QString text(const store::Recordset& rs, Column c) const {
        return rs.field(at[static_cast<std::size_t>(c)]).toString();
    }
};

// Runs read on one row. A value of the row that the console component cannot read leaves the row out
// (counted in unreadable); every other failure is the operation's. read must decode before it changes
// anything, so a row left out leaves no trace.
template <typename Read> void readRow(int& unreadable, Read&& read) {
    try {
        read();
    } catch (const Failure& f) {
        if (!automation::isUnreadableCode(f.number()))
            throw;
        ++unreadable;
    }
}

// Reads the row of PDF whose pNum is key and hands it to visit, with its decoded availability and owner,
// when the row exists, decodes and the account may see it. Returns whether a value of it did not decode.
template <typename Visit>
bool readVisibleRow(store::StoreContext& ctx, automation::HostComponent& host, store::Database& db,
                    qint64 key, Visit&& visit) {
    store::Recordset rs =
        db.openRecordset(QStringLiteral("Select * from PDF where pNum = ") + QString::number(key));
    const PdfColumns cols(rs);
    int unreadable = 0;
    if (!rs.eof())
        readRow(unreadable, [&] {
            const QString availability = host.dcode(cols.text(rs, sAvl));
            const QString owner = host.dcode(cols.text(rs, dtLB));
            if (entryVisible(availability, owner, ctx.console.user.accountName()))
                visit(rs, cols, availability, owner);
        });
    rs.close();
    return unreadable > 0;
}

// Rows handed to a decoder at once: large enough that the hand-over costs nothing, small enough that
// the rows waiting in memory stay a few megabytes.
constexpr int ScanBatch = 512;
constexpr std::size_t ScanQueueLimit = 8;

// The list's order: by description, equal descriptions by key, so the order is the same whichever
// decoder read a row. One comparison of the texts each time: descriptions often share a long beginning,
// and at 100,000 entries the comparisons are a good part of the list's time.
bool listedBefore(const ListedEntry& a, const ListedEntry& b) {
    const int order = a.description.compare(b.description);
    return order != 0 ? order < 0 : a.key < b.key;
}

void sortListed(QList<ListedEntry>& entries) {
    std::sort(entries.begin(), entries.end(), listedBefore);
}

// What a full read found: the entries, and the rows left out because a value did not decode.
struct DecodedRows {
    QList<ListedEntry> entries;
    int unreadable = 0;
};

// Up to ScanBatch rows as read: each row's key and the stored text of its columns, kept as the engine's
// bytes in one buffer. The reading thread then copies each value once and allocates nothing per value;
// the decoders make the texts, on their own cores.
class RowBatch {
public:
    explicit RowBatch(int columns) : m_columns(static_cast<std::size_t>(columns)) {
        m_keys.reserve(ScanBatch);
        m_ends.reserve(ScanBatch * m_columns);
        m_bytes.reserve(static_cast<qsizetype>(ScanBatch * m_columns) * 100);
    }
    // Takes the record set's current row: the key first, then the stored columns.
    void add(const store::Recordset& rs) {
        m_keys.push_back(rs.text(0).toLongLong());
        for (std::size_t c = 0; c < m_columns; ++c) {
            m_bytes.append(rs.text(static_cast<int>(c) + 1));
            m_ends.push_back(m_bytes.size());
        }
    }
    std::size_t size() const { return m_keys.size(); }
    qint64 key(std::size_t row) const { return m_keys[row]; }
    // The stored text of a column of a row, as Value::toString gives it.
    QString stored(std::size_t row, std::size_t column) const {
        const std::size_t at = row * m_columns + column;
        const qsizetype begin = at == 0 ? 0 : m_ends[at - 1];
        return QString::fromUtf8(m_bytes.constData() + begin, m_ends[at] - begin);
    }

private:
    std::size_t m_columns;
    std::vector<qint64> m_keys;
    std::vector<qsizetype> m_ends; // where each value ends in m_bytes, row by row
    QByteArray m_bytes;
};

// Decodes one batch of rows with the decoder's own console component.
using BatchDecode = std::function<void(automation::HostComponent&, const RowBatch&, DecodedRows&)>;

// Two decoders, each with a console component of its own, take the batches the reading thread hands
// them. The decoding is most of a full read's time; the reading thread pays the engine's page decryption.
class RowDecoders {
public:
    RowDecoders(std::unique_ptr<automation::HostComponent> first,
                std::unique_ptr<automation::HostComponent> second, const BatchDecode& decode,
                const std::atomic<bool>* stop)
        : m_decode(decode), m_stop(stop) {
        m_hosts[0] = std::move(first);
        m_hosts[1] = std::move(second);
        for (std::size_t i = 0; i < m_threads.size(); ++i)
            m_threads[i] = std::thread([this, i] { run(*m_hosts[i], m_parts[i]); });
    }
    // A failure of the reading thread unwinds through here: the decoders stop before their rows go.
    ~RowDecoders() { join(); }
    RowDecoders(const RowDecoders&) = delete;
    RowDecoders& operator=(const RowDecoders&) = delete;

    // Waits while the queue is full; false once a decoder failed or the read was stopped.
    bool hand(RowBatch batch) {
        std::unique_lock lock(m_mutex);
        m_room.wait(lock, [&] { return m_queue.size() < ScanQueueLimit || m_failure || stopped(); });
        if (m_failure || stopped())
            return false;
        m_queue.push_back(std::move(batch));
        m_work.notify_one();
        return true;
    }

    // Waits for the decoders; rethrows the first failure of one of them. The entries come in the list's
    // order: each decoder sorts its own, and the two runs are merged.
    DecodedRows finish() {
        join();
        if (m_failure)
            std::rethrow_exception(std::exchange(m_failure, nullptr));
        DecodedRows found;
        found.entries.reserve(m_parts[0].entries.size() + m_parts[1].entries.size());
        std::merge(m_parts[0].entries.cbegin(), m_parts[0].entries.cend(), m_parts[1].entries.cbegin(),
                   m_parts[1].entries.cend(), std::back_inserter(found.entries), listedBefore);
        found.unreadable = m_parts[0].unreadable + m_parts[1].unreadable;
        return found;
    }

private:
    bool stopped() const { return m_stop && m_stop->load(); }

    void join() noexcept {
        {
            std::lock_guard lock(m_mutex);
            m_closed = true;
        }
        m_work.notify_all();
        for (std::thread& t : m_threads)
            if (t.joinable())
                t.join();
    }

    // Decodes batches into mine until the queue is closed and empty, then sorts what it found, on its own
    // core. mine is read only after the thread has ended.
    void run(automation::HostComponent& host, DecodedRows& mine) {
        for (;;) {
            std::optional<RowBatch> batch;
            {
                std::unique_lock lock(m_mutex);
                m_work.wait(lock, [&] { return !m_queue.empty() || m_closed || m_failure; });
                if (m_failure)
                    return;
                if (m_queue.empty())
                    break;
                batch.emplace(std::move(m_queue.front()));
                m_queue.pop_front();
            }
            m_room.notify_one();
            try {
                if (!stopped())
                    m_decode(host, *batch, mine);
            } catch (...) {
                std::lock_guard lock(m_mutex);
                if (!m_failure)
                    m_failure = std::current_exception();
                m_work.notify_all();
                m_room.notify_all();
                return;
            }
        }
        sortListed(mine.entries);
    }

    const BatchDecode& m_decode;
    const std::atomic<bool>* m_stop;
    std::array<std::unique_ptr<automation::HostComponent>, 2> m_hosts;
    std::array<std::thread, 2> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_work;
    std::condition_variable m_room;
    std::deque<RowBatch> m_queue;
    bool m_closed = false;
    std::exception_ptr m_failure;
    std::array<DecodedRows, 2> m_parts; // one per decoder
};

bool stopRequested(const std::atomic<bool>* stop) {
    return stop && stop->load();
}

// Reads up to ScanBatch rows from the record set: the key, then the given number of stored columns.
RowBatch readBatch(store::Recordset& rs, int columns) {
    RowBatch rows(columns);
    for (; !rs.eof() && rows.size() < static_cast<std::size_t>(ScanBatch); rs.moveNext())
        rows.add(rs);
    return rows;
}

// Reads every row the query gives (the key first, then the given number of stored columns) and decodes
// them: a table of one batch here, a larger one on two decoders while this thread reads. The entries
// found come in the list's order.
DecodedRows decodeEveryRow(store::StoreContext& ctx, const QString& query, int columns,
                           const BatchDecode& decode, const std::atomic<bool>* stop) {
    DecodedRows found;
    auto host = store::consoleComponent(ctx);
    // Only this thread touches the connection: the decoders get the rows' bytes, never the record set.
    store::Database db = store::openDataDb(ctx, store::Database::Use::OneThread);
    store::Recordset rs = db.openRecordset(query);
    RowBatch batch = readBatch(rs, columns);
    if (rs.eof()) {
        // No thread is worth starting for one batch.
        if (!stopRequested(stop))
            decode(*host, batch, found);
        sortListed(found.entries);
    } else {
        RowDecoders decoders(std::move(host), store::consoleComponent(ctx), decode, stop);
        bool going = decoders.hand(std::move(batch));
        while (going && !rs.eof())
            going = decoders.hand(readBatch(rs, columns));
        found = decoders.finish();
    }
    rs.close();
    db.close();
    return found;
}

// The columns the list reads of a row, as stored: availability, owner, category, description.
constexpr int ListColumns = 4;
constexpr std::size_t ListAvailability = 0;
constexpr std::size_t ListOwner = 1;
constexpr std::size_t ListCategory = 2;
constexpr std::size_t ListDescription = 3;
const QString ListQuery = QStringLiteral("Select pNum, sAvl, dtLB, sCat, PDF1 from PDF");

void clearIdentity(SelectedEntry& s) {
    s.key.clear();
    s.availability.clear();
    s.category.clear();
    s.description.clear();
    for (auto& f : s.fields)
        f.clear();
    s.lastChangeDate.clear();
    s.lastChangeAccount.clear();
}

void clearShown(DetailsView& v) {
    v.found = false;
    v.header.clear();
    v.categoryLine.clear();
    for (auto& f : v.values)
        f.clear();
    v.lastChangeDate.clear();
    v.lastChangeAccount.clear();
    v.equipmentButton = false;
    v.hasAttachments = false;
    v.privateMarker = false;
    v.secret = {};
}

bool isAscii(QStringView text) {
    for (const QChar c : text)
        if (c.unicode() >= 128)
            return false;
    return true;
}

// ASCII text holds an upper-cased ASCII phrase, letters compared without regard to case. The search
// runs once per value field of every visible entry, so it folds in place instead of copying.
bool containsUpperAscii(QStringView text, QStringView upperPhrase) {
    const auto fold = [](char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; };
    const qsizetype n = upperPhrase.size();
    const char16_t first = upperPhrase[0].unicode();
    for (qsizetype i = 0; i + n <= text.size(); ++i) {
        if (fold(text[i].unicode()) != first)
            continue;
        qsizetype j = 1;
        while (j < n && fold(text[i + j].unicode()) == upperPhrase[j].unicode())
            ++j;
        if (j == n)
            return true;
    }
    return false;
}

// Whether a value in read form, upper-cased and trimmed, contains the phrase (itself upper-cased and
// trimmed). A blank phrase is in every non-blank value. Trimming cannot change whether a trimmed,
// non-blank phrase occurs, and for ASCII texts a comparison without regard to case is the same as
// upper-casing both sides, without copying the value.
bool holdsPhrase(const QString& value, const QString& phrase, bool phraseAscii) {
    if (phrase.isEmpty())
        return !value.trimmed().isEmpty();
    if (phraseAscii && isAscii(value))
        return containsUpperAscii(value, phrase);
    return value.toUpper().contains(phrase);
}

QString caption(const store::Recordset& rs, const QString& column) {
    return categories::fromStored(rs.field(column).toString()).trimmed() + QLatin1Char(':');
}

// The form descriptions are compared in: as typed (or as read back), trimmed, upper-cased.
QString identityOf(const QString& typed) {
    return typed.trimmed().toUpper();
}

// Whether a row other than except has the description whose identity is wanted. A row whose
// description cannot be read is passed over: it cannot be compared, and one damaged row must not make
// every save fail.
bool descriptionTaken(automation::HostComponent& host, store::Database& db, const QString& wanted,
                      std::optional<qint64> except) {
    store::Recordset rs = db.openRecordset(QStringLiteral("Select pNum, PDF1 from PDF"));
    bool taken = false;
    int unreadable = 0;
    for (; !rs.eof() && !taken; rs.moveNext())
        readRow(unreadable, [&] {
            if (except && rs.field(0).toInteger() == *except)
                return;
            taken = shownDescription(host.dcode(rs.field(1).toString())) == wanted;
        });
    rs.close();
    return taken;
}

// The context of an operation attempted inside a save's open transaction: the save's own, but its
// boxes are held back until the save's transaction has ended.
class InnerContext {
public:
    explicit InnerContext(store::StoreContext& outer)
        : m_outer(outer),
          m_ctx(m_box, outer.busy, outer.clock, outer.components, outer.engine, outer.console) {
        m_ctx.takeSettingsOf(outer);
    }
    InnerContext(const InnerContext&) = delete;
    InnerContext& operator=(const InnerContext&) = delete;
    InnerContext(InnerContext&&) = delete;
    InnerContext& operator=(InnerContext&&) = delete;
    ~InnerContext() = default;

    store::StoreContext& ctx() { return m_ctx; }
    // After the transaction: the last error and the held boxes reach the save's context.
    void release() {
        if (m_failed)
            m_outer.lastError = m_ctx.lastError;
        m_box.release(m_outer.messageBox);
    }
    void failed() { m_failed = true; }

private:
    store::StoreContext& m_outer;
    // Held back while the transaction is open: no other workstation's write waits behind a box.
    platform::HeldMessageBox m_box;
    store::StoreContext m_ctx;
    bool m_failed = false;
};

// The duplicate test inside a save's transaction. It is attempted on its own, with its own code, so
// that its failure is reported as VK216 alone and the save stops without writing or claiming that the
// description is used; the report waits in inner until the transaction has ended.
DescriptionUse testInTransaction(InnerContext& inner, store::Database& db, const QString& description,
                                 std::optional<qint64> except) {
    const QString wanted = identityOf(description);
    bool taken = false;
    const bool ok = store::attempt(inner.ctx(), store::Code::VK216, [&] {
        auto host = store::consoleComponent(inner.ctx());
        taken = descriptionTaken(*host, db, wanted, except);
        host.reset();
    });
    if (!ok) {
        inner.failed();
        return DescriptionUse::Failed;
    }
    return taken ? DescriptionUse::Used : DescriptionUse::Unused;
}

SaveResult refusal(DescriptionUse use) {
    return use == DescriptionUse::Used ? SaveResult::Duplicate : SaveResult::Failed;
}

// Jet's failure for a row that another user deleted.
[[noreturn]] void rowDeleted() {
    throw Failure(QStringLiteral("Vorakeep"), 3167, QStringLiteral("Record is deleted."));
}

// Inside a save's transaction: the category the entry goes into must still be a row of Cats, or the
// entry would be stored under a category no filter offers.
void requireCategory(store::Database& db, const QString& category) {
    const QString wanted = categories::shownName(category);
    if (wanted.isEmpty())
        return; // no category chosen: the editor refuses that before it saves
    store::Recordset rs = db.openRecordset(QStringLiteral("Select CatName from Cats"));
    bool found = false;
    for (; !rs.eof() && !found; rs.moveNext())
        found = categories::shownName(rs.field(0).toString()) == wanted;
    rs.close();
    if (!found)
        throw Failure(QStringLiteral("Vorakeep"), 3201,
                      QStringLiteral("The category %1 no longer exists; the entry was not saved. Choose "
                                     "another category.")
                          .arg(wanted));
}

// Inside an update's transaction: whether the row is still as it was read. When it is not, conflict
// receives who changed it and when, as the details view shows them.
bool rowUnchanged(store::StoreContext& ctx, automation::HostComponent& host, store::Database& db, qint64 key,
                  const StoredEntry& expected, EditConflict& conflict) {
    store::Recordset rs =
        db.openRecordset(QStringLiteral("Select * from PDF where pNum = ") + QString::number(key));
    conflict = {};
    if (rs.eof()) {
        rs.close();
        conflict.deleted = true;
        return false;
    }
    const PdfColumns cols(rs);
    StoredEntry now;
    for (int c = 0; c < ColumnCount; ++c)
        now[static_cast<std::size_t>(c)] = cols.text(rs, Column(c));
    rs.close();
    if (now == expected)
        return true;
    int unreadable = 0;
    readRow(unreadable, [&] {
        const QString account = host.dcode(now[dtLB]);
        const QString stamp = host.dcode(now[dtLU]);
        conflict.account = account;
        conflict.date = shownChangeDate(stamp, ctx.console.flags.dateFormat(), ctx.console.monthFirst);
    });
    return false;
}

} // namespace

SaveResult InsertEntry(store::StoreContext& ctx, const EntryValues& values, qint64* newKey) {
    std::optional<qint64> written;
    SaveResult result = SaveResult::Failed;
    InnerContext inner(ctx);
    const bool ok = store::attempt(ctx, store::Code::VK212, [&] {
        if (written)
            return; // the row went in before a later step failed: nothing is left to do
        result = SaveResult::Failed;
        auto host = store::consoleComponent(ctx);
        const StoredEntry stored = encodeEntry(*host, values, ctx.console.user.accountName(), nowStamp(ctx));
        store::Database db = store::openDataDb(ctx);
        store::Transaction transaction(db);
        requireCategory(db, values.category);
        const DescriptionUse use = testInTransaction(inner, db, values.description, std::nullopt);
        if (use != DescriptionUse::Unused) {
            result = refusal(use);
            return; // the transaction ends, writing nothing, as its scope closes
        }
        db.execute(insertStatement(stored));
        const qint64 key = db.lastInsertId();
        transaction.commit();
        written = key;
        result = SaveResult::Saved;
        db.close();
        host.reset();
    });
    inner.release();
    if (!ok)
        return SaveResult::Failed;
    if (newKey && written)
        *newKey = *written;
    return result;
}

SaveResult UpdateEntry(store::StoreContext& ctx, qint64 key, const EntryValues& values,
                       const QString& startingDescription, const StoredEntry* expected,
                       EditConflict* conflict) {
    // An edit that keeps the description, but for letter case and surrounding blanks, is not tested.
    const bool test = identityOf(values.description) != identityOf(startingDescription);
    SaveResult result = SaveResult::Failed;
    EditConflict found;
    InnerContext inner(ctx);
    const bool ok = store::attempt(ctx, store::Code::VK223, [&] {
        result = SaveResult::Failed;
        auto host = store::consoleComponent(ctx);
        const StoredEntry stored = encodeEntry(*host, values, ctx.console.user.accountName(), nowStamp(ctx));
        store::Database db = store::openDataDb(ctx);
        store::Transaction transaction(db);
        // Under the write lock the row cannot change or go away before the commit.
        if (expected) {
            if (!rowUnchanged(ctx, *host, db, key, *expected, found)) {
                result = SaveResult::Conflict;
                return;
            }
        } else {
            store::Recordset rs =
                db.openRecordset(QStringLiteral("Select pNum from PDF where pNum = ") + QString::number(key));
            if (rs.eof())
                rowDeleted();
            rs.close();
        }
        requireCategory(db, values.category);
        if (test) {
            const DescriptionUse use = testInTransaction(inner, db, values.description, key);
            if (use != DescriptionUse::Unused) {
                result = refusal(use);
                return;
            }
        }
        for (const QString& sql : updateStatements(key, stored))
            db.execute(sql);
        transaction.commit();
        result = SaveResult::Saved;
        db.close();
        host.reset();
    });
    inner.release();
    if (ok && result == SaveResult::Conflict && conflict)
        *conflict = found;
    return ok ? result : SaveResult::Failed;
}

DescriptionUse DescriptionUnused(store::StoreContext& ctx, const QString& description) {
    const QString wanted = identityOf(description);
    bool taken = false;
    const bool ok = store::attempt(ctx, store::Code::VK216, [&] {
        auto host = store::consoleComponent(ctx);
        store::Database db = store::openDataDb(ctx);
        taken = descriptionTaken(*host, db, wanted, std::nullopt);
        db.close();
        host.reset();
    });
    if (!ok)
        return DescriptionUse::Failed;
    return taken ? DescriptionUse::Used : DescriptionUse::Unused;
}

bool DeleteEntry(store::StoreContext& ctx, qint64 key, bool* gone) {
    bool missing = false;
    const bool ok = store::attempt(ctx, store::Code::VK215, [&] {
        missing = false;
        store::Database db = store::openDataDb(ctx);
        store::Transaction transaction(db);
        {
            // Under the write lock: an entry another workstation deleted is not deleted again.
            store::Recordset rs =
                db.openRecordset(QStringLiteral("Select pNum from PDF where pNum = ") + QString::number(key));
            missing = rs.eof();
            if (missing)
                rowDeleted();
            rs.close();
        }
        db.execute(QStringLiteral("Delete * from PDF where pNum = ") + QString::number(key));
        db.execute(QStringLiteral("Delete * from eAttach where eID = ") +
                   store::quoted(QString::number(key)));
        transaction.commit();
        db.close();
    });
    if (gone)
        *gone = !ok && missing;
    return ok;
}

bool FillEntryList(store::StoreContext& ctx, const QString& filterText, EntryListing& listing,
                   SelectedEntry& selected) {
    const QString filter = filterText.trimmed().toUpper();
    const bool everyCategory = filter == AllCategoriesKey;
    const QString account = ctx.console.user.accountName();
    // Only what the row's fate needs is decoded: the owner of private rows, the category when a
    // category is chosen, the description of listed rows.
    const BatchDecode decode = [&](automation::HostComponent& host, const RowBatch& rows,
                                   DecodedRows& found) {
        for (std::size_t r = 0; r < rows.size(); ++r)
            readRow(found.unreadable, [&] {
                if (!isPublic(host.dcode(rows.stored(r, ListAvailability))) &&
                    host.dcode(rows.stored(r, ListOwner)) != account)
                    return;
                if (!everyCategory && host.dcode(rows.stored(r, ListCategory)).trimmed().toUpper() != filter)
                    return;
                found.entries.append(
                    {rows.key(r), shownDescription(host.dcode(rows.stored(r, ListDescription)))});
            });
    };
    const bool ok = store::attempt(ctx, store::Code::VK213, [&] {
        listing = {};
        selected.lastChangeDate.clear();
        selected.lastChangeAccount.clear();
        DecodedRows found = decodeEveryRow(ctx, ListQuery, ListColumns, decode, nullptr);
        listing.entries = std::move(found.entries);
        listing.unreadable = found.unreadable;
    });
    if (!ok) {
        // A half-read list would name some entries and hide others: show none.
        listing = {};
        clearIdentity(selected);
        return false;
    }
    return true;
}

bool ShowEntryDetails(store::StoreContext& ctx, qint64 key, DetailsView& view, SelectedEntry& selected) {
    const bool ok = store::attempt(ctx, store::Code::VK214, [&] {
        DetailsView v = view;
        clearShown(v);
        SelectedEntry shown = selected;
        clearIdentity(shown);

        auto host = store::consoleComponent(ctx);
        store::Database db = store::openDataDb(ctx);
        v.unreadable = readVisibleRow(
            ctx, *host, db, key,
            [&](const store::Recordset& rs, const PdfColumns& cols, const QString& availability,
                const QString& owner) {
                const QString description = host->dcode(cols.text(rs, PDF1));
                std::array<QString, 5> values;
                for (int i = 0; i < 5; ++i)
                    values[static_cast<std::size_t>(i)] =
                        categories::fromStored(host->dcode(cols.text(rs, Column(PDF2 + i)))).trimmed();
                const QString category = host->dcode(cols.text(rs, sCat)).trimmed().toUpper();
                const QString stamp = host->dcode(cols.text(rs, dtLU));
                v.found = true;
                v.header = shownDescription(description);
                v.values = values;
                v.categoryLine = category;
                shown.key = QString::number(key);
                shown.availability = availability;
                v.lastChangeDate =
                    shownChangeDate(stamp, ctx.console.flags.dateFormat(), ctx.console.monthFirst);
                v.lastChangeAccount = owner;
            });
        if (v.found) {
            store::Recordset rs = db.openRecordset(QStringLiteral("Select * from CatDef where vkCat = ") +
                                                   store::quoted(v.categoryLine));
            if (!rs.eof()) {
                v.captions = {caption(rs, QStringLiteral("vkUDF1")), caption(rs, QStringLiteral("vkUDF2")),
                              caption(rs, QStringLiteral("vkUDF3")), caption(rs, QStringLiteral("vkUDF4")),
                              caption(rs, QStringLiteral("vkNotes"))};
                v.descriptionCaption = caption(rs, QStringLiteral("vkDesc"));
                const store::Value img = rs.field(QStringLiteral("vkImg"));
                bool numeric = false;
                const qint64 index = img.toInteger(&numeric);
                v.picture = categories::pictureForImage(numeric ? index : -1);
            }
            rs.close();
            v.secret = categories::secretFieldsIn(db, v.categoryLine);
            store::Recordset attached = db.openRecordset(
                QStringLiteral("Select * from eAttach where eID = ") + store::quoted(shown.key));
            v.hasAttachments = !attached.eof();
            attached.close();
        }
        db.close();
        host.reset();

        v.equipmentButton = v.categoryLine == categories::PresetEquipment;
        v.privateMarker = shown.availability == QStringLiteral("1");

        shown.category = v.categoryLine;
        shown.description = v.header;
        shown.descriptionCaption = v.descriptionCaption;
        shown.fields = v.values;
        shown.captions = v.captions;
        shown.lastChangeDate = v.lastChangeDate;
        shown.lastChangeAccount = v.lastChangeAccount;
        view = v;
        selected = shown;
    });
    if (!ok) {
        clearShown(view);
        clearIdentity(selected);
    }
    return ok;
}

bool ReadEntryForEdit(store::StoreContext& ctx, qint64 key, std::optional<EditableEntry>& entry) {
    std::optional<EditableEntry> read;
    const bool ok = store::attempt(ctx, store::Code::VK214, [&] {
        read.reset();
        auto host = store::consoleComponent(ctx);
        store::Database db = store::openDataDb(ctx);
        readVisibleRow(ctx, *host, db, key,
                       [&](const store::Recordset& rs, const PdfColumns& cols, const QString& availability,
                           const QString& owner) {
                           EditableEntry e;
                           e.description = categories::fromStored(host->dcode(cols.text(rs, PDF1)));
                           for (int i = 0; i < 4; ++i)
                               e.fields[static_cast<std::size_t>(i)] =
                                   categories::fromStored(host->dcode(cols.text(rs, Column(PDF2 + i))));
                           e.notes = categories::fromStored(host->dcode(cols.text(rs, PDF6)));
                           e.category = categories::shownName(host->dcode(cols.text(rs, sCat)));
                           e.availability = availability;
                           e.owner = owner;
                           for (int c = 0; c < ColumnCount; ++c)
                               e.stored[static_cast<std::size_t>(c)] = cols.text(rs, Column(c));
                           read = e;
                       });
        db.close();
        host.reset();
    });
    entry = ok ? read : std::nullopt;
    return ok;
}

bool ReadCategoryCaptions(store::StoreContext& ctx, const QString& category,
                          std::optional<CategoryCaptions>& captions) {
    std::optional<CategoryCaptions> read;
    const bool ok = store::attempt(ctx, store::Code::VK200, [&] {
        read.reset();
        store::Database db = store::openDataDb(ctx);
        store::Recordset rs = db.openRecordset(QStringLiteral("SELECT * from CatDef where vkCat = ") +
                                               store::quoted(categories::shownName(category)));
        if (!rs.eof()) {
            const auto text = [&](const char* column) {
                return categories::fromStored(rs.field(QLatin1String(column)).toString()) + QLatin1Char(':');
            };
            CategoryCaptions c;
            c.description = text("vkDesc");
            c.fields = {text("vkUDF1"), text("vkUDF2"), text("vkUDF3"), text("vkUDF4"), text("vkNotes")};
            c.secret = categories::secretFieldsIn(db, category);
            read = c;
        }
        rs.close();
        db.close();
    });
    if (ok)
        captions = read;
    return ok;
}

std::optional<CopyValues> ReadEntryValues(store::StoreContext& ctx, qint64 key) {
    std::optional<EditableEntry> entry;
    if (!ReadEntryForEdit(ctx, key, entry) || !entry)
        return std::nullopt;
    CopyValues v;
    v.description = entry->description.trimmed().toUpper();
    v.values = {entry->fields[0], entry->fields[1], entry->fields[2], entry->fields[3], entry->notes};
    v.category = entry->category;
    return v;
}

namespace {

// The columns a search reads of a row, as stored: availability, owner, then the six value fields.
constexpr int ScanColumns = 8;
constexpr std::size_t ScanAvailability = 0;
constexpr std::size_t ScanOwner = 1;
constexpr std::size_t ScanFirstValue = 2;
const QString ScanQuery =
    QStringLiteral("Select pNum, sAvl, dtLB, PDF1, PDF2, PDF3, PDF4, PDF5, PDF6 from PDF");

struct ScanRules {
    QString phrase;
    bool phraseAscii = false;
    QString account;
};

// Decodes one batch. The fields are decoded in order and the first one that holds the phrase decides,
// so a value after it is never read.
void scanBatch(automation::HostComponent& host, const RowBatch& rows, const ScanRules& rules,
               DecodedRows& found) {
    for (std::size_t r = 0; r < rows.size(); ++r)
        readRow(found.unreadable, [&] {
            if (!isPublic(host.dcode(rows.stored(r, ScanAvailability))) &&
                host.dcode(rows.stored(r, ScanOwner)) != rules.account)
                return;
            QString identification;
            bool match = false;
            for (std::size_t c = ScanFirstValue; c < static_cast<std::size_t>(ScanColumns) && !match; ++c) {
                const QString value = readValue(host, rows.stored(r, c));
                if (c == ScanFirstValue)
                    identification = value;
                match = holdsPhrase(value, rules.phrase, rules.phraseAscii);
            }
            if (match)
                found.entries.append({rows.key(r), identification.trimmed().toUpper()});
        });
}

} // namespace

std::optional<int> ScanEntries(store::StoreContext& ctx, const QString& term, QList<ListedEntry>* results,
                               int* unreadable, const std::atomic<bool>* stop) {
    ScanRules rules;
    rules.phrase = term.trimmed().toUpper();
    rules.phraseAscii = isAscii(rules.phrase);
    rules.account = ctx.console.user.accountName();
    const BatchDecode decode = [&](automation::HostComponent& host, const RowBatch& rows,
                                   DecodedRows& found) { scanBatch(host, rows, rules, found); };
    DecodedRows found;
    const bool ok = store::attempt(ctx, store::Code::VK206, [&] {
        found = {};
        found = decodeEveryRow(ctx, ScanQuery, ScanColumns, decode, stop);
    });
    if (!ok)
        return std::nullopt;
    if (unreadable)
        *unreadable = found.unreadable;
    const int count = static_cast<int>(found.entries.size());
    if (results)
        *results = std::move(found.entries);
    return count;
}

namespace {

// The columns a full read takes of a row, as stored: availability and owner first, for the visibility
// test that comes before any value is decoded.
constexpr int VisitColumns = 9;
constexpr std::size_t VisitAvailability = 0;
constexpr std::size_t VisitOwner = 1;
constexpr std::size_t VisitFirstValue = 2; // PDF1 to PDF5
constexpr std::size_t VisitCategory = 7;
constexpr std::size_t VisitStamp = 8;
const QString VisitQuery =
    QStringLiteral("Select pNum, sAvl, dtLB, PDF1, PDF2, PDF3, PDF4, PDF5, sCat, dtLU from PDF");

} // namespace

bool VisitVisibleEntries(store::StoreContext& ctx, store::Code code, const std::function<void()>& begin,
                         const std::function<void(const ReadEntry&)>& visit, int* unreadable,
                         const std::atomic<bool>* stop) {
    const QString account = ctx.console.user.accountName();
    const BatchDecode decode = [&](automation::HostComponent& host, const RowBatch& rows,
                                   DecodedRows& found) {
        for (std::size_t r = 0; r < rows.size(); ++r) {
            ReadEntry e;
            bool visible = false;
            // Decoded in full before the visit, so a row left out leaves no trace.
            readRow(found.unreadable, [&] {
                if (!isPublic(host.dcode(rows.stored(r, VisitAvailability))) &&
                    host.dcode(rows.stored(r, VisitOwner)) != account)
                    return;
                e.key = rows.key(r);
                e.description = readValue(host, rows.stored(r, VisitFirstValue));
                for (std::size_t i = 0; i < e.fields.size(); ++i)
                    e.fields[i] = readValue(host, rows.stored(r, VisitFirstValue + 1 + i));
                e.category = host.dcode(rows.stored(r, VisitCategory)).trimmed().toUpper();
                e.stamp = host.dcode(rows.stored(r, VisitStamp));
                visible = true;
            });
            if (visible)
                visit(e);
        }
    };
    int bad = 0;
    const bool ok = store::attempt(ctx, code, [&] {
        if (begin)
            begin();
        bad = decodeEveryRow(ctx, VisitQuery, VisitColumns, decode, stop).unreadable;
    });
    if (ok && unreadable)
        *unreadable = bad;
    return ok;
}

QString unreadableNotice(int count) {
    if (count <= 0)
        return {};
    return count == 1 ? QStringLiteral("1 entry cannot be read and is left out.")
                      : QStringLiteral("%1 entries cannot be read and are left out.").arg(count);
}

std::optional<QList<categories::CategoryCount>> ReadCategoryBreakdown(store::StoreContext& ctx) {
    QList<categories::CategoryCount> counts;
    const bool ok = store::attempt(ctx, store::Code::VK201, [&] {
        counts.clear();
        auto host = store::consoleComponent(ctx);
        store::Database db = store::openDataDb(ctx);
        store::Recordset cats = db.openRecordset(QStringLiteral("Select * from Cats"));
        for (; !cats.eof(); cats.moveNext())
            counts.append({cats.field(0).toString(), 0});
        cats.close();
        const QString account = ctx.console.user.accountName();
        store::Recordset rs = db.openRecordset(QStringLiteral("Select sCat, sAvl, dtLB from PDF"));
        int unreadable = 0;
        for (; !rs.eof(); rs.moveNext())
            readRow(unreadable, [&] {
                // Only what the entry list would show this account: another account's private entries
                // must not be told, not even by number.
                const QString availability = host->dcode(rs.field(1).toString());
                if (!isPublic(availability) &&
                    !entryVisible(availability, host->dcode(rs.field(2).toString()), account))
                    return;
                const QString category = host->dcode(rs.field(0).toString());
                for (categories::CategoryCount& c : counts)
                    if (c.name == category) {
                        ++c.count;
                        break;
                    }
            });
        rs.close();
        db.close();
    });
    if (!ok)
        return std::nullopt;
    return counts;
}

} // namespace vk::entries
