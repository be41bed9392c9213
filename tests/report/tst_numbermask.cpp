#include "enginetest.h"
#include "numbermask.h"

class tst_NumberMask : public QObject
{
    Q_OBJECT
private slots:
    void format_data();
    void format();
    void composedMasks_data();
    void composedMasks();
    void localeDecides();
};

void tst_NumberMask::format_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("grouping, 3 decimals") << u",#0.000"_qs << 1234.56 << u"1,234.560"_qs;
    QTest::newRow("integer mask rounds") << u"#0"_qs << 1234.56 << u"1235"_qs;
    // 0.25 is held exactly by a double, so this is a true half. Rounding half to even would print
    // 0.2.
    QTest::newRow("rounds half away from zero") << u"#0.0"_qs << 0.25 << u"0.3"_qs;
    QTest::newRow("millions grouped") << u",#0"_qs << 1234567.0 << u"1,234,567"_qs;
    QTest::newRow("negative") << u",#0.00"_qs << -1234.5 << u"-1,234.50"_qs;
    // The sign has to be decided after rounding: -0.04 becomes 0.0, and a minus before it would be
    // wrong.
    QTest::newRow("negative rounding to zero has no sign") << u"#0.0"_qs << -0.04 << u"0.0"_qs;
    QTest::newRow("zero") << u",#0.000"_qs << 0.0 << u"0.000"_qs;
    // A # after the point prints a digit only where one is needed, whereas a 0 there pads, as in
    // the first row.
    QTest::newRow("optional decimals dropped") << u"#0.##"_qs << 2.5 << u"2.5"_qs;
    // With # before the point and no 0, a whole part of zero prints nothing at all.
    QTest::newRow("optional integer digit") << u"#.00"_qs << 0.5 << u".50"_qs;
    QTest::newRow("leading zeros") << u"000"_qs << 7.0 << u"007"_qs;
    // The comma asks for grouping even after a literal prefix. The text in quotes is printed
    // without its quotes.
    QTest::newRow("prefix and suffix") << u"$,#0.00' kg'"_qs << 1500.0 << u"$1,500.00 kg"_qs;
    // What follows the semicolon does not appear in the output.
    QTest::newRow("only first section") << u"#0.0;(#0.0)"_qs << 3.0 << u"3.0"_qs;
    // The fraction .125 is exact in binary, so the half again rounds up in size, to .13.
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
    const char *withSep[] = {"12,346", "12,345.7", "12,345.68", "12,345.679", "12,345.6789", "12,345.67890"};
    const char *without[] = {"12346", "12345.7", "12345.68", "12345.679", "12345.6789", "12345.67890"};
    // The decimals serve as index into both arrays, so each needs six entries. At five decimals
    // the value 12345.6789 has only four of its own and is padded with a zero.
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
    // The point is added only when decimals follow, so 0 decimals gives a bare #0 and 3 with the
    // separator gives ,#0.000.
    if (decimals > 0)
        mask += QLatin1Char('.') + QString(decimals, QLatin1Char('0'));
    const NumberMask m(mask);
    // The parsed properties are checked before the output, so a failure tells a misread mask from
    // a formatting mistake.
    QCOMPARE(m.decimals(), decimals);
    QCOMPARE(m.grouping(), separator);
    QCOMPARE(m.format(12345.6789, QLocale::c()), expected);
}

// The comma and the point in a mask stand for roles, not characters. In German 1234.56 prints with
// a point for thousands and a comma for decimals; without the comma in the mask no thousands
// separator appears.
void tst_NumberMask::localeDecides()
{
    const QLocale german(QLocale::German, QLocale::Germany);
    QCOMPARE(NumberMask(u",#0.000"_qs).format(1234.56, german), u"1.234,560"_qs);
    QCOMPARE(NumberMask(u"#0.00"_qs).format(-1234.5, german), u"-1234,50"_qs);
    // The default locale is the one used when none is given.
    QCOMPARE(NumberMask(u",#0.0"_qs).format(1234.56), u"1,234.6"_qs);
}

TABULON_ENGINE_TEST_MAIN(tst_NumberMask)
#include "tst_numbermask.moc"
