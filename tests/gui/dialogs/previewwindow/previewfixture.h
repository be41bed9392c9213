#pragma once

// A small table of fish in a temporary directory and a report over it, whose
// pages a real worker thread produces. A gate on the worker holds the
// production at a page boundary, so that tests see a report "still being
// produced" for as long as they need.

#include <tabulon/band.h>
#include <tabulon/dataset.h>
#include <tabulon/report.h>
#include <tabulon/reportelement.h>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <condition_variable>
#include <limits>
#include <mutex>

using namespace Tabulon;

namespace previewfixture {

/** Holds the worker before it begins a page while the pages completed reach the allowance. */
class Gate
{
public:
    /** Lets the worker complete pages pages, then holds it. */
    void allow(int pages)
    {
        {
            std::lock_guard lock(m_mutex);
            m_allowed = pages;
        }
        m_changed.notify_all();
    }
    void openAll() { allow(std::numeric_limits<int>::max()); }

    /** On the worker, as page begins. */
    void pass(int page)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return page - 1 < m_allowed; });
    }

private:
    // Standard primitives: the thread checker sees them even where Qt was built without it.
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_allowed = std::numeric_limits<int>::max();
};

/** Writes rows fish into dir/fish.db; returns the first error, empty on success. */
inline QString writeFish(const QString &dirPath, int rows)
{
    const QString connection = QStringLiteral("previewfixture");
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(dirPath + QStringLiteral("/fish.db"));
        if (!db.open())
            return db.lastError().text();
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("CREATE TABLE \"fish\" (\"No\" INTEGER, \"Name\" VARCHAR(30), \"Length\" FLOAT)")))
            error = q.lastError().text();
        db.transaction();
        q.prepare(QStringLiteral("INSERT INTO \"fish\" VALUES (?, ?, ?)"));
        for (int i = 1; i <= rows && error.isEmpty(); ++i) {
            q.addBindValue(i);
            q.addBindValue(QStringLiteral("Fish number %1").arg(i));
            q.addBindValue(10.0 + i * 1.5);
            if (!q.exec())
                error = q.lastError().text();
        }
        db.commit();
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return error;
}

/**
 * A report over rows fish: a title band on page 1, a page header band on the
 * pages after it (where the gate sits) and a detail band 200 pixels high, so
 * that an A4 page holds five records: 23 records make five pages, 3 make one.
 */
class FishReport
{
public:
    explicit FishReport(int rows, const QString &title = QStringLiteral("Fish"))
    {
        const QString error = writeFish(dir.path(), rows);
        if (!error.isEmpty())
            qFatal("fixture: %s", qPrintable(error));
        table.setDatabaseName(dir.path());
        table.setTableName(QStringLiteral("fish.db"));
        table.open();

        report.setReportTitle(title);
        report.setDataSet(&table);
        report.setFont(QFont(QStringLiteral("Arial"), 10));

        Band *titleBand = report.addBand(BandType::Title, QStringLiteral("TitleBand1"));
        titleBand->setHeight(40);
        ReportElement *caption = titleBand->addElement(ElementKind::Label);
        caption->setCaption(title);
        caption->setFont(QFont(QStringLiteral("Arial"), 16, QFont::Bold));

        Band *header = report.addBand(BandType::PageHeader, QStringLiteral("PageHeaderBand1"));
        header->setHeight(40);
        header->addElement(ElementKind::Label)->setCaption(title + QStringLiteral(" (continued)"));
        header->setBeforePrintHandler([this](Band *band, bool &) { gate.pass(band->report()->pageNumber()); });

        Band *detail = report.addBand(BandType::Detail, QStringLiteral("DetailBand1"));
        detail->setHeight(200);
        int left = 0;
        for (const QString &field : {QStringLiteral("No"), QStringLiteral("Name"), QStringLiteral("Length")}) {
            ReportElement *e = detail->addElement(ElementKind::DBText);
            e->setAutoSize(false);
            e->setWordWrap(false);
            e->setDataSet(&table);
            e->setDataField(field);
            e->setLeft(left);
            e->setTop(8);
            e->setWidth(field == QLatin1String("Name") ? 300 : 120);
            left += e->width() + 20;
        }
    }

    ~FishReport()
    {
        // The worker may wait at the gate: let it go before the report stops it.
        gate.openAll();
        report.stop();
    }

    QTemporaryDir dir;
    Table table;
    Gate gate;
    Report report;
};

} // namespace previewfixture
