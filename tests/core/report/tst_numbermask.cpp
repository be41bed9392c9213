/*
 * Checks how number masks turn values into text, through two routes: format taking a double and
 * format taking a Decimal read from text. The mask settles digits, grouping, and literal text,
 * while the locale supplies the actual separators. Data functions provide mask, value and expected
 * text for most tests, and the last test also compares the two routes wherever a double can hold
 * the value.
 */
#include "enginetest.h"
#include "numbermask.h"

using namespace Tabulon;

class tst_NumberMask : public QObject
{
    Q_OBJECT
private slots:
    void format_data();
    void format();
    void composedMasks_data();
    void composedMasks();
    void localeDecides();
    void exactDecimals_data();
    void exactDecimals();
};

void tst_NumberMask::format_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("grouping, 3 decimals") << u",#0.000"_qs << 1234.56 << u"1,234.560"_qs;
    QTest::newRow("integer mask rounds") << u"#0"_qs << 1234.56 << u"1235"_qs;
    // 0.25 is exact in binary, so this is a true tie; rounding half to even would give 0.2.
    QTest::newRow("rounds half away from zero") << u"#0.0"_qs << 0.25 << u"0.3"_qs;
    QTest::newRow("millions grouped") << u",#0"_qs << 1234567.0 << u"1,234,567"_qs;
    QTest::newRow("negative") << u",#0.00"_qs << -1234.5 << u"-1,234.50"_qs;
    // The sign depends on the rounded digits, not on the value, so -0.04 does not print as -0.0.
    QTest::newRow("negative rounding to zero has no sign") << u"#0.0"_qs << -0.04 << u"0.0"_qs;
    QTest::newRow("zero") << u",#0.000"_qs << 0.0 << u"0.000"_qs;
    QTest::newRow("optional decimals dropped") << u"#0.##"_qs << 2.5 << u"2.5"_qs;
    // With # in front of the point a zero integer part prints nothing, whereas 0 would print a
    // digit.
    QTest::newRow("optional integer digit") << u"#.00"_qs << 0.5 << u".50"_qs;
    QTest::newRow("leading zeros") << u"000"_qs << 7.0 << u"007"_qs;
    QTest::newRow("prefix and suffix") << u"$,#0.00' kg'"_qs << 1500.0 << u"$1,500.00 kg"_qs;
    QTest::newRow("only first section") << u"#0.0;(#0.0)"_qs << 3.0 << u"3.0"_qs;
    // The fraction .125 is an exact binary tie as well, so it must go up to .13.
    QTest::newRow("large value") << u",#0.00"_qs << 9876543210.125 << u"9,876,543,210.13"_qs;
    QTest::newRow("empty mask gives plain text") << QString() << 1234.5 << u"1234.5"_qs;
}

void tst_NumberMask::format()
{
    QFETCH(QString, mask);
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(NumberMask(mask).format(value, QLocale::c()), expected);
}

// The masks the report composer builds from decimals 0 to 5 with and without separator.
void tst_NumberMask::composedMasks_data()
{
    QTest::addColumn<int>("decimals");
    QTest::addColumn<bool>("separator");
    QTest::addColumn<QString>("expected");
    // Both arrays are indexed by the number of decimals, so they need an entry for each value from
    // 0 to 5. The last entry pads 12345.6789 with a zero.
    const char *withSep[] = {"12,346", "12,345.7", "12,345.68", "12,345.679", "12,345.6789", "12,345.67890"};
    const char *without[] = {"12346", "12345.7", "12345.68", "12345.679", "12345.6789", "12345.67890"};
    for (int d = 0; d <= 5; ++d) {
        QTest::addRow("%d decimals, separator", d) << d << true << QString::fromLatin1(withSep[d]);
        QTest::addRow("%d decimals, no separator", d) << d << false << QString::fromLatin1(without[d]);
    }
}

void tst_NumberMask::composedMasks()
{
    QFETCH(int, decimals);
    QFETCH(bool, separator);
    QFETCH(QString, expected);
    QString mask = separator ? u",#0"_qs : u"#0"_qs;
    // Zero decimals add no point, leaving #0 or ,#0. Three decimals with a separator give ,#0.000.
    if (decimals > 0)
        mask += QLatin1Char('.') + QString(decimals, QLatin1Char('0'));
    const NumberMask m(mask);
    QCOMPARE(m.decimals(), decimals);
    QCOMPARE(m.grouping(), separator);
    QCOMPARE(m.format(12345.6789, QLocale::c()), expected);
}

void tst_NumberMask::localeDecides()
{
    // In the mask the comma and point are fixed symbols; German output swaps them, so 1234.56
    // becomes 1.234,560.
    const QLocale german(QLocale::German, QLocale::Germany);
    QCOMPARE(NumberMask(u",#0.000"_qs).format(1234.56, german), u"1.234,560"_qs);
    QCOMPARE(NumberMask(u"#0.00"_qs).format(-1234.5, german), u"-1234,50"_qs);
    // The default locale is the one used when none is given.
    QCOMPARE(NumberMask(u",#0.0"_qs).format(1234.56), u"1,234.6"_qs);
}

void tst_NumberMask::exactDecimals_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("value"); // plain C notation, as a server sends it
    QTest::addColumn<QString>("expected");
    // These 19 significant digits are more than a double can keep, so the value has to travel as
    // text.
    const QString big = u"12345678901234567.89"_qs;
    QTest::newRow("numeric(20,2), grouped") << u",#0.00"_qs << u"en_US"_qs << big << u"12,345,678,901,234,567.89"_qs;
    QTest::newRow("numeric(20,2), not grouped") << u"#0.00"_qs << u"en_US"_qs << big << u"12345678901234567.89"_qs;
    QTest::newRow("numeric(20,2), German") << u",#0.00"_qs << u"de_DE"_qs << big << u"12.345.678.901.234.567,89"_qs;
    // French groups with U+202F, a narrow no-break space, which is written as an escape because it
    // is hard to tell from a plain blank.
    QTest::newRow("numeric(20,2), French")
        << u",#0.00"_qs << u"fr_FR"_qs << big << u"12\u202F345\u202F678\u202F901\u202F234\u202F567,89"_qs;
    QTest::newRow("numeric(38,10), largest")
        << u",#0.0000000000"_qs << u"C"_qs << u"9999999999999999999999999999.9999999999"_qs
        << u"9,999,999,999,999,999,999,999,999,999.9999999999"_qs;
    QTest::newRow("numeric(38,10), smallest step")
        << u",#0.0000000000"_qs << u"C"_qs << u"-0.0000000001"_qs << u"-0.0000000001"_qs;
    QTest::newRow("exponent form read") << u",#0.0000000000"_qs << u"C"_qs << u"1e-10"_qs << u"0.0000000001"_qs;
    QTest::newRow("scale padded") << u"#0.00"_qs << u"C"_qs << u"0.1"_qs << u"0.10"_qs;
    QTest::newRow("half away from zero") << u"#0.00"_qs << u"C"_qs << u"0.005"_qs << u"0.01"_qs;
    QTest::newRow("negative half") << u"#0.00"_qs << u"C"_qs << u"-0.005"_qs << u"-0.01"_qs;
    QTest::newRow("rounded to zero has no sign") << u"#0.00"_qs << u"C"_qs << u"-0.004"_qs << u"0.00"_qs;
    // Rounding carries through all the nines and adds a seventh integer digit, so grouping has to
    // follow rounding to place the second separator.
    QTest::newRow("carry into a new digit") << u",#0.00"_qs << u"C"_qs << u"999999.995"_qs << u"1,000,000.00"_qs;
    QTest::newRow("optional decimals dropped") << u"#0.##"_qs << u"C"_qs << u"2.50"_qs << u"2.5"_qs;
    QTest::newRow("optional integer digit") << u"#.00"_qs << u"C"_qs << u"0.5"_qs << u".50"_qs;
    QTest::newRow("prefix and suffix") << u"$,#0.00' kg'"_qs << u"C"_qs << u"1500"_qs << u"$1,500.00 kg"_qs;
    // Without a mask a Decimal keeps its trailing zero, while the double 1234.5 in format_data
    // prints without one.
    QTest::newRow("empty mask: its own digits") << QString() << u"C"_qs << u"1234.50"_qs << u"1234.50"_qs;
}

void tst_NumberMask::exactDecimals()
{
    QFETCH(QString, mask);
    QFETCH(QString, locale);
    QFETCH(QString, value);
    QFETCH(QString, expected);
    const QLocale l(locale);
    const Decimal d = Decimal::fromText(value);
    // Stops the row when the text cannot be read, before an invalid value reaches format.
    QVERIFY(d.isValid());
    QCOMPARE(NumberMask(mask).format(d, l), expected);
    // Where a double holds the value and nothing is rounded, both ways print alike.
    const double asDouble = value.toDouble();
    // The double route is compared only where it can agree. 12345678901234567.89 is left out for
    // its 17 integer digits, and 0.005 under #0.00 because it needs rounding, but 1500 goes
    // through both. Empty masks are excluded since the two routes treat trailing zeros
    // differently.
    if (!mask.isEmpty() && Decimal::fromDouble(asDouble) == d.trimmed() && d.integerDigits().size() <= 15
        && d.trimmed().scale() <= NumberMask(mask).decimals())
        QCOMPARE(NumberMask(mask).format(asDouble, l), expected);
}

TABULON_ENGINE_TEST_MAIN(tst_NumberMask)
#include "tst_numbermask.moc"
