/*
 * Turns stored slip lines into rows of text for the tally grids and keeps their sums as money.
 * buildSalesList runs the statement of salesLinesQuery inside one read transaction; each visited
 * line becomes a row and feeds the running sums. Contained tax comes off those sums once the visit
 * is over, and then the person rows and the grand total are filled in. mergeItems works on such a
 * finished list, reading the amounts back from its cells, and folds the lines by item. The sort
 * functions only describe an order; controls::sortRows carries it out.
 */
#include "tallies/sales_tally.h"

#include "lookup/slip_open.h"
#include "platform/day_number.h"
#include "platform/picture_format.h"
#include "platform/text_codec.h"
#include "slip/slip_compute.h"
#include "store/read_transaction.h"

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>

namespace tallies {
namespace {

// Thrown while a line is being turned into a row; it passes out through the query visit and is
// caught in buildSalesList, which ends with RowFailed.
struct RowFailure : std::runtime_error {
    RowFailure() : std::runtime_error("tally row") {}
};

QString taxTreatment(const QString& zeisyori) {
    // The slip's code is compared as text, so an empty one, as from a line without a kvo1 header,
    // falls through to 非税.
    if (zeisyori == QLatin1String("0")) return QStringLiteral("外税");
    if (zeisyori == QLatin1String("1")) return QStringLiteral("内税");
    return QStringLiteral("非税");
}

QStringList emptyRow() {
    QStringList row;
    row.reserve(kTallyColumns);
    for (int c = 0; c < kTallyColumns; ++c)
        row << QString();
    return row;
}

// The selected columns, in this order.
enum Field {
    // Positions in the SELECT of salesLinesQuery. The visitor reads by these numbers, so a column
    // added or moved there must be added or moved here too.
    fSdate,
    fNum,
    fOldNum,
    fHinmei,
    fSunpou,
    fSkazu,
    fTani,
    fTanka,
    fGentan,
    fSkin,
    fGenka,
    fRitu,
    fSkcode,
    fName1,
    fZeisyori,
    fTanto,
    fZei,
    fZeiritu,
    fHikazei,
    fFieldCount
};

// "yyyy/MM/dd" of a day number, made once per day of the list.
class DateTexts {
public:
    // The range check comes before the narrowing to int, which could otherwise turn a huge stored
    // number into a plausible day. The returned reference points into the hash and may dangle
    // after the next insertion, so copy the text at once.
    const QString& of(qint64 day) {
        // Beyond the years 1 to 9999 a day is no date.
        if (day < -693593 || day > 2958465) throw RowFailure();
        auto it = texts_.find(day);
        if (it == texts_.end())
            it = texts_.insert(day,
                               platform::dateFromDayNumber(int(day)).toString(QStringLiteral("yyyy/MM/dd")));
        return *it;
    }

private:
    QHash<qint64, QString> texts_;
};

} // namespace

slip::Money added(slip::Money a, slip::Money b) {
    slip::Money sum = 0;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    // Two addends overflow only when they have the same sign, so the sign of b alone tells which
    // end was passed: the largest amount plus 1 stays the largest.
    return b > 0 ? std::numeric_limits<slip::Money>::max() : std::numeric_limits<slip::Money>::min();
}

slip::Money subtracted(slip::Money a, slip::Money b) {
    slip::Money d = 0;
    if (!__builtin_sub_overflow(a, b, &d)) return d;
    // A difference overflows only when the signs differ. Taking away a negative b therefore ran
    // past the top, and a positive b past the bottom.
    return b < 0 ? std::numeric_limits<slip::Money>::max() : std::numeric_limits<slip::Money>::min();
}

slip::Money cellMoney(const QString& text) {
    return slip::moneyFromText(text).value_or(0);
}

QStringList tallyCaptions(const TallyCaptionSource& s) {
    QStringList c = emptyRow();
    // Columns 5 to 10 have the same numbers in the main slip grid as here. A column absent from
    // its captions gives an empty text.
    const auto main = [&s](int col) { return s.slipCaptions.value(col); };
    const auto either = [](const QString& own, const QString& fallback) {
        return own.isEmpty() ? fallback : own;
    };
    c[kNumberCol] = QStringLiteral("№");
    c[kDateCol] = QStringLiteral("日付");
    c[kSlipCol] = QStringLiteral("請求№");
    c[kItemCol] = either(s.item, QStringLiteral("品名"));
    c[kShapeCol] = either(s.shape, QStringLiteral("形状・寸法"));
    c[kQtyCol] = either(s.qty, main(5));
    c[kUnitCol] = either(s.unit, main(6));
    c[kPriceCol] = either(s.price, main(7));
    c[kUnitCostCol] = main(8);
    c[kAmountCol] = either(s.amount, main(9));
    c[kCostCol] = main(10);
    c[kMarginCol] = QStringLiteral("粗利");
    c[kRateCol] = rateCaption(s.profitRatio);
    c[kCodeCol] = QStringLiteral("コード");
    c[kCustomerCol] = QStringLiteral("顧　　客　　名");
    c[kTaxCol] = QStringLiteral("課税");
    c[kPersonCol] = QStringLiteral("担当者");
    return c;
}

QVector<int> tallyDefaultWidths(bool shapeShown) {
    // -1 hides a column. Without the shape column the item column takes over its width, 305 + 155
    // = 460, so the grid stays as wide as before.
    return {40,
            70,
            50,
            shapeShown ? 305 : 460,
            shapeShown ? 155 : -1,
            60,
            40,
            70,
            70,
            70,
            70,
            70,
            60,
            50,
            250,
            50,
            120,
            -1,
            -1};
}

TallyQuery salesLinesQuery(const TallyPeriod& period, std::optional<qint64> customer, bool byPerson) {
    TallyQuery q;
    // The LEFT JOIN keeps lines that have no kvo1 header; their header fields come back empty. The
    // values are bound by position: first day, last day, then the customer if there is one, so a
    // new condition must add its value in the same order.
    q.sql = QStringLiteral(
        "SELECT kvo2.sdate, kvo2.num, kvo1.old_num, kvo2.hinmei, kvo2.sunpou, kvo2.skazu, kvo2.tani, "
        "kvo2.tanka, kvo2.gentan, kvo2.skin, kvo2.genka, kvo2.ritu, kvo2.skcode, kvo1.name1, kvo1.zeisyori, "
        "kvo1.tanto, kvo1.zei, kvo1.zeiritu, kvo2.hikazei FROM kvo2 LEFT JOIN kvo1 ON kvo1.num=kvo2.num "
        "WHERE kvo2.sdate>=? AND "
        "kvo2.sdate<=?");
    q.params << period.first << period.last;
    if (customer) {
        q.sql += QStringLiteral(" AND kvo2.skcode=?");
        q.params << *customer;
    }
    q.sql += byPerson ? QStringLiteral(" ORDER BY kvo1.tanto, kvo2.sdate, kvo2.num, kvo2.gyo")
                      : QStringLiteral(" ORDER BY kvo2.sdate, kvo2.num, kvo2.gyo");
    return q;
}

TallyList buildSalesList(store::QueryHelper& query, const SalesListRequest& request) {
    TallyList list;
    list.rows << request.captions << emptyRow();
    list.rows[1][kItemCol] = kGrandTotalLabel;
    // Written over whatever the given captions hold, so that the caption agrees with the rate
    // computed below. The captions must reach at least this column, since it is assigned by index.
    list.rows[0][kRateCol] = rateCaption(request.profitRatio);

    // A customer code that is no number has no lines: nothing is asked.
    if (request.customer && !request.byPerson && !lookup::isDigits(*request.customer)) return list;
    // The per-person tally always takes every customer.
    std::optional<qint64> customer;
    if (request.customer && !request.byPerson) customer = request.customer->toLongLong();
    const TallyQuery q = salesLinesQuery(request.period, customer, request.byPerson);
    // The grand total and the lines from one state of the database.
    store::ReadTransaction reading(query.connection());

    // The amounts and costs of 内税 lines hold their tax, the totals are
    // shown without it: of each such slip listed its own tax comes off the
    // sales once, and the tax its costs contain off the costs, taken as the
    // slip takes it.
    slip::Money sales = 0, cost = 0, includedTax = 0;
    struct TaxIncludedSlip {
        int person = -1;
        slip::CostBases costs;
    };
    // Keyed by slip number. An entry marks that the slip's sales tax has been counted and gathers
    // the costs of its lines by tax bucket.
    QHash<qint64, TaxIncludedSlip> taxIncludedSlips;
    // Persons in the order of their first line, with their sums.
    struct Person {
        QString name;
        slip::Money sales = 0, cost = 0, includedTax = 0;
    };
    QVector<Person> persons;
    QHash<QString, int> personIndex;
    int lastPerson = -1;
    TallyRows lines;
    DateTexts dates;
    // Gives an index rather than a reference, because persons may move its elements when it grows.
    // The hash finds a name that returns after another one, so a person never gets two sum rows.
    const auto personOf = [&](const QString& name) {
        // The lines come by person: the person of the line before is the likely one.
        if (lastPerson < 0 || persons.at(lastPerson).name != name) {
            auto it = personIndex.find(name);
            if (it == personIndex.end()) {
                it = personIndex.insert(name, int(persons.size()));
                persons.append({name});
            }
            lastPerson = *it;
        }
        return lastPerson;
    };
    const auto addLine = [&](const store::SqliteRow& r) {
        const QString item = store::UnescapeBackslash(r.text(fHinmei));
        const QString shape = store::UnescapeBackslash(r.text(fSunpou));
        const QString qty = r.text(fSkazu);
        // Leaves before anything is counted, so a blank line takes no number and does not register
        // its slip for the tax deduction.
        if (item.isEmpty() && shape.isEmpty() && qty.isEmpty()) return;
        const QString skin = r.text(fSkin), genka = r.text(fGenka);
        const slip::Money amount = cellMoney(skin);
        const slip::Money lineCost = cellMoney(genka);
        const QString oldNum = store::UnescapeBackslash(r.text(fOldNum));
        QStringList row(kTallyColumns);
        row[kNumberCol] = QString::number(lines.size() + 1);
        row[kDateCol] = dates.of(r.integer(fSdate));
        row[kSlipCol] = oldNum.isEmpty() ? r.text(fNum) : oldNum;
        row[kItemCol] = item;
        row[kShapeCol] = shape;
        row[kQtyCol] = qty;
        row[kUnitCol] = store::UnescapeBackslash(r.text(fTani));
        row[kPriceCol] = r.text(fTanka);
        row[kUnitCostCol] = r.text(fGentan);
        row[kAmountCol] = skin;
        row[kCostCol] = genka;
        // Computed from the stored amounts, so the margin of a 内税 line still includes tax, unlike
        // the margins in the sum rows.
        row[kMarginCol] = slip::moneyToText(subtracted(amount, lineCost));
        row[kRateCol] = r.text(fRitu);
        row[kCodeCol] = r.text(fSkcode);
        row[kCustomerCol] = store::UnescapeBackslash(r.text(fName1));
        row[kTaxCol] = taxTreatment(r.text(fZeisyori));
        row[kPersonCol] = store::UnescapeBackslash(r.text(fTanto));
        sales = added(sales, amount);
        cost = added(cost, lineCost);
        const int person = request.byPerson ? personOf(row[kPersonCol]) : -1;
        slip::Money slipTax = 0;
        if (r.text(fZeisyori) == QLatin1String("1")) {
            // The stored tax belongs to the whole slip but is repeated on every joined line, so it
            // is taken at the slip's first listed line only. Lines of 1100 and 2200 with a slip
            // tax of 300 give sales of 3300 and an included tax of 300, shown as 3000; taking it
            // on each line would give 2700.
            auto it = taxIncludedSlips.find(r.integer(fNum));
            if (it == taxIncludedSlips.end()) {
                it = taxIncludedSlips.insert(r.integer(fNum), {person, {}});
                slipTax = cellMoney(r.text(fZei));
                includedTax = added(includedTax, slipTax);
            }
            const int bucket = slip::taxBucket(slip::rateIndexOfCode(r.text(fZeiritu)), r.text(fHikazei));
            // Runs for every line of the slip, the first included. The sums already changed by a
            // line that fails here do not matter, as no total is written after a RowFailure.
            if (!it->costs.add(bucket, lineCost)) throw RowFailure();
        }
        if (person >= 0) {
            Person& p = persons[person];
            p.sales = added(p.sales, amount);
            p.cost = added(p.cost, lineCost);
            p.includedTax = added(p.includedTax, slipTax);
        }
        lines.append(std::move(row));
    };
    int found = 0;
    try {
        found = query.SQL_VISIT(q.sql, q.params, addLine);
    } catch (const std::exception&) {
        list.outcome = TallyList::Outcome::RowFailed;
        // Keeps the rows finished before the failure. No person rows are added, so fixedRows stays
        // 2 and the lines start right below the empty total.
        list.rows += lines;
        return list;
    }
    if (found < 0) list.outcome = TallyList::Outcome::QueryFailed;
    // Without a line the grand total stays empty.
    if (found != 1) return list;

    for (const TaxIncludedSlip& s : std::as_const(taxIncludedSlips)) {
        // Bases that fit the money form always give their tax; else none comes off.
        const slip::Money costTax = s.costs.containedTax().value_or(0);
        // Taken slip by slip, since the rate belongs to the slip. It must come before the person
        // rows are made, because they show p.cost as it stands after this loop.
        cost = subtracted(cost, costTax);
        if (s.person >= 0) persons[s.person].cost = subtracted(persons[s.person].cost, costTax);
    }
    const auto rate = [&](slip::Money sums, slip::Money costs) {
        // The rate its column's caption names.
        return slip::tallyRate(request.profitRatio ? subtracted(sums, costs) : costs, sums);
    };
    for (const Person& p : persons) {
        QStringList row = emptyRow();
        const slip::Money personSales = subtracted(p.sales, p.includedTax);
        row[kItemCol] = p.name;
        row[kAmountCol] = slip::moneyToText(personSales);
        row[kCostCol] = slip::moneyToText(p.cost);
        row[kMarginCol] = slip::moneyToText(subtracted(personSales, p.cost));
        row[kRateCol] = rate(personSales, p.cost);
        list.rows << row;
    }
    // Three persons give 5: captions, grand total and three sum rows. Without the per-person tally
    // persons is empty and this stays 2.
    list.fixedRows = 2 + int(persons.size());
    list.rows += lines;

    // The reference is taken after the last append to list.rows, which could have moved the rows.
    QStringList& total = list.rows[1];
    sales = subtracted(sales, includedTax);
    total[kAmountCol] = slip::moneyToText(sales);
    total[kCostCol] = slip::moneyToText(cost);
    total[kMarginCol] = slip::moneyToText(subtracted(sales, cost));
    total[kRateCol] = rate(sales, cost);
    return list;
}

// The full-width spaces go first and only once, so one that stands behind an ordinary blank is not
// reached by these loops. A text of nothing but full-width spaces becomes empty.
QString Trim2(const QString& text) {
    if (text.isEmpty()) return text;
    const QChar ideo(0x3000);
    qsizetype from = 0;
    while (from < text.size() && text.at(from) == ideo)
        ++from;
    if (from == text.size()) return QString();
    qsizetype to = text.size();
    while (to > from && text.at(to - 1) == ideo)
        --to;
    return platform::trimBlanks(text.mid(from, to - from));
}

namespace {

// Equality and qHash must cover the same three fields. The tax text is part of the key, so the
// same item sold as 外税 and as 内税 gives two rows.
struct ItemKey {
    QString item, shape, tax;
    bool operator==(const ItemKey&) const = default;
};

size_t qHash(const ItemKey& k, size_t seed = 0) {
    return qHashMulti(seed, k.item, k.shape, k.tax);
}

} // namespace

// Starts at fixedRows, so the person rows are not summed along with the lines they already
// contain. Unit, price and the other cells not summed come from the line that opened the row.
TallyList mergeItems(const TallyList& list) {
    TallyList items;
    items.rows << list.rows.value(0, emptyRow()) << list.rows.value(1, emptyRow());
    struct Sums {
        slip::Money qty = 0, amount = 0, cost = 0;
    };
    QVector<Sums> sums;
    QHash<ItemKey, int> found;
    for (int r = list.fixedRows; r < list.rows.size(); ++r) {
        const QStringList& row = list.rows.at(r);
        if (controls::rowIsEmpty(row)) continue;
        ItemKey key{Trim2(row.value(kItemCol)), Trim2(row.value(kShapeCol)), row.value(kTaxCol)};
        auto it = found.find(key);
        if (it == found.end()) {
            const QString qty = row.value(kQtyCol);
            // Such a line is left out altogether while its item has no row yet. A line with
            // quantity 0 and amount 500 followed by one with quantity 2 and amount 1000 gives
            // 1000; in the opposite order both count and give 1500.
            if (qty.isEmpty() || qty == QLatin1String("0")) continue;
            QStringList opened = row;
            while (opened.size() < kTallyColumns)
                opened << QString();
            opened[kItemCol] = key.item;
            opened[kShapeCol] = key.shape;
            it = found.insert(key, int(items.rows.size()));
            items.rows << opened;
            sums.append(Sums{});
        }
        // The found index counts the caption and total rows, sums does not: the item in row 2 has
        // its sums at 0.
        Sums& s = sums[*it - 2];
        s.qty = added(s.qty, cellMoney(row.value(kQtyCol)));
        s.amount = added(s.amount, cellMoney(row.value(kAmountCol)));
        s.cost = added(s.cost, cellMoney(row.value(kCostCol)));
    }
    for (int i = 0; i < sums.size(); ++i) {
        QStringList& row = items.rows[i + 2];
        row[kQtyCol] = slip::moneyToText(sums[i].qty);
        row[kAmountCol] = slip::moneyToText(sums[i].amount);
        row[kCostCol] = slip::moneyToText(sums[i].cost);
    }
    // Must follow the loop above, which matches sums to rows by position; sorting earlier would
    // put sums on the wrong items.
    controls::sortRows(items.rows, Sort(kItemCol));
    return items;
}

// With the default firstRow the captions and the grand total stay in place. A list with person
// rows needs its fixedRows here, or those rows are sorted in among the lines.
controls::RowSort Sort(int col, int firstRow) {
    controls::RowSort s;
    s.firstRow = firstRow;
    s.takes = [](const QStringList& row) { return !controls::rowIsEmpty(row); };
    s.key = [col](const QStringList& row) { return row.value(col); };
    s.renumber = true;
    return s;
}

controls::RowSort paddedSort(int col, int width, int firstRow) {
    controls::RowSort s = Sort(col, firstRow);
    auto codec = std::make_shared<platform::Cp932Codec>();
    s.key = [col, width, codec](const QStringList& row) {
        const QString text = row.value(col);
        // Width counts CP932 bytes, where a kanji takes two: at width 7 "12" becomes "1200000" and
        // "品名" becomes "品名000", each followed by the person. A text already as wide or wider gets
        // no zeros.
        const int zeros = width - int(codec->encode(text).size());
        return text + QString(std::max(0, zeros), QLatin1Char('0')) + row.value(kPersonCol);
    };
    return s;
}

controls::RowSort itemOrder() {
    // The padding of 200 keeps the person behind the item text, so the person decides only between
    // rows whose padded items are equal.
    return Sort30(kItemCol);
}

controls::RowSort customerCodeOrder() {
    controls::RowSort s = Sort(kCodeCol);
    // Compared as numbers, so code 9 comes before 10; as text it would come after.
    s.compare = controls::RowSort::Compare::Integer;
    return s;
}

controls::RowSort dateOrder() {
    controls::RowSort s = Sort(kDateCol);
    s.key = [](const QStringList& row) {
        // The date text has a fixed width with the year first, so text order is day order. Zeros
        // on the left do the same for slip numbers: "99" and "100" become "...099" and "...100",
        // which sort as numbers do.
        return row.value(kDateCol) + QLatin1Char('\x1f') +
               row.value(kSlipCol).rightJustified(20, QLatin1Char('0'));
    };
    s.compare = controls::RowSort::Compare::Text;
    return s;
}

} // namespace tallies
