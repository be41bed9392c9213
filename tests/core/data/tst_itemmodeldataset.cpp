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

} // namespace

class tst_ItemModelDataSet : public QObject
{
    Q_OBJECT
private slots:
    void valuesComeBackAsStored_data();
    void valuesComeBackAsStored();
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

QTEST_GUILESS_MAIN(tst_ItemModelDataSet)
#include "tst_itemmodeldataset.moc"
