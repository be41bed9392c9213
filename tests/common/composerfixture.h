#pragma once

// A table in a temporary directory (also the current directory, so that page
// setup finds no settings file unless the test writes one), a grid whose
// columns the test sets, and one print job's forms: the report form and the
// page setup dialog created through the application, and the options dialog
// shown without a modal run. Previews go to a recorder instead of a window.

#include "application.h"
#include "controls.h"
#include "modalhelper.h"
#include "page.h"
#include "printoptions.h"
#include "printunit.h"
#include "reportlayout.h"
#include "setup.h"
#include <tabulon/dataset.h>
#include <tabulon/datasource.h>
#include <tabulon/dbgrid.h>

#include <QDir>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

using namespace Tabulon;

class ComposerFixture
{
public:
    /** The table "fish" with rows records: Qty = i, Weight = i / 2, Price = i * 1.25 for record i. */
    explicit ComposerFixture(int rows = 3)
        : m_oldCurrent(QDir::currentPath())
    {
        QVERIFY(m_dir.isValid());
        QDir::setCurrent(m_dir.path());
        createTable(rows);
        table = std::make_unique<Table>();
        table->setObjectName(QStringLiteral("Table1"));
        table->setDatabaseName(m_dir.path());
        table->setTableName(QStringLiteral("fish.db"));
        table->open();
        source = std::make_unique<DataSource>();
        source->setDataSet(table.get());
        grid = std::make_unique<DBGrid>();
        grid->setDataSource(source.get());

        Tprintform::setPreviewOpener([this](Tprintform *, ReportPrinter *printer) {
            ++previews;
            if (!keepPages)
                return;
            printer->waitForFinished();
            pages.clear();
            for (int n = 1; n <= printer->pageCount(); ++n)
                pages.push_back(printer->page(n));
        });
    }

    ~ComposerFixture()
    {
        cancelModalWaits();
        Tprintform::setPreviewOpener({});
        options.reset();
        delete setup.data();
        delete form.data();
        grid.reset();
        source.reset();
        table.reset();
        QDir::setCurrent(m_oldCurrent);
    }

    QString path(const QString &name) const { return m_dir.filePath(name); }

    /** Adds a grid column on the field; with a title and width when given. */
    Column *addColumn(const QString &field, const QString &title = QString(), int width = -1)
    {
        Column *c = grid->columns()->add();
        c->setFieldName(field);
        if (!title.isNull())
            c->setTitle(title);
        if (width >= 0)
            c->setWidth(width);
        return c;
    }

    /** Starts the job's forms as a print job does, and shows the options dialog (building its chooser). */
    Tprintoptions *open()
    {
        Application *app = Application::instance();
        form = app->createForm<Tprintform>();
        setup = app->createForm<Tsetup>();
        options.reset(app->createOwned<Tprintoptions>());
        options->gridcolumns = grid->columns();
        options->copyPageSettings(setup->settings(), form->QuickRep1);
        options->gridsource = source.get();
        options->show();
        return options.get();
    }

    /** Types the report header into Page SetUp and leaves it with Cancel, which keeps the header lines. */
    void setHeaderLines(const QStringList &lines)
    {
        whenModalOf<Tsetup>([lines](Tsetup *s) {
            s->reportheader->setLines(lines);
            s->cancel->click();
        });
        options->pagesetupClick(options->pagesetup);
    }

    template<class T>
    T *row(const QString &prefix, int k) const
    {
        return options->ScrollBox1->findControl<T>(prefix + Tprintoptions::rowSuffix(k));
    }
    /** Ticks (or unticks) the select box of chooser row k, which runs the selection rules. */
    void select(int k, bool on = true) { row<TCheckBox>(QStringLiteral("mycheckbox"), k)->setChecked(on); }
    TCheckBox *sumBox(int k) const { return row<TCheckBox>(QStringLiteral("checkbox"), k); }
    TCheckBox *avgBox(int k) const { return row<TCheckBox>(QStringLiteral("avrgbox"), k); }

    /** Presses Preview (or Print) as a click would, without the error handling in between. */
    void preview() { options->previewClick(options->Preview); }

    /** The element of that name on any band, nullptr when none. */
    ReportElement *element(const QString &name) const
    {
        for (Band *band : form->QuickRep1->bands())
            for (int i = 0; i < band->elementCount(); ++i)
                if (band->element(i)->name() == name)
                    return band->element(i);
        return nullptr;
    }

    /** The band's elements of the kind (all kinds when none). */
    static std::vector<ReportElement *> elements(const Band *band)
    {
        std::vector<ReportElement *> out;
        for (int i = 0; i < band->elementCount(); ++i)
            out.push_back(band->element(i));
        return out;
    }

    QJsonObject layout() const { return reportLayoutJson(*form->QuickRep1); }

    std::unique_ptr<Table> table;
    std::unique_ptr<DataSource> source;
    std::unique_ptr<DBGrid> grid;
    QPointer<Tprintform> form;
    QPointer<Tsetup> setup;
    std::unique_ptr<Tprintoptions> options;

    /** Previews opened so far. */
    int previews = 0;
    /** When set, a preview waits for its production and keeps its pages here. */
    bool keepPages = false;
    std::vector<Page> pages;

private:
    void createTable(int rows)
    {
        const QString connection = QStringLiteral("composer-fixture");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            db.setDatabaseName(m_dir.filePath(QStringLiteral("fish.db")));
            QVERIFY2(db.open(), qPrintable(db.lastError().text()));
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral(
                "CREATE TABLE fish (\"Name\" VARCHAR(30), \"Qty\" INTEGER, \"Weight\" REAL, \"Price\" MONEY, "
                "\"Born\" DATE, \"Small\" SMALLINT, \"Notes\" MEMO)")));
            db.transaction();
            q.prepare(QStringLiteral("INSERT INTO fish VALUES (?, ?, ?, ?, ?, ?, ?)"));
            for (int i = 1; i <= rows; ++i) {
                q.addBindValue(QStringLiteral("Fish %1").arg(i));
                q.addBindValue(i);
                q.addBindValue(i / 2.0);
                q.addBindValue(i * 1.25);
                q.addBindValue(QStringLiteral("2020-01-%1").arg(1 + i % 28, 2, 10, QLatin1Char('0')));
                q.addBindValue(i % 100);
                q.addBindValue(QStringLiteral("Note %1").arg(i));
                QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
            }
            db.commit();
            db.close();
        }
        QSqlDatabase::removeDatabase(connection);
    }

    QTemporaryDir m_dir;
    QString m_oldCurrent;
};
