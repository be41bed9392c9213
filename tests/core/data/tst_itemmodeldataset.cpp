// The rows of an item model as a production reads them: each value comes
// back as the data set stores it, whatever the column keeps it in.

#include "itemmodeldataset.h"
#include "recordreader.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QTest>

#include <cmath>
#include <cstring>

using namespace Tabulon;

namespace {

/** One column: the first rows cycle through typical values, the later rows through later ones. */
class CycleModel : public QAbstractTableModel
{
public:
    CycleModel(QVariantList typical, QVariantList later, int rows)
        : m_typical(std::move(typical)),
          m_later(std::move(later)),
          m_rows(rows)
    {
    }
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : m_rows; }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::EditRole && role != Qt::DisplayRole)
            return {};
        if (index.column() == 1)
            return index.row(); // which row the reader is on
        return valueAt(index.row());
    }
    QVariant headerData(int section, Qt::Orientation, int role) const override
    {
        return role == Qt::DisplayRole ? QVariant(section == 0 ? QStringLiteral("v") : QStringLiteral("row"))
                                       : QVariant();
    }
    // The type is read from the first 100 rows: the later values come after them.
    QVariant valueAt(int row) const
    {
        return row < TypedRows ? m_typical.at(row % m_typical.size()) : m_later.at(row % m_later.size());
    }
    static constexpr int TypedRows = 100;

private:
    QVariantList m_typical, m_later;
    int m_rows;
};

bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.isNull() != b.isNull() || a.typeId() != b.typeId())
        return false;
    if (a.typeId() == QMetaType::Double) { // NaN and -0 compare by their bits
        const double x = a.toDouble(), y = b.toDouble();
        return std::memcmp(&x, &y, sizeof x) == 0;
    }
    return a == b;
}

/** Rows given as they are: a group column of whole numbers or texts, a second one, and the row's own number. */
class RowsModel : public QAbstractTableModel
{
public:
    RowsModel(QVariantList first, QVariantList second)
        : m_first(std::move(first)),
          m_second(std::move(second))
    {
    }
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_first.size()); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 3; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::EditRole && role != Qt::DisplayRole)
            return {};
        switch (index.column()) {
        case 0: return m_first.at(index.row());
        case 1: return m_second.at(index.row());
        default: return index.row();
        }
    }
    QVariant headerData(int section, Qt::Orientation, int role) const override
    {
        static const char *names[] = {"g", "h", "row"};
        return role == Qt::DisplayRole ? QVariant(QString::fromLatin1(names[section])) : QVariant();
    }

private:
    QVariantList m_first, m_second;
};

/** The model rows as a reader reads them, and each row's values of g and h. */
QList<int> readRows(const DataSetSnapshot &snapshot, QStringList *groups)
{
    RecordReader reader(snapshot, {QStringLiteral("row"), QStringLiteral("g"), QStringLiteral("h")});
    QList<int> rows;
    while (reader.next()) {
        rows << reader.value(0).toInt();
        groups->append(reader.value(1).toString() + u'|' + reader.value(2).toString());
    }
    return rows;
}

} // namespace

class tst_ItemModelDataSet : public QObject
{
    Q_OBJECT
private slots:
    void valuesComeBackAsStored_data();
    void valuesComeBackAsStored();
    void aReportOrderKeepsEachGroupInOnePiece_data();
    void aReportOrderKeepsEachGroupInOnePiece();
};

void tst_ItemModelDataSet::valuesComeBackAsStored_data()
{
    QTest::addColumn<QVariantList>("typical");
    QTest::addColumn<QVariantList>("later");
    QTest::addColumn<int>("type");

    const qlonglong big = std::numeric_limits<qlonglong>::max();
    QTest::newRow("integers") << QVariantList{1, -5, big, -big - 1, 0u, qulonglong(7)}
                              << QVariantList{QVariant(), QString(), QStringLiteral("12"), QStringLiteral("twelve"),
                                              3.0,        42}
                              << int(FieldType::Integer);
    const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
    QTest::newRow("doubles") << QVariantList{1.5, 2, -0.0, 1e300}
                             << QVariantList{QVariant(), nan, inf, -inf, QStringLiteral("x"), QString(), 0.1f, 5}
                             << int(FieldType::Float);
    QString surrogate = QStringLiteral("a");
    surrogate.append(QChar(0xD800)); // a lone surrogate: not valid UTF-16
    QString nul = QStringLiteral("a");
    nul.append(QChar(0)).append(QLatin1Char('b'));
    QTest::newRow("texts")
        << QVariantList{QStringLiteral("Trout"), QStringLiteral("Grüße"), QStringLiteral("日本語"),
                        QStringLiteral("👩‍💻"), QStringLiteral("")}
        << QVariantList{QString(),           QVariant(), surrogate,         nul, QString(70000, QLatin1Char('w')),
                        QStringLiteral("x"), 17,         QDate(2025, 1, 31)}
        << int(FieldType::String);
    QTest::newRow("dates") << QVariantList{QDate(2025, 1, 31), QDate(1900, 2, 28)}
                           << QVariantList{QVariant(), QDate(), QDate(2, 3, 4), QStringLiteral("later")}
                           << int(FieldType::Date);
}

void tst_ItemModelDataSet::valuesComeBackAsStored()
{
    QFETCH(QVariantList, typical);
    QFETCH(QVariantList, later);
    QFETCH(int, type);
    // Enough rows for chunks of more than one size, the last one short.
    const int rows = 20000 + 37;
    CycleModel model(typical, later, rows);
    ItemModelDataSet data(&model, {0, 1});
    data.open();
    QCOMPARE(int(data.fields().front()->dataType()), type);
    QString error;
    QVERIFY2(data.fillNow(&error), qPrintable(error));

    RecordReader reader(data.snapshot(), {QStringLiteral("v"), QStringLiteral("row")});
    QVERIFY2(reader.isOpen(), qPrintable(reader.errorString()));
    int row = 0;
    while (reader.next()) {
        QCOMPARE(reader.value(1).toInt(), row);
        const QVariant expected = ItemModelDataSet::storedValue(FieldType(type), model.valueAt(row));
        const QVariant got = reader.value(0);
        if (!sameValue(got, expected))
            QFAIL(qPrintable(QStringLiteral("row %1: %2 (%3), stored as %4 (%5)")
                                 .arg(row)
                                 .arg(got.toString(), QString::fromLatin1(got.typeName()), expected.toString(),
                                      QString::fromLatin1(expected.typeName()))));
        QCOMPARE(reader.isNull(0), expected.isNull());
        ++row;
    }
    QCOMPARE(reader.errorString(), QString());
    QCOMPARE(row, rows);
}

void tst_ItemModelDataSet::aReportOrderKeepsEachGroupInOnePiece_data()
{
    QTest::addColumn<QVariantList>("first");
    QTest::addColumn<QVariantList>("second");
    QTest::addColumn<QStringList>("order");  // the fields sorted by
    QTest::addColumn<QStringList>("groups"); // the values of g|h of one turn's rows, in the order they come
    QTest::newRow("numbers, empty first, 10 after 9")
        << QVariantList{10, 9, QVariant(), 10, 2, 9} << QVariantList{0, 0, 0, 0, 0, 0} << QStringList{u"g"_qs}
        << QStringList{u"|0"_qs, u"2|0"_qs, u"9|0"_qs, u"9|0"_qs, u"10|0"_qs, u"10|0"_qs};
    QTest::newRow("texts") << QVariantList{u"Pike"_qs, u"Eel"_qs, u"Pike"_qs, u"Carp"_qs, u"Eel"_qs}
                           << QVariantList{0, 0, 0, 0, 0} << QStringList{u"g"_qs}
                           << QStringList{u"Carp|0"_qs, u"Eel|0"_qs, u"Eel|0"_qs, u"Pike|0"_qs, u"Pike|0"_qs};
    QTest::newRow("two fields") << QVariantList{u"b"_qs, u"a"_qs, u"b"_qs, u"a"_qs, u"b"_qs}
                                << QVariantList{2, 2, 1, 1, 2} << QStringList{u"g"_qs, u"h"_qs}
                                << QStringList{u"a|1"_qs, u"a|2"_qs, u"b|1"_qs, u"b|2"_qs, u"b|2"_qs};
    QTest::newRow("no order: the model's") << QVariantList{u"b"_qs, u"a"_qs, u"b"_qs} << QVariantList{0, 0, 0}
                                           << QStringList{} << QStringList{u"b|0"_qs, u"a|0"_qs, u"b|0"_qs};
}

void tst_ItemModelDataSet::aReportOrderKeepsEachGroupInOnePiece()
{
    QFETCH(QVariantList, first);
    QFETCH(QVariantList, second);
    QFETCH(QStringList, order);
    QFETCH(QStringList, groups);
    // Each row many times over, in turns: more rows than the store's first chunk.
    const int times = 500;
    QVariantList g, h;
    for (int t = 0; t < times; ++t) {
        g += first;
        h += second;
    }
    RowsModel model(g, h);
    ItemModelDataSet data(&model, {0, 1, 2});
    data.open();
    // A production that began in the model's order keeps its rows.
    const DataSetSnapshot before = data.snapshot();
    std::vector<SortColumn> sort;
    for (const QString &field : std::as_const(order))
        sort.push_back({field, false});
    data.setReportSort(sort);
    QString error;
    QVERIFY2(data.fillNow(&error), qPrintable(error));
    QStringList got;
    const QList<int> rows = readRows(data.snapshot(), &got);

    // Sorted, each value's rows come together (the period's rows times over); unsorted, as the model has them.
    QStringList expected;
    if (order.isEmpty())
        for (int t = 0; t < times; ++t)
            expected += groups;
    else
        for (const QString &group : std::as_const(groups))
            for (int t = 0; t < times; ++t)
                expected << group;
    QCOMPARE(got, expected);
    // Within a group the rows keep the model's order, and every row comes once.
    QCOMPARE(rows.size(), g.size());
    QList<int> sorted = rows;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < sorted.size(); ++i)
        QCOMPARE(sorted.at(i), i);
    for (int i = 1; i < rows.size(); ++i)
        if (got.at(i) == got.at(i - 1))
            QVERIFY2(rows.at(i) > rows.at(i - 1),
                     qPrintable(u"row %1 after row %2"_qs.arg(rows.at(i)).arg(rows.at(i - 1))));
    // The earlier production's rows are the model's, in its order.
    QStringList earlier;
    const QList<int> before_rows = readRows(before, &earlier);
    for (int i = 0; i < before_rows.size(); ++i)
        QCOMPARE(before_rows.at(i), i);
}

QTEST_GUILESS_MAIN(tst_ItemModelDataSet)
#include "tst_itemmodeldataset.moc"
