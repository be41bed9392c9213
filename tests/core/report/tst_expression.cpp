/*
 * Compiles small report expressions against a fixed list of field names, feeds them records and
 * compares the results. Compiling turns names into field indexes through a lookup callback,
 * accumulate takes in one record at a time, and evaluate reads the running totals or the record
 * handed to it. Totals live inside the compiled expression, so tests that compare several
 * aggregates compile one expression for each and feed all of them the same records. Further tests
 * cover empty values, reset, variables and the messages of failed compiles.
 */
#include "decimal.h"
#include "enginetest.h"
#include "expression.h"
#include "numbermask.h"
#include <tabulon/tabulonerror.h>

#include <limits>

using namespace Tabulon;

namespace {

// The position in this list is the index an expression stores, so record() must supply its values
// in the same order. The names hold blanks, parentheses and an unbalanced parenthesis to strain
// the parser.
const QStringList kFields = {u"Species No"_qs, u"Length (cm)"_qs, u"Length_In"_qs, u"Category"_qs, u"a(b"_qs};

// Gives -1 for a name not in the list, which the error rows rely on to get their unknown field
// messages. The match is exact, including case.
int lookup(const QString &name)
{
    return int(kFields.indexOf(name));
}

// The fifth value, for the field a(b, is always empty, which is why counting that field gives 0.
Expression::Record record(QVariant speciesNo, QVariant cm, QVariant in = {}, QVariant category = {})
{
    return {speciesNo, cm, in, category, QVariant()};
}

} // namespace

class tst_Expression : public QObject
{
    Q_OBJECT
private slots:
    void aggregates_data();
    void aggregates();
    void integerTotalsAreExact_data();
    void integerTotalsAreExact();
    void nullRule();
    void resetStartsOver();
    void variablesAndArithmetic();
    void errors_data();
    void errors();
};

void tst_Expression::aggregates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");
    // Records: Length (cm) 10, 20, 45; Species No 1, 2, 3.
    QTest::newRow("sum of a field with blanks and parentheses") << u"sum(Length (cm))"_qs << 75.0;
    QTest::newRow("average") << u"average(Length (cm))"_qs << 25.0;
    QTest::newRow("function names in any case") << u"SUM(Length (cm))"_qs << 75.0;
    QTest::newRow("blanks around the field") << u"sum( Length (cm) )"_qs << 75.0;
    QTest::newRow("bracketed field") << u"sum([Length (cm)])"_qs << 75.0;
    // The parenthesis inside the known name a(b opens no nested level, so the single closing one
    // ends the call.
    QTest::newRow("name with a parenthesis of its own") << u"count(a(b)"_qs << 0.0;
    // The inner expression is worked out for each record before adding: 20 + 40 + 90 = 150.
    QTest::newRow("aggregate of an expression") << u"sum([Length (cm)] * 2)"_qs << 150.0;
    QTest::newRow("count of records") << u"count()"_qs << 3.0;
    QTest::newRow("min") << u"min(Species No)"_qs << 1.0;
    QTest::newRow("max") << u"max(Species No)"_qs << 3.0;
    QTest::newRow("arithmetic on aggregates") << u"sum(Length (cm)) / count()"_qs << 25.0;
}

void tst_Expression::aggregates()
{
    QFETCH(QString, text);
    QFETCH(double, expected);
    auto e = Expression::compile(text, lookup);
    e->accumulate(record(1.0, 10.0));
    e->accumulate(record(2.0, 20.0));
    e->accumulate(record(3.0, 45.0));
    // Evaluating with the last record must not add it again; if it did, the sum would be 120
    // instead of 75.
    QCOMPARE(e->evaluate(record(3.0, 45.0)).toDouble(), expected);
}

void tst_Expression::integerTotalsAreExact_data()
{
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<QString>("sum");
    QTest::addColumn<QString>("average"); // with three decimals, as the composer's mask prints it
    const qlonglong p53 = qlonglong(1) << 53;
    const qlonglong max = std::numeric_limits<qlonglong>::max();
    // In doubles 2^53 + 1 falls back to 2^53, so the total would end at 0. The exact total is 2,
    // and 2 / 4 gives 0.500.
    QTest::newRow("2^53, 1, 1, -2^53") << QVariantList{p53, 1, 1, -p53} << u"2"_qs << u"0.500"_qs;
    // The running total leaves the 64-bit range after the second value and comes back with the
    // third, so the intermediate sum needs more than 64 bits.
    QTest::newRow("2^63-1, 2, -(2^63-1)") << QVariantList{max, 2, -max} << u"2"_qs << u"0.667"_qs;
    // 2 * (2^63 - 1) + 3 = 2^64 + 1, which no 64-bit integer holds; a third of it ends in .666...,
    // rounded to .667.
    QTest::newRow("beyond 64 bits") << QVariantList{max, max, 3} << u"18446744073709551617"_qs
                                    << u"6148914691236517205.667"_qs;
    QTest::newRow("below -2^63") << QVariantList{-max, -max, -3} << u"-18446744073709551617"_qs
                                 << u"-6148914691236517205.667"_qs;
    QTest::newRow("2^53 + 1 is kept") << QVariantList{p53, 1} << u"9007199254740993"_qs << u"4503599627370496.500"_qs;
    QTest::newRow("32-bit values") << QVariantList{int(2147483647), int(2147483647)} << u"4294967294"_qs
                                   << u"2147483647.000"_qs;
    // One 1 among sixteen values averages 0.0625, an exact tie at three decimals, so it shows the
    // rounding direction.
    QTest::newRow("half rounds away from zero")
        << QVariantList{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0} << u"1"_qs << u"0.063"_qs;
    QTest::newRow("negative half") << QVariantList{-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0} << u"-1"_qs
                                   << u"-0.063"_qs;
    // Both untyped and typed empty integers are skipped. The average divides by 2, not by 5.
    QTest::newRow("empty values left out") << QVariantList{p53, QVariant(), QVariant(QMetaType(QMetaType::LongLong)),
                                                           QVariant(QMetaType(QMetaType::Int)), 1}
                                           << u"9007199254740993"_qs << u"4503599627370496.500"_qs;
}

void tst_Expression::integerTotalsAreExact()
{
    QFETCH(QVariantList, values);
    QFETCH(QString, sum);
    QFETCH(QString, average);
    auto s = Expression::compile(u"sum(Species No)"_qs, lookup);
    auto a = Expression::compile(u"average(Species No)"_qs, lookup);
    for (const QVariant &v : values) {
        s->accumulate(record(v, 1.0));
        a->accumulate(record(v, 1.0));
    }
    const NumberMask plain(u"#0"_qs), threeDecimals(u"#0.000"_qs);
    QCOMPARE(threeDecimals.format(Decimal::fromValue(a->evaluate({})), QLocale::c()), average);
    QCOMPARE(plain.format(Decimal::fromValue(s->evaluate({})), QLocale::c()), sum);
    // Within 64 bits the sum is a plain integer.
    const Decimal exact = Decimal::fromText(sum);
    // Any integer of up to 18 digits fits in 64 bits, while one of 19 may not, so the type is
    // checked only below 19 digits.
    if (exact.integerDigits().size() < 19)
        QCOMPARE(s->evaluate({}).typeId(), int(QMetaType::LongLong));

    // Floating-point values add up in doubles, as before.
    auto f = Expression::compile(u"sum(Length (cm))"_qs, lookup);
    f->accumulate(record(1, 0.1));
    f->accumulate(record(1, 0.2));
    // The type check shows that fractional input switches the total from integer to double.
    QCOMPARE(f->evaluate({}).typeId(), int(QMetaType::Double));
    QCOMPARE(f->evaluate({}).toDouble(), 0.1 + 0.2);
}

void tst_Expression::nullRule()
{
    // An empty value is left out: it adds nothing and is not counted.
    auto sum = Expression::compile(u"sum(Length (cm))"_qs, lookup);
    auto avg = Expression::compile(u"average(Length (cm))"_qs, lookup);
    auto cnt = Expression::compile(u"count(Length (cm))"_qs, lookup);
    auto low = Expression::compile(u"min(Length (cm))"_qs, lookup);
    auto high = Expression::compile(u"max(Length (cm))"_qs, lookup);
    // Before any record: a sum of 0, no average.
    QCOMPARE(sum->evaluate({}).toDouble(), 0.0);
    QVERIFY(avg->evaluate({}).isNull());
    // Of the eight records only 10 and 30 count. Counting the text as zero would pull the minimum
    // to 0, an infinity would take over the minimum or maximum, and a NaN would spoil the sum.
    for (auto *e : {sum.get(), avg.get(), cnt.get(), low.get(), high.get()}) {
        e->accumulate(record(1.0, 10.0));
        e->accumulate(record(2.0, QVariant()));
        e->accumulate(record(3.0, u"not a number"_qs));
        // A driver's empty value of a floating-point column keeps the column's type.
        e->accumulate(record(5.0, QVariant(QMetaType::fromType<double>())));
        e->accumulate(record(6.0, std::numeric_limits<double>::infinity()));
        e->accumulate(record(7.0, -std::numeric_limits<double>::infinity()));
        e->accumulate(record(8.0, std::numeric_limits<double>::quiet_NaN()));
        e->accumulate(record(4.0, 30.0));
    }
    QCOMPARE(sum->evaluate({}).toDouble(), 40.0);
    QCOMPARE(avg->evaluate({}).toDouble(), 20.0);
    QCOMPARE(cnt->evaluate({}).toDouble(), 2.0);
    QCOMPARE(low->evaluate({}).toDouble(), 10.0);
    QCOMPARE(high->evaluate({}).toDouble(), 30.0);
    // Arithmetic with an empty value is empty, so is a division by zero.
    auto plus = Expression::compile(u"[Length (cm)] + 1"_qs, lookup);
    // No aggregate is involved here, so the value comes straight from the record passed to
    // evaluate, without accumulate.
    QVERIFY(plus->evaluate(record(1.0, QVariant())).isNull());
    QVERIFY(Expression::compile(u"1 / 0"_qs, lookup)->evaluate({}).isNull());
    // An empty expression is empty.
    auto empty = Expression::compile(u"  "_qs, lookup);
    QVERIFY(empty->isEmpty());
    QVERIFY(empty->evaluate({}).isNull());
}

void tst_Expression::resetStartsOver()
{
    auto e = Expression::compile(u"sum(Length (cm))"_qs, lookup);
    e->accumulate(record(1.0, 10.0));
    e->reset();
    e->accumulate(record(2.0, 5.0));
    QCOMPARE(e->evaluate({}).toDouble(), 5.0);
}

void tst_Expression::variablesAndArithmetic()
{
    // The third argument lists variable names, matched without regard to case. Evaluate asks the
    // callback for a variable by its position in that list, so 0 means PAGENUMBER and the result
    // is 3 * 10 + -2 = 28.
    auto e = Expression::compile(u"pagenumber * 10 + -2"_qs, lookup, {u"PAGENUMBER"_qs, u"REPORTTITLE"_qs});
    QCOMPARE(e->evaluate({}, [](int i) { return i == 0 ? QVariant(3.0) : QVariant(); }).toDouble(), 28.0);
    // With text operands the plus sign joins instead of adding.
    auto t = Expression::compile(u"'Fish: ' + Category"_qs, lookup);
    QCOMPARE(t->evaluate(record(1.0, 1.0, 1.0, u"Reef"_qs)).toString(), u"Fish: Reef"_qs);
    QCOMPARE(Expression::compile(u"(1 + 2) * 3"_qs, lookup)->evaluate({}).toDouble(), 9.0);
    QCOMPARE(Expression::compile(u"Length_In"_qs, lookup)->fieldIndexes(), std::vector<int>{2});
}

// Each message is only a fragment that the full error text must contain.
void tst_Expression::errors_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    // Length is merely the start of a known field name, and a partial match is not accepted.
    QTest::newRow("unknown field in an aggregate") << u"sum(Length)"_qs << u"unknown field 'Length'"_qs;
    QTest::newRow("unknown bare name") << u"Weight + 1"_qs << u"unknown field 'Weight'"_qs;
    QTest::newRow("unknown function") << u"median(Length (cm))"_qs << u"unknown function 'median'"_qs;
    // The only closing parenthesis belongs to the field name Length (cm), so none is left for the
    // call.
    QTest::newRow("unclosed call") << u"sum(Length (cm)"_qs << u"')' missing"_qs;
    QTest::newRow("dangling operator") << u"1 +"_qs << u"value missing"_qs;
    QTest::newRow("trailing text") << u"sum(Length (cm)) x"_qs << u"unexpected"_qs;
    // Unlike count(), which counts records when given no field, sum has nothing to add.
    QTest::newRow("sum without a field") << u"sum()"_qs << u"needs a field"_qs;
}

void tst_Expression::errors()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    try {
        Expression::compile(text, lookup);
        // Reached only when compile did not throw, so accepting a bad expression fails the row.
        QFAIL("compiled");
    } catch (const Error &e) {
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        // The error must also quote the whole expression, so that a user can tell which one is
        // wrong.
        QVERIFY2(e.message().contains(text), qPrintable(e.message()));
    }
}

TABULON_ENGINE_TEST_MAIN(tst_Expression)
#include "tst_expression.moc"
