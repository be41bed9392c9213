// From what the user chose to the composition: the page settings file's
// values converted to typed page settings, and the choices made a
// composition on a grid's columns, as the dialog, the print button's PDF
// export and the batch program all do it. No widget.

#include "composer.h"
#include "enginetest.h"
#include "reportbands.h"
#include "reportchoices.h"
#include "reportfixture.h"
#include <tabulon/dataset.h>
#include <tabulon/report.h>
#include <tabulon/tabulonerror.h>

#include <QTemporaryDir>

using namespace Tabulon;

using namespace Qt::StringLiterals;

// Lets the settings be stored in a QVariant, which the data tables below need for their "settings"
// column. It has to stand outside any namespace and before the first such use.
Q_DECLARE_METATYPE(PageSetupSettings)

namespace {

// Starts from the default settings and changes only the texts listed, so a data row names just
// what it is about. The three flags are always written; their defaults give a separator and
// portrait.
PageSetupSettings settingsWith(std::initializer_list<std::pair<const char *, QString>> texts, bool fasela = true,
                               bool op0 = true, bool op1 = false)
{
    PageSetupSettings s;
    for (const auto &[key, text] : texts) {
        const QLatin1StringView k(key);
        // A key that is none of the four named here writes the bottom margin.
        QString *field = k == "digitno"_L1       ? &s.digitno
                         : k == "leftmargin"_L1  ? &s.leftmargin
                         : k == "rightmargin"_L1 ? &s.rightmargin
                         : k == "topmargin"_L1   ? &s.topmargin
                                                 : &s.bottommargin;
        *field = text;
    }
    s.fasela = fasela;
    s.op0 = op0;
    s.op1 = op1;
    return s;
}

// Gives the message of the Error that f throws, or an empty text when it throws none, so a missing
// error fails the comparison with the expected message. Other exceptions pass through.
QString errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const Error &e) {
        return e.message();
    }
    return {};
}

} // namespace

// Follows the choices along their way: texts from the settings file to a PageSetup, then a
// PageSetup, a column source and ReportChoices to a Composition. Only the last test goes on to
// compose a report, for an error that comes up no earlier. The tests share one small table and
// read it without changing it.
class tst_ReportChoices : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void pageSetupConversion_data();
    void pageSetupConversion();
    void pageSetupConversionFails_data();
    void pageSetupConversionFails();

    void choicesBecomeColumnsInPrintOrder();
    void sourceColumnsAndFieldsTogether();
    void unknownIndexOrFieldIsAnError();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<Table> m_table;
};

void tst_ReportChoices::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The count matters: 12 records need two digits, on which the width of the row number column
    // rests in choicesBecomeColumnsInPrintOrder().
    fixture::writeTable(m_dir.path(), 12);
    m_table = fixture::openTable(m_dir.path());
}

void tst_ReportChoices::pageSetupConversion_data()
{
    QTest::addColumn<PageSetupSettings>("settings");
    QTest::addColumn<QList<int>>("margins"); // left, right, top, bottom
    QTest::addColumn<bool>("portrait");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<bool>("separator");

    QTest::newRow("defaults") << PageSetupSettings() << QList<int>{10, 10, 10, 10} << true << 3 << true;
    // Blanks on either side are accepted, and 0 is a valid margin. The margins not listed stay at
    // 10.
    QTest::newRow("blanks around the numbers")
        << settingsWith({{"leftmargin", u" 12 "_s}, {"rightmargin", u"0"_s}, {"digitno", u" 5"_s}})
        << QList<int>{12, 0, 10, 10} << true << 5 << true;
    // The conversion does not cap the number of decimals. This row also turns the separator off.
    QTest::newRow("decimals past five are kept")
        << settingsWith({{"digitno", u"99"_s}}, false) << QList<int>{10, 10, 10, 10} << true << 99 << false;
    QTest::newRow("landscape") << settingsWith({}, true, false, true) << QList<int>{10, 10, 10, 10} << false << 3
                               << true;
    // op0 asks for portrait and op1 for landscape; with both set, op1 decides.
    QTest::newRow("both orientations: the later one wins")
        << settingsWith({}, true, true, true) << QList<int>{10, 10, 10, 10} << false << 3 << true;
    QTest::newRow("no orientation: landscape")
        << settingsWith({}, true, false, false) << QList<int>{10, 10, 10, 10} << false << 3 << true;
}

void tst_ReportChoices::pageSetupConversion()
{
    QFETCH(PageSetupSettings, settings);
    QFETCH(QList<int>, margins);
    QFETCH(bool, portrait);
    QFETCH(int, decimals);
    QFETCH(bool, separator);

    ReportPage letter;
    // The settings hold no paper size, so it has to come through from the page handed in.
    letter.setPaperSize(PaperSize::Letter);
    const PageSetup setup = pageSetupOf(settings, letter);
    QCOMPARE(setup.page.paperSize(), PaperSize::Letter);
    // The outer parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    QCOMPARE((QList<double>{setup.page.leftMargin(), setup.page.rightMargin(), setup.page.topMargin(),
                            setup.page.bottomMargin()}),
             (QList<double>{double(margins[0]), double(margins[1]), double(margins[2]), double(margins[3])}));
    QCOMPARE(setup.page.orientation(), portrait ? Orientation::Portrait : Orientation::Landscape);
    QCOMPARE(setup.decimals, decimals);
    QCOMPARE(setup.useSeparator, separator);
}

void tst_ReportChoices::pageSetupConversionFails_data()
{
    QTest::addColumn<PageSetupSettings>("settings");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QList<int>>("kept"); // left, right margins after the error

    // The left margin is converted first, so 18 stays, while the right one keeps the 1 it had
    // before.
    QTest::newRow("empty right margin") << settingsWith({{"leftmargin", u"18"_s}, {"rightmargin", QString()}})
                                        << u"'' is not a valid integer value"_s << QList<int>{18, 1};
    // The decimals come after these two margins: both are already set when "1x" fails.
    QTest::newRow("decimals not a number")
        << settingsWith({{"leftmargin", u"25"_s}, {"rightmargin", u"30"_s}, {"digitno", u"1x"_s}})
        << u"'1x' is not a valid integer value"_s << QList<int>{25, 30};
    // The very first margin fails, so both keep their 1. A number outside the range is reported
    // with its key, unlike a text that is no number.
    QTest::newRow("negative margin")
        << settingsWith({{"leftmargin", u"-1"_s}})
        << u"The page settings' leftmargin=-1 cannot be used: a margin is a whole number of millimetres from 0 "
           "to 1000."_s
        << QList<int>{1, 1};
}

void tst_ReportChoices::pageSetupConversionFails()
{
    QFETCH(PageSetupSettings, settings);
    QFETCH(QString, error);
    QFETCH(QList<int>, kept);

    // What was converted before the failing text stays; the rest keeps its value.
    PageSetup setup;
    // 1, 1 and 4 differ from the defaults 10, 10 and 3, so a value left alone can be told from one
    // reset to its default.
    setup.page.setLeftMargin(1);
    setup.page.setRightMargin(1);
    setup.decimals = 4;
    // The header lines must arrive in every row, even where the first margin fails: they do not
    // wait for the numbers.
    settings.reportheader = {u"Kept"_s};
    QCOMPARE(errorOf([&] { convertPageSetup(settings, setup); }), error);
    QCOMPARE(setup.page.leftMargin(), double(kept[0]));
    QCOMPARE(setup.page.rightMargin(), double(kept[1]));
    // No row gets as far as setting the decimals, so all keep 4.
    QCOMPARE(setup.decimals, 4);
    QCOMPARE(setup.headerLines, QStringList{u"Kept"_s});
}

void tst_ReportChoices::choicesBecomeColumnsInPrintOrder()
{
    ColumnSource source = fieldColumnSource(*m_table);
    // The source as a grid with two columns of one title.
    source.columns[2].title = source.columns[1].title;
    makeTitlesDistinct(source);
    QCOMPARE(source.columns[2].title, source.columns[1].title + u'.');

    PageSetup setup;
    setup.decimals = 2;
    setup.useSeparator = false;
    setup.headerLines = {u"Head"_s};
    setup.page.setLeftMargin(20);
    ReportChoices choices;
    choices.title = u"  Fish "_s;
    choices.totalRows = true;
    // The row number between two columns; a sum asked of it computes nothing.
    choices.columns = {{4, TotalKind::Average}, {-1, TotalKind::Sum}, {2, TotalKind::None}};
    // Also an index into the source, not into the chosen columns: Category groups the report
    // without being printed as a column.
    choices.groups = {1};
    choices.groupNewPage = true;

    const Composition c = makeComposition(source, setup, choices);
    QCOMPARE(c.columns.size(), 3);
    // The first printed column still knows its place in the source, 4.
    QCOMPARE(c.columns[0].gridIndex, 4);
    QCOMPARE(c.columns[0].fieldName, u"Length (cm)"_s);
    QCOMPARE(c.columns[0].total, TotalKind::Average);
    QCOMPARE(c.columns[0].fieldType, FieldType::Float);
    QVERIFY(c.columns[1].isRowNumber());
    QCOMPARE(c.columns[1].title, u"No."_s);
    QCOMPARE(c.columns[1].width, 20); // two digits of 12 records
    // The sum asked of the row number is dropped without an error.
    QCOMPARE(c.columns[1].total, TotalKind::None);
    // The title is the changed one, the field name is not: data is still read from Common_Name.
    QCOMPARE(c.columns[2].title, u"Category."_s);
    QCOMPARE(c.columns[2].fieldName, u"Common_Name"_s);
    QCOMPARE(c.decimals, 2);
    QCOMPARE(c.useseparator, false);
    QCOMPARE(c.headerLines, QStringList{u"Head"_s});
    QCOMPARE(c.page.leftMargin(), 20.0);
    // The title's blanks are kept, unlike those around the numbers in the page settings.
    QCOMPARE(c.title, u"  Fish "_s);
    QVERIFY(c.totalRows);
    QCOMPARE(c.groups, (QList<CompositionGroup>{{u"Category"_s, u"Category"_s}}));
    QVERIFY(c.groupNewPage);
}

void tst_ReportChoices::sourceColumnsAndFieldsTogether()
{
    // Width, title and alignment are the grid's; type and scale the data set's.
    ColumnSource source;
    source.dataSet = m_table.get();
    // Title, width and alignment differ on purpose from what the field alone would suggest, so a
    // value taken from the wrong side shows up.
    source.columns.append({u"Number"_s, u"Count"_s, 77, TextAlignment::Center, true});
    const CompositionColumn c = compositionColumn(source, 0, TotalKind::Sum);
    QCOMPARE(c.title, u"Number"_s);
    QCOMPARE(c.width, 77);
    QCOMPARE(c.alignment, TextAlignment::Center);
    // Not given in the source column above: it is looked up in the data set by the field name
    // "Count".
    QCOMPARE(c.fieldType, FieldType::Integer);
    QCOMPARE(c.total, TotalKind::Sum);

    // The program's grid over the fields: numbers to the right, text to the left.
    const ColumnSource fields = fieldColumnSource(*m_table);
    QCOMPARE(fields.columns.size(), qsizetype(m_table->fields().size()));
    for (const SourceColumn &column : fields.columns) {
        const FieldType type = m_table->fieldByName(column.fieldName)->dataType();
        QCOMPARE(column.alignment, isNumericFieldType(type) ? TextAlignment::Right : TextAlignment::Left);
        QVERIFY2(column.width > 0, qPrintable(column.fieldName));
        QVERIFY(column.visible);
    }
}

void tst_ReportChoices::unknownIndexOrFieldIsAnError()
{
    ColumnSource source = fieldColumnSource(*m_table);
    ReportChoices choices;
    // The number of columns is the first index past the end; the last valid one is one less.
    choices.columns = {{int(source.columns.size()), TotalKind::None}};
    QCOMPARE(errorOf([&] { makeComposition(source, PageSetup(), choices); }),
             u"List index out of bounds (%1)"_s.arg(source.columns.size()));

    // A field the data set does not know is an unknown type until it is composed.
    source.columns[0].fieldName = u"Gone"_s;
    choices.columns = {{0, TotalKind::None}};
    const Composition c = makeComposition(source, PageSetup(), choices);
    QCOMPARE(c.columns[0].fieldType, FieldType::Unknown);
    Report report;
    const ReportBands bands = setUpReportBands(report);
    ComposerState state;
    QCOMPARE(errorOf([&] { composeReport(c, bands, m_table.get(), state); }), u"Table1: Field 'Gone' not found"_s);
}

TABULON_ENGINE_TEST_MAIN(tst_ReportChoices)
#include "tst_reportchoices.moc"
