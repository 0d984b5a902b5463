#include "store/schema.h"

#include "platform/day_number.h"
#include "platform/dialog_hook.h"
#include "platform/folders.h"
#include "platform/look.h"
#include "platform/open_folder.h"
#include "store/engine_files.h"
#include "store/save_proof.h"
#include "store/work_bound.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <limits>
#include <sqlite3.h>
#include <stdexcept>

namespace store {
namespace {

const QString kBegin = QStringLiteral("BEGIN IMMEDIATE TRANSACTION");

// Where the checks' notices go: shown as boxes over the helper's window,
// or collected for a caller that reports them in a box of its own.
// Questions are always asked.
struct Voice {
    const QueryHelper& q;
    QStringList* collected = nullptr;

    void notice(const QString& message, const QString& caption = QStringLiteral("確認")) const {
        if (collected)
            *collected << message;
        else
            platform::showNotice(message, caption, q.ownerTag());
    }
    bool ask(const QString& message) const {
        return platform::askYesNo(message, QStringLiteral("確認"), q.ownerTag());
    }
};

void notice(const QueryHelper& q, const QString& message) {
    Voice{q}.notice(message);
}

// A failed COMMIT or statement may already have ended the transaction;
// rolling back then would only add a second error box.
void rollbackIfOpen(QueryHelper& q) {
    SqliteDatabase* db = q.connection();
    if (db != nullptr && sqlite3_get_autocommit(db->handle()) == 0) q.SQL_EXE(QStringLiteral("ROLLBACK"));
}

bool commitOrRollback(QueryHelper& q) {
    if (q.SQL_EXE(QStringLiteral("COMMIT")) == 1) return true;
    rollbackIfOpen(q);
    return false;
}

struct TableDef {
    QString name;
    QString create;
    QString seed; // the seed row's values in parentheses; empty: no seed row
    QString createNotice;
    QString seedNotice;
};

QString cannotCreate(const QString& label) {
    return QStringLiteral("「") + label +
           QStringLiteral("」テーブルが作成出来ませんでした。\r\n\r\n終了します。");
}

QList<TableDef> tableDefs() {
    const QString kokyakuCreate =
        QStringLiteral("「kokyaku」テーブルが作成出来ませんでした。(001)\r\n\r\n終了します。");
    const QString kokyakuSeed =
        QStringLiteral("「kokyaku」テーブルが作成出来ませんでした。(002)\r\n\r\n終了します。");
    return {
        {QStringLiteral("kvo1"),
         QStringLiteral(
             "CREATE TABLE kvo1(num integer PRIMARY KEY, del text, date integer, title text, hasuu integer, "
             "zeisyori integer, zeinuki numeric, ") +
             QStringLiteral(
                 "kazei numeric, zei numeric, zeikomi numeric, genka numeric, kcode integer, name1 text, "
                 "name2 text, zip text, ") +
             QStringLiteral(
                 "add1 text, add2 text, keisyou text, ktanto text, tel text, fax text, furi text, tanto "
                 "text, ikatu text, old_num text, mail text, zeiritu text,") +
             QStringLiteral(
                 "kazei5 integer default 0, tax5 integer default 0, kazei8 integer default 0, tax8 integer "
                 "default 0, kazei10 integer default 0, tax10 integer default 0)"),
         QString(), cannotCreate(QStringLiteral("data")), QString()},
        {QStringLiteral("kvo2"),
         QStringLiteral(
             "CREATE TABLE kvo2(id integer PRIMARY KEY, num integer, gyo integer, del text, skcode "
             "integer, sdate integer, rui text, hinmei text, hikazei text, sunpou text, ") +
             QStringLiteral(
                 "skazu numeric, tani text, tanka numeric, gentan numeric, skin numeric, genka numeric, "
                 "ritu text)"),
         QString(), cannotCreate(QStringLiteral("kvo2")), QString()},
        {QStringLiteral("kokyaku"),
         QStringLiteral(
             "CREATE TABLE kokyaku(kcode integer PRIMARY KEY, del text, furi text, kname1 text, kname2 "
             "text, zip text, add1 text, add2 text, keisyou text, ") +
             QStringLiteral(
                 "tantou text, tel text, fax text, hasuu integer, zeisyori integer, sime integer, kzan "
                 "numeric, szan numeric, kaisi numeric, ") +
             QStringLiteral("ikatu text, mei_prn text, kmail text)"),
         QStringLiteral(
             "(999, null, 'ｼｮｸﾁ', '諸口', '', '', '', '', '様', '', '', '', 0, 0, 31, 0, 0, 0, '', "
             "'', '')"),
         kokyakuCreate, kokyakuSeed},
        {QStringLiteral("kvo_bangou"),
         QStringLiteral("CREATE TABLE kvo_bangou (id integer PRIMARY KEY, id2 text)"),
         QStringLiteral("(1, 'dummy')"), cannotCreate(QStringLiteral("kvo_bangou")),
         cannotCreate(QStringLiteral("kvo_bangou"))},
        {QStringLiteral("meisai_bangou"),
         QStringLiteral("CREATE TABLE meisai_bangou (id integer PRIMARY KEY, id2 text)"),
         QStringLiteral("(1, 'dummy')"), cannotCreate(QStringLiteral("meisai_bangou")),
         cannotCreate(QStringLiteral("meisai_bangou"))},
        {QStringLiteral("kokyaku_bangou"),
         QStringLiteral("CREATE TABLE kokyaku_bangou (id integer PRIMARY KEY, id2 text)"),
         QStringLiteral("(1001, 'dummy')"), cannotCreate(QStringLiteral("kokyaku_bangou")),
         cannotCreate(QStringLiteral("kokyaku_bangou"))},
        {QStringLiteral("kaisi_date"), QStringLiteral("CREATE TABLE kaisi_date (date integer PRIMARY KEY)"),
         QStringLiteral("(0)"), cannotCreate(QStringLiteral("kaisi_date")),
         cannotCreate(QStringLiteral("kaisi_date"))},
    };
}

// The column names of a CREATE TABLE text: the first word of each
// definition between the outer parentheses.
QStringList definedColumns(const QString& create) {
    const qsizetype open = create.indexOf(QLatin1Char('('));
    const qsizetype close = create.lastIndexOf(QLatin1Char(')'));
    QStringList names;
    for (const QString& part : create.mid(open + 1, close - open - 1).split(QLatin1Char(','))) {
        const QString name = part.trimmed().section(QLatin1Char(' '), 0, 0);
        if (!name.isEmpty()) names << name;
    }
    return names;
}

// "INSERT INTO name(c1, c2, ...) VALUES" with the columns of the definition.
QString insertText(const TableDef& def) {
    return QStringLiteral("INSERT INTO ") + def.name + QLatin1Char('(') +
           definedColumns(def.create).join(QStringLiteral(", ")) + QStringLiteral(") VALUES");
}

// The indexes the program makes (ensureStatementIndexes); an older edition
// makes none.
struct OwnIndex {
    QString name;
    QString table;
    QStringList columns;
};

const QList<OwnIndex>& ownIndexes() {
    static const QList<OwnIndex> indexes = {
        // A slip's lines by its number.
        {QStringLiteral("kvo2_num"), QStringLiteral("kvo2"), {QStringLiteral("num")}},
        // A statement's lines by customer and day, already in the order it
        // shows them.
        {QStringLiteral("kvo2_customer_day"),
         QStringLiteral("kvo2"),
         {QStringLiteral("skcode"), QStringLiteral("sdate"), QStringLiteral("num"), QStringLiteral("gyo")}},
        // The period's sums read only the customer's slips.
        {QStringLiteral("kvo1_customer_day"),
         QStringLiteral("kvo1"),
         {QStringLiteral("kcode"), QStringLiteral("date")}},
    };
    return indexes;
}

// The current row's column as an integer, or fallback when it is not one.
int fieldAsInt(const SqliteTable& t, const QString& column, int fallback) {
    bool ok = false;
    const int v = t.fieldAsString(column).toInt(&ok);
    return ok ? v : fallback;
}

// What a step of the checks found: the data passes (repaired where it
// needed it), fails (said in its notice), or could not be read (the failed
// query's box said why: nothing is known, nothing was changed).
enum class Checked { Passed, Failed, Unread };

// A counter and the stored codes or numbers it must stay ahead of.
struct Numbering {
    QString probe, maxQuery, column;
    int SetRec::*counter;
    QString table, invalidNotice, doneNotice, failedNotice;
};

// The highest stored code or number must stay below the numbering table's
// highest id (the counter in rec); when it does not, the numbering table
// and counter are moved past it.
Checked repairNumbering(QueryHelper& q, const Voice& voice, const Numbering& n, SetRec& rec) {
    int& counter = rec.*n.counter;
    const int stored = q.SQL_EXE(n.probe);
    if (stored == -1) return Checked::Unread;
    if (stored != 1) return Checked::Passed;
    q.SQL_TABLE.reset();
    const int found = q.SQL_EXE(n.maxQuery);
    if (found == -1) return Checked::Unread;
    if (found != 1) {
        voice.notice(n.invalidNotice);
        return Checked::Failed;
    }
    const int highest = fieldAsInt(*q.SQL_TABLE, n.column, -1);
    q.SQL_TABLE.reset();
    // A highest number with no successor in range would move the counter
    // where no start can read it again.
    if (highest < 1 || highest == std::numeric_limits<int>::max()) {
        voice.notice(n.invalidNotice);
        return Checked::Failed;
    }
    if (highest < counter) return Checked::Passed;
    const qint64 next = qint64(highest) + 1;
    if (q.SQL_EXE(insertInto(n.table) + QStringLiteral("(?, 'dummy')"), {next}) != 1) {
        voice.notice(n.failedNotice);
        return Checked::Failed;
    }
    voice.notice(n.doneNotice);
    counter = static_cast<int>(next);
    return Checked::Passed;
}

} // namespace

bool SYOKIKA(QueryHelper& q) {
    if (q.SQL_EXE(kBegin) != 1) {
        // Nothing can be created outside the transaction: name the first
        // table that would have been.
        const QList<TableDef> defs = tableDefs();
        QString message = defs.first().createNotice;
        for (const TableDef& def : defs) {
            if (q.TABLE_CHK(def.name).yes()) continue;
            message = def.createNotice;
            break;
        }
        notice(q, message);
        return false;
    }
    try {
        for (const TableDef& def : tableDefs()) {
            const Look there = q.TABLE_CHK(def.name);
            if (there.yes()) continue;
            // A table that could not be looked for is not created: its
            // test said why, and the file stays as it was.
            if (there.failed() || q.SQL_EXE(def.create) != 1) {
                notice(q, def.createNotice);
                rollbackIfOpen(q);
                return false;
            }
            if (!def.seed.isEmpty() && q.SQL_EXE(insertText(def) + def.seed) != 1) {
                notice(q, def.seedNotice);
                rollbackIfOpen(q);
                return false;
            }
        }
    } catch (...) {
        rollbackIfOpen(q);
        return false;
    }
    return commitOrRollback(q);
}

namespace {

Checked setRead(QueryHelper& q, const Voice& voice, SetRec& rec) {
    const QString sql =
        QStringLiteral("SELECT MAX(id) AS num, (SELECT MAX(id) FROM kokyaku_bangou) AS setkcode, "
                       "(SELECT MAX(date) FROM kaisi_date) AS kaidate, ") +
        QStringLiteral(" (SELECT MAX(id) FROM meisai_bangou) AS meinum FROM kvo_bangou");
    const int found = q.SQL_EXE(sql);
    // A failed query has said its cause in its own box: the counters are
    // not known, which is no finding about them.
    if (found == -1) return Checked::Unread;
    bool ok = found == 1;
    SetRec read;
    if (ok) {
        bool a = false, b = false, c = false, d = false;
        const SqliteTable& t = *q.SQL_TABLE;
        read.num = t.fieldAsString(QStringLiteral("num")).toInt(&a);
        read.setkcode = t.fieldAsString(QStringLiteral("setkcode")).toInt(&b);
        read.kaidate = t.fieldAsString(QStringLiteral("kaidate")).toInt(&c);
        read.meinum = t.fieldAsString(QStringLiteral("meinum")).toInt(&d);
        ok = a && b && c && d;
        q.SQL_TABLE.reset();
    }
    if (!ok) {
        voice.notice(QStringLiteral("「set_sequence」テーブルのデータを取得できませんでした。"));
        return Checked::Failed;
    }
    rec = read;
    return Checked::Passed;
}

} // namespace

bool SET_READ(QueryHelper& q, SetRec& rec) {
    return setRead(q, Voice{q}, rec) == Checked::Passed;
}

const QStringList& requiredTables() {
    static const QStringList tables{QStringLiteral("kvo1"),           QStringLiteral("kvo2"),
                                    QStringLiteral("kokyaku"),        QStringLiteral("kvo_bangou"),
                                    QStringLiteral("kokyaku_bangou"), QStringLiteral("meisai_bangou"),
                                    QStringLiteral("kaisi_date")};
    return tables;
}

namespace {

// databaseFileProblem on an open connection. Throws SqliteError.
QString fileProblem(SqliteDatabase& db, const QString& named) {
    // One finding is enough to refuse the file.
    SqliteTable check = db.getTable(QStringLiteral("PRAGMA integrity_check(1)"));
    // A page the disk would not give is no damaged file: the check could
    // not read it, and says why.
    if (const int error = failedCallError(); error != 0)
        throw SqliteError(SQLITE_IOERR, QStringLiteral("the check could not read the file"),
                          describeSqliteError(SQLITE_IOERR) + QStringLiteral("\r\n") +
                              platform::errnoWords(error));
    if (check.eof() || check.fieldAsString(0) != QStringLiteral("ok"))
        return named + QStringLiteral("は壊れています。") +
               (check.eof() ? QString() : QStringLiteral("\r\n") + check.fieldAsString(0));
    QStringList problems;
    for (const QString& table : requiredTables())
        if (!db.tableExists(table))
            problems << QStringLiteral("「") + table + QStringLiteral("」テーブルが見つかりませんでした。");
    const QStringList missing = missingColumns(db);
    if (!missing.isEmpty()) problems << missingColumnsText(missing);
    if (problems.isEmpty()) return QString();
    return named + QStringLiteral("は請求書のデータベースではありません。\r\n") +
           problems.join(QStringLiteral("\r\n"));
}

QString unreadable(const QString& named, const QString& cause) {
    return named + QStringLiteral("はデータベースとして読めませんでした。\r\n") + cause;
}
QString unreadable(const QString& named, const SqliteError& e) {
    return unreadable(named, e.cause().isEmpty() ? describeSqliteError(e.code()) : e.cause());
}

// Whether the index name on table is one the program makes: one of its own
// by name and table, on the same plain columns in the same order, ascending
// and in binary order, neither unique nor partial. Throws SqliteError.
bool isOwnIndex(SqliteDatabase& db, const QString& name, const QString& table) {
    const auto own = std::find_if(ownIndexes().cbegin(), ownIndexes().cend(), [&](const OwnIndex& i) {
        return i.name.compare(name, Qt::CaseInsensitive) == 0 &&
               i.table.compare(table, Qt::CaseInsensitive) == 0;
    });
    if (own == ownIndexes().cend()) return false;
    const SqliteTable kind = db.getTable(
        QStringLiteral("SELECT \"unique\", partial FROM pragma_index_list(?) WHERE name=?"), {table, name});
    if (kind.eof() || kind.fieldAsString(0) != QStringLiteral("0") ||
        kind.fieldAsString(1) != QStringLiteral("0"))
        return false;
    SqliteTable keys = db.getTable(QStringLiteral("SELECT cid, name, desc, coll FROM pragma_index_xinfo(?) "
                                                  "WHERE key=1 ORDER BY seqno"),
                                   {name});
    QStringList columns;
    for (; !keys.eof(); keys.next()) {
        // An expression has no column number (and no name).
        if (keys.fieldAsString(0).toInt() < 0 || keys.fieldAsString(2) != QStringLiteral("0") ||
            keys.fieldAsString(3).compare(QStringLiteral("BINARY"), Qt::CaseInsensitive) != 0)
            return false;
        columns << keys.fieldAsString(1).toLower();
    }
    return columns == own->columns;
}

// The first index of the file, by name, that the program does not make; ""
// when there is none. The engine's automatic index of a UNIQUE or PRIMARY
// KEY constraint belongs to its table: on a table of another's it comes
// with that table, on one of the program's tables it is a constraint the
// program's definition lacks (its keys are the rowid and make none).
// Throws SqliteError.
QString foreignIndex(SqliteDatabase& db) {
    SqliteTable t = db.getTable(
        QStringLiteral("SELECT name, tbl_name FROM sqlite_master WHERE type='index' ORDER BY name"));
    for (; !t.eof(); t.next()) {
        const QString name = t.fieldAsString(0);
        const QString table = t.fieldAsString(1);
        if (name.startsWith(QStringLiteral("sqlite_autoindex_"), Qt::CaseInsensitive)) {
            if (requiredTables().contains(table, Qt::CaseInsensitive)) return name;
            continue;
        }
        if (!isOwnIndex(db, name, table)) return name;
    }
    return QString();
}

// The program makes neither triggers nor views: one in a file is another's
// code, which would run at every save or read of the tables it hangs on.
// An index it does not make can fail every save (a unique one, or one on an
// expression that fails on the texts the program stores). Throws
// SqliteError.
QString foreignObjectProblem(SqliteDatabase& db, const QString& named) {
    const SqliteTable t = db.getTable(QStringLiteral("SELECT type, name FROM sqlite_master WHERE type IN "
                                                     "('trigger', 'view') ORDER BY type, name LIMIT 1"));
    QString kind, name;
    if (!t.eof()) {
        kind = t.fieldAsString(0) == QStringLiteral("trigger") ? QStringLiteral("トリガー")
                                                               : QStringLiteral("ビュー");
        name = t.fieldAsString(1);
    } else {
        name = foreignIndex(db);
        if (name.isEmpty()) return QString();
        kind = QStringLiteral("インデックス");
    }
    return named + QStringLiteral("には請求書が作成しない") + kind + QStringLiteral("「") +
           StripControlChars(name).left(64) + QStringLiteral("」があります。");
}

} // namespace

QString databaseFileProblem(const QString& path, const QString& shownName) {
    const QString named = QStringLiteral("[ ") + shownName + QStringLiteral(" ] ");
    try {
        SqliteDatabase db(path, OpenMode::ExistingOnly);
        return fileProblem(db, named);
    } catch (const SqliteError& e) {
        return unreadable(named, e);
    }
}

QString replacementDatabaseProblem(const QString& path, const QString& shownName, const QString& ownerTag) {
    const QString named = QStringLiteral("[ ") + shownName + QStringLiteral(" ] ");
    try {
        SqliteDatabase db(path, OpenMode::ExistingOnly);
        // A size that could not be read bounds the work as a large file.
        WorkBound bound(
            db, WorkBound::forDatabaseOf(platform::ownFileSize(path).valueOrDefaults(qint64(1) << 32)));
        const QString tooLong = named + QStringLiteral("の確認を打ち切りました。\r\n") +
                                QStringLiteral("データベースの大きさに見合わない処理が続きます。");
        QString problem;
        try {
            problem = fileProblem(db, named);
            if (problem.isEmpty()) problem = foreignObjectProblem(db, named);
        } catch (const SqliteError& e) {
            return bound.exceeded() ? tooLong : unreadable(named, e);
        }
        if (!problem.isEmpty()) return problem;
        // What the next start would find, repaired here already or refused.
        QueryHelper q([&db] { return &db; }, ownerTag, true);
        SetRec rec;
        bool kaisiNasi = false;
        QStringList notices;
        const StartCheckResult checked = checkForStart(q, rec, kaisiNasi, &notices);
        const bool passed = checked.outcome == StartCheck::Passed && ZEI_8_CHK(q, &notices);
        if (bound.exceeded()) return tooLong;
        if (passed) {
            // What the checks pass must also take the first save.
            const QString refused = saveProblem(db, named);
            return bound.exceeded() ? tooLong : refused;
        }
        switch (checked.outcome) {
        case StartCheck::Unreadable:
            return unreadable(named, checked.cause);
        case StartCheck::MissingColumns:
            notices << missingColumnsText(checked.missingColumns);
            break;
        case StartCheck::Kvo1Broken:
            notices << QStringLiteral("『 kvo1 』に異常がありました。");
            break;
        default:
            break;
        }
        if (notices.isEmpty()) notices << QStringLiteral("データに不整合があります。");
        return named + QStringLiteral("は起動時のチェックを通りません。\r\n") +
               notices.join(QStringLiteral("\r\n"));
    } catch (const SqliteError& e) {
        return unreadable(named, e);
    }
}

namespace {

// A check that met a read error knows nothing and goes no further: what
// follows it would act on what it could not read.
Checked dataCheck(QueryHelper& q, const Voice& voice, SetRec& rec, bool& kaisiNasi) {
    // Every table the program reads must be there: each missing one is named.
    bool allThere = true;
    for (const QString& table : requiredTables()) {
        const Look there = q.TABLE_CHK(table);
        if (there.failed()) return Checked::Unread;
        if (there.no()) {
            voice.notice(QStringLiteral("「") + table + QStringLiteral("」テーブルが見つかりませんでした。"));
            allThere = false;
        }
    }
    if (!allThere) return Checked::Failed;

    // The counters and the fiscal-year start as stored.
    if (const Checked read = setRead(q, voice, rec); read != Checked::Passed) return read;

    // The customer counter must stand past every stored customer code, the
    // slip counter past every stored slip number.
    const Numbering numberings[] = {
        {QStringLiteral("SELECT kcode FROM kokyaku LIMIT 10"),
         QStringLiteral("SELECT MAX(kcode) AS kcode FROM kokyaku"), QStringLiteral("kcode"),
         &SetRec::setkcode, QStringLiteral("kokyaku_bangou"),
         QStringLiteral("「kokyaku」テーブルの顧客№が不正です。"),
         QStringLiteral("「kokyaku_bangou」テーブルの顧客コードを更新しました。"),
         QStringLiteral("「kokyaku_bangou」テーブルの顧客コードを更新できませんでした。")},
        {QStringLiteral("SELECT num FROM kvo1 LIMIT 10"), QStringLiteral("SELECT MAX(num) AS num FROM kvo1"),
         QStringLiteral("num"), &SetRec::num, QStringLiteral("kvo_bangou"),
         QStringLiteral("「kvo1」テーブルの請求伝票№が不正です。"),
         QStringLiteral("「kvo_bangou」テーブルの請求伝票№を更新しました。"),
         QStringLiteral("「kvo_bangou」テーブルの請求伝票№を更新できませんでした。")},
    };
    for (const Numbering& n : numberings)
        if (const Checked c = repairNumbering(q, voice, n, rec); c != Checked::Passed) return c;

    // A fiscal year starts on the first of a month: a stored start on another
    // day is moved back to the first; none stored (0) sets kaisiNasi.
    kaisiNasi = false;
    const int fiscal = q.SQL_EXE(QStringLiteral("SELECT MAX(date) AS date FROM kaisi_date"));
    if (fiscal == -1) return Checked::Unread;
    if (fiscal == 1) {
        bool ok = false;
        const double value = q.SQL_TABLE->fieldAsString(QStringLiteral("date")).toDouble(&ok);
        q.SQL_TABLE.reset();
        if (!ok) throw std::runtime_error("fiscal-year start is not a number");
        const double whole = std::trunc(value);
        if (whole == 0) {
            kaisiNasi = true;
        } else {
            const QDate date = platform::dateFromDayNumber(static_cast<int>(whole));
            if (date.day() != 1) {
                const int first = platform::dayNumber(QDate(date.year(), date.month(), 1));
                rec.kaidate = first;
                if (q.SQL_EXE(QStringLiteral("UPDATE kaisi_date SET date=?"), {qint64(first)}) != 1)
                    kaisiNasi = true;
            }
        }
    }

    // Lines whose slip header is gone are offered for deletion.
    const int orphaned = q.SQL_EXE(orphanLinesSql());
    if (orphaned == -1) return Checked::Unread;
    if (orphaned != 1) return Checked::Passed;
    struct Orphan {
        QString text;
        QVariant value;
    };
    QList<Orphan> orphans;
    for (SqliteTable& t = *q.SQL_TABLE; !t.eof(); t.next()) {
        const QString text = t.fieldAsString(QStringLiteral("num"));
        bool isInt = false;
        const qint64 n = text.toLongLong(&isInt);
        QVariant value;
        if (t.fieldIsNull(QStringLiteral("num")))
            value = QVariant();
        else if (isInt)
            value = n;
        else
            value = text;
        orphans.append({text, value});
    }
    q.SQL_TABLE.reset();

    // Lines without any number sort first; the question names a slip
    // number whenever there is one.
    const auto named =
        std::find_if(orphans.cbegin(), orphans.cend(), [](const Orphan& o) { return !o.text.isEmpty(); });
    const QString shown = named == orphans.cend() ? QString() : named->text;
    if (!voice.ask(QStringLiteral("伝票№[ ") + shown + QStringLiteral(" ]が不正です。") +
                   QStringLiteral("\r\n\r\n") + QStringLiteral("このデータを削除しますか？")))
        return Checked::Failed;

    // All lines go or none: a half-cleaned table would ask again next start
    // about numbers the user already saw.
    if (q.SQL_EXE(kBegin) != 1) return Checked::Failed;
    for (const Orphan& o : orphans) {
        // "IS" so that lines without any number are removed as well.
        if (q.SQL_EXE(QStringLiteral("DELETE FROM kvo2 WHERE num IS ?"), {o.value}) != 1) {
            rollbackIfOpen(q);
            voice.notice(QStringLiteral("伝票№[ ") + o.text + QStringLiteral(" ]が削除できませんでした。"));
            return Checked::Failed;
        }
    }
    return commitOrRollback(q) ? Checked::Passed : Checked::Failed;
}

Checked addRateCode(QueryHelper& q, const QString& table, const QString& column, const QString& columnType);

} // namespace

bool DATA_CHK(QueryHelper& q, SetRec& rec, bool& kaisiNasi) {
    return dataCheck(q, Voice{q}, rec, kaisiNasi) == Checked::Passed;
}

StartCheckResult checkForStart(QueryHelper& q, SetRec& rec, bool& kaisiNasi, QStringList* notices) {
    const Voice voice{q, notices};
    StartCheckResult result;
    // A table without a column the program reads would end the first read
    // of a slip: the file is refused now, naming what it lacks.
    SqliteDatabase* db = q.connection();
    try {
        result.missingColumns = db ? missingColumns(*db) : QStringList();
    } catch (const SqliteError& e) {
        result.outcome = StartCheck::Unreadable;
        result.cause = failureCause(e, db->path());
        return result;
    }
    if (!result.missingColumns.isEmpty()) {
        result.outcome = StartCheck::MissingColumns;
        return result;
    }
    // The data check looks up lines by slip number: the index comes first.
    ensureStatementIndexes(q);
    try {
        switch (dataCheck(q, voice, rec, kaisiNasi)) {
        case Checked::Passed:
            break;
        case Checked::Failed:
            result.outcome = StartCheck::Inconsistent;
            return result;
        case Checked::Unread:
            result.outcome = StartCheck::Unreadable;
            result.cause = q.lastErrorCause();
            return result;
        }
    } catch (const std::exception&) {
        voice.notice(QStringLiteral("データチェックエラー\r\n\r\n"));
    }
    switch (addRateCode(q, QStringLiteral("kvo1"), QStringLiteral("zeiritu"), QStringLiteral("text"))) {
    case Checked::Passed:
        break;
    case Checked::Failed:
        result.outcome = StartCheck::Kvo1Broken;
        break;
    case Checked::Unread:
        result.outcome = StartCheck::Unreadable;
        result.cause = q.lastErrorCause();
        break;
    }
    return result;
}

QString orphanLinesSql() {
    // The distinct numbers first (read from the line index), then one look
    // into the headers per number rather than per line. NOT EXISTS keeps
    // lines without any number among the results.
    return QStringLiteral("SELECT d.num AS num FROM (SELECT DISTINCT num FROM kvo2) AS d "
                          "WHERE NOT EXISTS (SELECT 1 FROM kvo1 WHERE kvo1.num = d.num) ORDER BY d.num");
}

bool KVO1_UPDATE_1(QueryHelper& q, const QString& table, const QString& column, const QString& columnType) {
    return addRateCode(q, table, column, columnType) == Checked::Passed;
}

namespace {

// KVO1_UPDATE_1. Unread: the table or its columns could not be read, so
// nothing is known of them and nothing was changed.
Checked addRateCode(QueryHelper& q, const QString& table, const QString& column, const QString& columnType) {
    // All three go into SQL text.
    if (!isPlainIdentifier(table) || !isPlainIdentifier(column) || !isPlainIdentifier(columnType))
        return Checked::Failed;
    const Look there = q.TABLE_CHK(table);
    if (there.failed()) return Checked::Unread;
    if (there.no()) return Checked::Passed;
    const int columns = q.SQL_EXE(QStringLiteral("PRAGMA table_info(") + table + QStringLiteral(")"));
    if (columns == -1) return Checked::Unread;
    if (columns != 1) return Checked::Failed;
    bool present = false;
    for (SqliteTable& t = *q.SQL_TABLE; !t.eof() && !present; t.next())
        present = t.fieldAsString(QStringLiteral("name")) == column;
    q.SQL_TABLE.reset();
    if (present) return Checked::Passed;

    // One transaction: a column added without its rate codes would never be
    // filled in, as the next start finds the column.
    if (q.SQL_EXE(kBegin) != 1) return Checked::Failed;
    const QStringList steps = {
        QStringLiteral("ALTER TABLE kvo1 ADD COLUMN ") + column + QStringLiteral(" ") + columnType,
        QStringLiteral("UPDATE kvo1 SET zeiritu = '0'"),
        QStringLiteral("UPDATE kvo1 SET zeiritu = '1' WHERE date >= 41730 AND date < 43739"),
    };
    for (const QString& sql : steps) {
        if (q.SQL_EXE(sql) != 1) {
            rollbackIfOpen(q);
            return Checked::Failed;
        }
    }
    return commitOrRollback(q) ? Checked::Passed : Checked::Failed;
}

} // namespace

bool ZEI_8_CHK(QueryHelper& q, QStringList* notices) {
    // Each rate's base and tax, and the rate code whose slips fill them.
    struct RateColumn {
        const char* name;
        const char* source;
        char code;
    };
    static const RateColumn kColumns[] = {{"kazei5", "kazei", '0'},  {"tax5", "zei", '0'},
                                          {"kazei8", "kazei", '1'},  {"tax8", "zei", '1'},
                                          {"kazei10", "kazei", '2'}, {"tax10", "zei", '2'}};
    QStringList present;
    if (SqliteDatabase* db = q.connection()) {
        try {
            present = tableColumns(*db, QStringLiteral("kvo1"));
        } catch (const SqliteError& e) {
            // Columns that could not be read are not missing ones: nothing
            // is added, and the start ends with what the read met.
            Voice{q, notices}.notice(QStringLiteral("Error(157) 伝票明細の列を確認できませんでした。\r\n") +
                                         failureCause(e, db->path()) + QStringLiteral("\r\n終了します。"),
                                     QStringLiteral("警告"));
            return false;
        }
    }
    // Only the columns the table lacks are added and filled: an older
    // edition may have stopped half-way, and filled columns keep their values.
    QStringList steps = {kBegin};
    QStringList fills;
    for (const RateColumn& c : kColumns) {
        const QString name = QString::fromLatin1(c.name);
        if (present.contains(name, Qt::CaseInsensitive)) continue;
        steps << QStringLiteral("ALTER TABLE kvo1 ADD COLUMN ") + name + QStringLiteral(" integer default 0");
        fills << name + QStringLiteral(" = CASE WHEN zeiritu=") + QLatin1Char(c.code) +
                     QStringLiteral(" THEN ") + QLatin1String(c.source) + QStringLiteral(" ELSE 0 END");
    }
    if (fills.isEmpty()) return true;
    steps << QStringLiteral("UPDATE kvo1 SET ") + fills.join(QStringLiteral(", "))
          << QStringLiteral("COMMIT");
    for (const QString& sql : steps) {
        if (q.SQL_EXE(sql) == 1) continue;
        rollbackIfOpen(q);
        Voice{q, notices}.notice(QStringLiteral("Error(157) tax10を追加できませんでした。\r\n終了します。"),
                                 QStringLiteral("警告"));
        return false;
    }
    return true;
}

QString insertInto(const QString& table) {
    static const QHash<QString, QString> texts = [] {
        QHash<QString, QString> byTable;
        for (const TableDef& def : tableDefs())
            byTable.insert(def.name, insertText(def));
        return byTable;
    }();
    const auto it = texts.constFind(table);
    if (it == texts.cend()) throw SqliteError(SQLITE_MISUSE, QStringLiteral("not a table of the program"));
    return *it;
}

QStringList tableColumns(SqliteDatabase& db, const QString& table) {
    if (!isPlainIdentifier(table)) throw SqliteError(SQLITE_MISUSE, QStringLiteral("not a table name"));
    QStringList names;
    for (SqliteTable t = db.getTable(QStringLiteral("PRAGMA table_info(") + table + QStringLiteral(")"));
         !t.eof(); t.next())
        names << t.fieldAsString(QStringLiteral("name"));
    return names;
}

QStringList missingColumns(SqliteDatabase& db) {
    // Added by the migrations when missing, so never asked for here.
    static const QStringList kMigrated = {QStringLiteral("kvo1.zeiritu"), QStringLiteral("kvo1.kazei5"),
                                          QStringLiteral("kvo1.tax5"),    QStringLiteral("kvo1.kazei8"),
                                          QStringLiteral("kvo1.tax8"),    QStringLiteral("kvo1.kazei10"),
                                          QStringLiteral("kvo1.tax10")};
    QStringList missing;
    for (const TableDef& def : tableDefs()) {
        if (!db.tableExists(def.name)) continue;
        const QStringList present = tableColumns(db, def.name);
        for (const QString& column : definedColumns(def.create)) {
            const QString name = def.name + QLatin1Char('.') + column;
            if (!present.contains(column, Qt::CaseInsensitive) && !kMigrated.contains(name)) missing << name;
        }
    }
    return missing;
}

QString missingColumnsText(const QStringList& missing) {
    QStringList lines;
    for (const QString& name : missing) {
        const qsizetype dot = name.indexOf(QLatin1Char('.'));
        lines << QStringLiteral("「") + name.left(dot) + QStringLiteral("」テーブルに「") +
                     name.mid(dot + 1) + QStringLiteral("」列がありません。");
    }
    return lines.join(QStringLiteral("\r\n"));
}

QString moveDatabaseToBackup(const QString& databasePath, const QString& backupFolder, const QDateTime& now) {
    const QString name = platform::fileNameOf(databasePath);
    const platform::OpenFolder from = platform::openFolderOf(databasePath);
    if (!from.entry(name).plainFile()) return QString();
    const QString folder = platform::withTrailingSlash(backupFolder);
    platform::openFolderOf(folder.chopped(1)).makeFolder(platform::fileNameOf(folder.chopped(1)));
    const platform::OpenFolder to = platform::openFolderOf(folder);
    if (!to.isOpen()) return QString();
    const QFileInfo source(databasePath);
    const QString suffix = source.suffix().isEmpty() ? QString() : QStringLiteral(".") + source.suffix();
    const QString stem =
        source.completeBaseName() + QStringLiteral("_") + now.toString(QStringLiteral("yyyyMMdd_HHmmss"));
    // Never over a file of the name: the next free one is taken.
    QString target;
    for (int n = 1;; ++n) {
        target = n == 1 ? stem + suffix : stem + QStringLiteral("_%1").arg(n) + suffix;
        const platform::NoReplace r = from.renameNoReplaceInto(name, to, target);
        if (r == platform::NoReplace::Placed) break;
        if (r == platform::NoReplace::Taken && n < 1000) continue;
        // Another file system (a shared database): copied, then removed.
        if (to.entry(target).exists() ||
            !platform::copyPlainFile(from, name, to, target, platform::FileAccess::OwnerOnly))
            return QString();
        if (!from.removeFile(name)) {
            to.removeFile(target);
            return QString();
        }
        break;
    }
    // A journal left beside the file belongs to it; a new file must not
    // meet it. A link of such a name is no journal of the file's.
    for (const QString& side : kDatabaseSideSuffixes)
        if (from.entry(name + side).kind == platform::EntryKind::File)
            from.renameNoReplaceInto(name + side, to, target + side);
    return folder + target;
}

void ensureStatementIndexes(QueryHelper& q) {
    SqliteDatabase* db = q.connection();
    if (db == nullptr) return;
    try {
        for (const OwnIndex& index : ownIndexes())
            if (db->tableExists(index.table))
                db->execSQL(QStringLiteral("CREATE INDEX IF NOT EXISTS ") + index.name +
                            QStringLiteral(" ON ") + index.table + QLatin1Char('(') +
                            index.columns.join(QStringLiteral(", ")) + QLatin1Char(')'));
    } catch (const SqliteError&) {
        // Only a speed-up: an older file or a busy share works without it
        // (and one that waited in vain is not waited for twice).
    }
}

} // namespace store
