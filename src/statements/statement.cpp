#include "statements/statement.h"

#include "controls/grid_sort.h"
#include "lookup/slip_open.h"
#include "platform/day_number.h"
#include "platform/dialog_hook.h"
#include "platform/large_pages.h"
#include "print/print_ini.h"
#include "store/read_transaction.h"

#include <QRegularExpression>
#include <cmath>
#include <unordered_map>

namespace statements {
namespace {

using store::SqliteTable;

const QString kOkCaption = QStringLiteral("確認");

std::optional<Money> add(std::optional<Money> a, Money b) {
    Money sum = 0;
    if (!a || __builtin_add_overflow(*a, b, &sum)) return std::nullopt;
    return sum;
}

Money valueOf(const std::optional<Money>& m) {
    return m.value_or(0);
}

// A stored figure: 0 for an empty text, nothing for one that is no number.
std::optional<Money> storedFigure(const QString& text) {
    if (text.isEmpty()) return Money(0);
    return slip::moneyFromText(text);
}

Money figureOrThrow(const QString& text) {
    const std::optional<Money> m = storedFigure(text);
    if (!m) throw BadDetail();
    return *m;
}

// The columns of the detail query that the rows read, found once.
struct DetailColumns {
    int num, sdate, hinmei, hikazei, sunpou, skazu, tani, tanka, gentan, skin, genka, ritu;
    int zeisyori, zei, denkei, oldNum, tax10, tax8;

    explicit DetailColumns(const store::SqliteRow& r) {
        QStringList names;
        for (int i = 0; i < r.columnCount(); ++i)
            names << r.columnName(i).toLower();
        const auto at = [&names](const char* name) {
            const qsizetype i = names.indexOf(QLatin1String(name));
            if (i < 0) throw BadDetail();
            return static_cast<int>(i);
        };
        num = at("num");
        sdate = at("sdate");
        hinmei = at("hinmei");
        hikazei = at("hikazei");
        sunpou = at("sunpou");
        skazu = at("skazu");
        tani = at("tani");
        tanka = at("tanka");
        gentan = at("gentan");
        skin = at("skin");
        genka = at("genka");
        ritu = at("ritu");
        zeisyori = at("zeisyori");
        zei = at("zei");
        denkei = at("denkei");
        oldNum = at("old_num");
        tax10 = at("tax10");
        tax8 = at("tax8");
    }
};

// The rows of the detail query's result, one result row after the other:
// a slip's lines, then its closing rows once the next slip begins or the
// result ends. The closing rows take the slip's values, which each of its
// lines carries alike.
class RowWriter {
public:
    RowWriter(bool bulk, const RowLayout& layout, QVector<StatementRow> room)
        : bulk_(bulk), layout_(layout), rows_(std::move(room)) {
        rows_.clear(); // the room stays
    }

    void add(const store::SqliteRow& r) {
        if (!c_) c_.emplace(r);
        const QByteArrayView num = r.utf8(c_->num);
        if (!inSlip_ || num != QByteArrayView(slip_)) {
            if (inSlip_) closeSlip(false);
            inSlip_ = true;
            slip_ = num.toByteArray();
            closing_ = Closing{date(r),         slipNumber(r),      r.text(c_->zeisyori),
                               r.text(c_->zei), r.text(c_->denkei), r.text(c_->tax10),
                               r.text(c_->tax8)};
        }
        writeLine(r);
    }

    // Room for the rows of so many lines and slips.
    void reserve(int lines, int slips) {
        const int closing =
            (bulk_ ? 0 : 1) + (layout_.noSlipTotal ? 0 : 1 + (layout_.blankAfterTotal ? 1 : 0));
        const qsizetype needed = qsizetype(lines) + qsizetype(slips) * closing;
        // Room far beyond the need (a long statement before a short one) is
        // given back rather than kept.
        if (rows_.capacity() > 2 * needed + 1024) rows_ = QVector<StatementRow>();
        if (rows_.capacity() >= needed) return;
        rows_.reserve(needed);
        // A long statement's rows fill hundreds of megabytes on their first
        // write: in large pages the system maps them far fewer times.
        platform::preferLargePages(rows_.data(), std::size_t(rows_.capacity()) * sizeof(StatementRow));
    }

    QVector<StatementRow> finish() {
        if (inSlip_) closeSlip(true);
        return std::move(rows_);
    }

private:
    struct Closing {
        QString date, slipNumber, zeisyori, zei, denkei, tax10, tax8;
    };

    QString date(const store::SqliteRow& r) {
        // Further from 1899-12-30 than any date is no date.
        constexpr double kMostDays = 3e6;
        bool ok = true;
        const double value =
            r.isInteger(c_->sdate) ? double(r.integer(c_->sdate)) : r.utf8(c_->sdate).toDouble(&ok);
        if (!ok || !std::isfinite(value) || std::fabs(value) > kMostDays) throw BadDetail();
        const int day = static_cast<int>(std::trunc(value));
        // A period has few days and many lines: each day's text is made once.
        if (day != lastDay_ || lastDayText_.isEmpty()) {
            lastDay_ = day;
            lastDayText_ = platform::dateFromDayNumber(day).toString(QStringLiteral("yyyy/MM/dd"));
        }
        return lastDayText_;
    }
    QString slipNumber(const store::SqliteRow& r) const {
        const QString own = store::UnescapeBackslash(r.text(c_->oldNum));
        return own.isEmpty() ? r.text(c_->num) : own;
    }
    // A price or an amount: empty for 0 unless zeros are shown.
    QString figure(const store::SqliteRow& r, int col, bool zeroShown) {
        if (r.isInteger(col)) {
            // The engine's own text of a whole number, made without it.
            const qint64 whole = r.integer(col);
            return whole == 0 && !zeroShown ? QString() : numbers_.of(whole);
        }
        const QByteArrayView bytes = r.utf8(col);
        // A stored figure that starts with a digit other than 0 is no 0.
        if (bytes.isEmpty() || (bytes.front() >= '1' && bytes.front() <= '9')) return r.text(col);
        const QString text = r.text(col);
        const std::optional<Money> m = slip::moneyFromText(text);
        return !zeroShown && m && *m == 0 ? QString() : text;
    }

    StatementRow& next(RowKind kind) {
        StatementRow row;
        row.kind = kind;
        row.cells[kNumber] = QString::number(rows_.size() + 1);
        rows_.append(std::move(row));
        return rows_.last();
    }

    void writeLine(const store::SqliteRow& r) {
        StatementRow& row = next(RowKind::Line);
        auto& cells = row.cells;
        cells[kDate] = date(r);
        cells[kSlipNumber] = closing_.slipNumber;
        const bool reduced = r.utf8(c_->hikazei) == QByteArrayView("8");
        cells[kItem] =
            (reduced ? reducedItem_ : item_).of(r.utf8(c_->hinmei), [this, reduced](QByteArrayView b) {
                QString item = unescaped(b);
                if (reduced) item += QLatin1Char(' ') + layout_.reducedMark;
                return item;
            });
        cells[kShape] = shape_.of(r.utf8(c_->sunpou), unescaped);
        cells[kQuantity] = figure(r, c_->skazu, false);
        cells[kUnit] = unit_.of(r.utf8(c_->tani), unescaped);
        cells[kPrice] = figure(r, c_->tanka, layout_.zeroPrint);
        cells[kUnitCost] = figure(r, c_->gentan, layout_.zeroPrint);
        cells[kAmount] = figure(r, c_->skin, layout_.zeroPrint);
        cells[kCostTotal] = figure(r, c_->genka, layout_.zeroPrint);
        cells[kRatio] = ratio_.of(r.utf8(c_->ritu), [](QByteArrayView b) {
            return b.isEmpty() ? QString() : QString::fromUtf8(b);
        });
    }

    static QString unescaped(QByteArrayView b) {
        return b.isEmpty() ? QString() : store::UnescapeBackslash(QString::fromUtf8(b));
    }

    // Quantities, prices and amounts repeat from line to line: each text
    // is made once and the rows share it. Bounded: a long statement of
    // ever new amounts keeps no more than so many.
    class NumberTexts {
    public:
        const QString& of(qint64 value) {
            auto it = texts_.find(value);
            if (it == texts_.end()) {
                if (texts_.size() >= kKept) texts_.clear();
                it = texts_.emplace(value, QString::number(value)).first;
            }
            return it->second;
        }

    private:
        static constexpr std::size_t kKept = 4096;
        std::unordered_map<qint64, QString> texts_;
    };

    // The text of a column made once for a run of equal stored values:
    // units, shapes and items repeat from line to line, and the rows then
    // share one text rather than each holding a copy.
    class RepeatedText {
    public:
        template <typename Make> const QString& of(QByteArrayView stored, Make&& make) {
            if (!made_ || stored != QByteArrayView(stored_)) {
                // Kept in the one buffer: no allocation per line.
                stored_.resize(stored.size());
                std::copy(stored.begin(), stored.end(), stored_.begin());
                text_ = make(stored);
                made_ = true;
            }
            return text_;
        }

    private:
        bool made_ = false;
        QByteArray stored_;
        QString text_;
    };

    void closeSlip(bool lastSlip) {
        const Closing& s = closing_;
        if (!bulk_) {
            const QString label = taxLabel(s.zeisyori, s.tax10, s.tax8, s.zei);
            StatementRow& tax = next(RowKind::Tax);
            tax.cells[kDate] = s.date;
            tax.cells[kSlipNumber] = s.slipNumber;
            tax.cells[kMarker] = kTaxRowMarker;
            tax.cells[kItem] = label;
            if (s.zeisyori == QLatin1String("0")) tax.cells[kAmount] = s.zei;
        }
        if (layout_.noSlipTotal) return;
        StatementRow& total = next(RowKind::SlipTotal);
        total.cells[kMarker] = kTotalRowMarker;
        total.cells[kItem] = kTotalRowLabel;
        total.cells[kAmount] = s.denkei;
        if (layout_.blankAfterTotal && !lastSlip) next(RowKind::Blank);
    }

    std::optional<DetailColumns> c_;
    bool bulk_;
    const RowLayout& layout_;
    bool inSlip_ = false;
    QByteArray slip_;
    Closing closing_;
    QVector<StatementRow> rows_;
    int lastDay_ = 0;
    QString lastDayText_;
    RepeatedText item_, reducedItem_, shape_, unit_, ratio_;
    NumberTexts numbers_;
};

const QRegularExpression& yearPrefixPattern() {
    static const QRegularExpression re(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{8}_")));
    return re;
}

} // namespace

RowLayout RowLayout::fromPrintIni(const print::PrintIni& ini) {
    RowLayout l;
    l.zeroPrint = ini.isOne(QStringLiteral("[ゼロ印字]="));
    l.noSlipTotal = ini.isOne(QStringLiteral("[NOT_DENPYOU_KEI]="));
    l.blankAfterTotal = ini.isOne(QStringLiteral("[DENPYOU_KEI_GYO_PLUS]="));
    l.reducedMark = ini.textOr(QStringLiteral("[KEIGEN_MARK]="), l.reducedMark);
    return l;
}

// ---------------------------------------------------------------- tax in bulk

Money bulkTax(Money base, Money rate, int hasuu) {
    const int mode = hasuu == slip::kKirisute  ? slip::kKirisute
                     : hasuu == slip::kKiriage ? slip::kKiriage
                                               : slip::kSisyagonyu;
    return slip::ZEIKIN2(base, rate, mode);
}

void taxInBulk(PeriodSums& sums, int hasuu) {
    sums.tax10 = bulkTax(sums.kazei10, slip::kRate10, hasuu);
    sums.tax8 = bulkTax(sums.kazei8, slip::kRate8, hasuu);
    sums.tax5 = bulkTax(sums.kazei5, slip::kRate5, hasuu);
}

// ---------------------------------------------------------------- the amounts

std::optional<Money> amountFromText(const QString& text) {
    return slip::moneyFromText(text);
}

QString amountText(const std::optional<Money>& amount) {
    return amount ? slip::moneyToText(*amount) : QString();
}

Amounts loadedAmounts(const PeriodSums& sums) {
    Amounts a;
    a[kNet] = sums.zeinuki;
    a[kTax] = add(add(sums.tax10, sums.tax8), sums.tax5);
    a[kBilled] = add(a[kNet], valueOf(a[kTax]));
    return a;
}

void carryOver(Amounts& a) {
    Money diff = 0;
    a[kCarryOver] = __builtin_sub_overflow(valueOf(a[kPrevious]), valueOf(a[kPayment]), &diff)
                        ? std::nullopt
                        : std::optional<Money>(diff);
    billingTotal(a);
}

void billingTotal(Amounts& a) {
    a[kBilled] = add(add(valueOf(a[kCarryOver]), valueOf(a[kNet])), valueOf(a[kTax]));
}

// ---------------------------------------------------------------- detail rows

QString taxLabel(const QString& zeisyori, const QString& tax10, const QString& tax8, const QString& zei) {
    const bool outside = zeisyori == QLatin1String("0");
    const bool inside = zeisyori == QLatin1String("1");
    if (!outside && !inside) return QStringLiteral("非　課　税");
    const Money reduced = figureOrThrow(tax8);
    const Money full = figureOrThrow(tax10);
    if (reduced != 0) {
        const QString ten = slip::formatGrouped(full), eight = slip::formatGrouped(reduced);
        return outside ? QStringLiteral("消費税(10%) ") + ten + QStringLiteral("円　(8%) ") + eight +
                             QStringLiteral("円")
                       : QStringLiteral("消費税(内税10%)　") + ten + QStringLiteral("円　(内税8%)　") +
                             eight + QStringLiteral("円");
    }
    if (outside) return QStringLiteral("消　費　税");
    // The tax as a whole number behind the yen mark, nothing after the mark for 0.
    const Money tax = slip::moneyFromText(zei).value_or(0);
    const QString amount = slip::formatGrouped(tax);
    return QStringLiteral("消　費　税　( 内税　\\") + (amount == QLatin1String("0") ? QString() : amount) +
           QStringLiteral(" )");
}

DetailQuery detailQuery(qint64 kcode, const BillingPeriod& period) {
    // One join in place of a look-up of the slip per column and line, and
    // only the columns the rows show.
    return {
        QStringLiteral(
            "SELECT kvo2.num AS num, kvo2.sdate AS sdate, kvo2.hinmei AS hinmei, kvo2.hikazei AS hikazei, "
            "kvo2.sunpou AS sunpou, kvo2.skazu AS skazu, kvo2.tani AS tani, kvo2.tanka AS tanka, "
            "kvo2.gentan AS gentan, kvo2.skin AS skin, kvo2.genka AS genka, kvo2.ritu AS ritu, "
            "kvo1.zeisyori AS zeisyori, kvo1.zei AS zei, kvo1.zeikomi AS denkei, kvo1.old_num AS old_num, "
            "kvo1.tax10 AS tax10, kvo1.tax8 AS tax8 FROM kvo2 LEFT JOIN kvo1 ON kvo1.num=kvo2.num "
            "WHERE kvo2.skcode=? AND kvo2.sdate>=? AND kvo2.sdate<=? ORDER BY kvo2.sdate, kvo2.num, "
            "kvo2.gyo"),
        {kcode, period.start, period.end}};
}

int lastFilledRow(const QVector<StatementRow>& rows) {
    for (qsizetype r = rows.size(); r >= 1; --r)
        if (rows[r - 1].kind != RowKind::Blank) return static_cast<int>(r);
    return 0;
}

void sortRows(QVector<StatementRow>& rows, int col) {
    controls::GridRows grid{QStringList()};
    for (const StatementRow& r : std::as_const(rows))
        grid << QStringList(r.cells.begin(), r.cells.end());
    controls::sortRows(grid, controls::textSortEmptyKeyFirst(col));
    QVector<StatementRow> filled, blank;
    for (qsizetype i = 1; i < grid.size(); ++i) {
        StatementRow row;
        std::copy(grid[i].begin(), grid[i].end(), row.cells.begin());
        const QString& marker = row.cells[kMarker];
        row.kind = marker == kTaxRowMarker         ? RowKind::Tax
                   : marker == kTotalRowMarker     ? RowKind::SlipTotal
                   : controls::rowIsEmpty(grid[i]) ? RowKind::Blank
                                                   : RowKind::Line;
        (row.kind == RowKind::Blank ? blank : filled).append(std::move(row));
    }
    rows = filled + blank;
}

// ---------------------------------------------------------------- loading

QString yearPrefixOf(const QDate& first) {
    return first.toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('_');
}

QString customerTableOf(const QString& yearPrefix) {
    if (yearPrefix.isEmpty()) return QStringLiteral("kokyaku");
    if (!yearPrefixPattern().match(yearPrefix).hasMatch()) return QString();
    const QDate first = QDate::fromString(yearPrefix.left(8), QStringLiteral("yyyyMMdd"));
    if (!first.isValid()) return QString();
    return yearPrefix + QStringLiteral("kokyaku");
}

BillingPeriod PeriodChoice::periodFor(const QString& simeText) const {
    if (custom) return customPeriod;
    return monthPeriod(fiscalStart, month, closingDayOf(simeText));
}

std::optional<PeriodSums> readPeriodSums(store::QueryHelper& q, qint64 kcode, const BillingPeriod& period) {
    const int found = q.SQL_EXE(
        QStringLiteral("SELECT SUM(zeinuki) AS zeinuki, SUM(zei) AS zei, SUM(zeikomi) AS zeikomi, "
                       "SUM(tax5) AS tax5, SUM(tax8) AS tax8, SUM(tax10) AS tax10, SUM(kazei5) AS kazei5, "
                       "SUM(kazei8) AS kazei8, SUM(kazei10) AS kazei10 FROM kvo1 "
                       "WHERE kcode=? AND date>=? AND date<=?"),
        {kcode, period.start, period.end});
    if (found != 1) return std::nullopt;
    const std::unique_ptr<SqliteTable> t = std::move(q.SQL_TABLE);
    PeriodSums s;
    const std::pair<Money*, const char*> fields[] = {
        {&s.zeinuki, "zeinuki"}, {&s.zei, "zei"},       {&s.zeikomi, "zeikomi"},
        {&s.tax5, "tax5"},       {&s.tax8, "tax8"},     {&s.tax10, "tax10"},
        {&s.kazei5, "kazei5"},   {&s.kazei8, "kazei8"}, {&s.kazei10, "kazei10"}};
    for (const auto& [target, name] : fields) {
        // A sum beyond the money range reads as nothing: no statement of it.
        const std::optional<Money> m = storedFigure(t->fieldAsString(QLatin1String(name)));
        if (!m) return std::nullopt;
        *target = *m;
    }
    return s;
}

std::optional<QVector<StatementRow>> readDetailRows(store::QueryHelper& q, qint64 kcode,
                                                    const BillingPeriod& period, bool bulk,
                                                    const RowLayout& layout, QVector<StatementRow> room) {
    const DetailQuery d = detailQuery(kcode, period);
    RowWriter writer(bulk, layout, std::move(room));
    // The rows' room taken at once: a long period's rows are never moved
    // as they grow. Counted on the indexes alone; the slips by their
    // headers, since counting distinct numbers among the lines would sort.
    int lines = 0, slips = 0;
    const int counted = q.SQL_VISIT(QStringLiteral("SELECT (SELECT COUNT(*) FROM kvo2 WHERE skcode=?1 AND "
                                                   "sdate>=?2 AND sdate<=?3), (SELECT COUNT(*) FROM kvo1 "
                                                   "WHERE kcode=?1 AND date>=?2 AND date<=?3)"),
                                    d.params, [&](const store::SqliteRow& r) {
                                        lines = int(r.integer(0));
                                        slips = int(r.integer(1));
                                    });
    if (counted < 0) return std::nullopt;
    writer.reserve(lines, slips);
    try {
        // The rows are built as the query steps: a long period's lines are
        // never all held twice.
        if (q.SQL_VISIT(d.sql, d.params, [&writer](const store::SqliteRow& r) { writer.add(r); }) < 0)
            return std::nullopt;
        return writer.finish();
    } catch (const BadDetail&) {
    }
    platform::showNotice(QStringLiteral("明細データ読込みエラー(ME007)"), kOkCaption, q.ownerTag());
    return std::nullopt;
}

LoadResult loadStatement(store::QueryHelper& q, const QString& code, const QString& yearPrefix,
                         const PeriodChoice& choice, const RowLayout& layout,
                         const std::function<QVector<StatementRow>()>& takeRows) {
    LoadResult r;
    if (code.isEmpty()) return r;
    if (code == QString::number(store::kSundryCustomer)) {
        // Its slips are many buyers', named on each slip: no one to bill.
        platform::showNotice(kSundryStatementNotice, kOkCaption, q.ownerTag());
        return r;
    }
    // The customer, the sums and the rows come from one state of the
    // database, so the boxes always add up to the rows.
    store::ReadTransaction reading(q.connection());
    Statement& s = r.statement;
    const QString table = customerTableOf(yearPrefix);
    bool read = false;
    if (!lookup::isDigits(code) || table.isEmpty()) {
        platform::showNotice(QStringLiteral("顧客データが取得できませんでした。(KE002)"), kOkCaption,
                             q.ownerTag());
    } else {
        read = store::GET_KOKYAKU_READ_Rec(q.connection(), code, s.customer, q.ownerTag(), table);
    }
    if (!read) {
        platform::showNotice(QStringLiteral("顧客が見つかりませんでした。"), kOkCaption, q.ownerTag());
        r.status = LoadStatus::NoCustomer;
        return r;
    }
    s.hasCustomer = true;
    s.period = choice.periodFor(QString::number(s.customer.sime));
    const qint64 kcode = s.customer.kcode;
    QVector<StatementRow> room = takeRows ? takeRows() : QVector<StatementRow>();
    std::optional<PeriodSums> sums = readPeriodSums(q, kcode, s.period);
    std::optional<QVector<StatementRow>> rows;
    if (sums) rows = readDetailRows(q, kcode, s.period, s.customer.ikatu, layout, std::move(room));
    if (!sums || !rows) {
        const BillingPeriod period = s.period;
        r.status = LoadStatus::Failed;
        r.statement = Statement{};
        r.statement.period = period;
        return r;
    }
    if (s.customer.ikatu) taxInBulk(*sums, s.customer.hasuu);
    s.sums = *sums;
    s.amounts = loadedAmounts(s.sums);
    s.rows = std::move(*rows);
    r.status = LoadStatus::Loaded;
    return r;
}

} // namespace statements
