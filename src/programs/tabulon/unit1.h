#pragma once

#include "form.h"
#include "ttabulonbutton.h"
#include <tabulon/dataset.h>
#include <tabulon/datasource.h>
#include <tabulon/dbgrid.h>
#include <tabulon/speedbutton.h>

#include <QFrame>
#include <QLabel>

using namespace Tabulon;

/**
 * The program's main window: a table in a grid, the print-grid button and
 * Close. Without a table's name it shows the sample table next to the
 * executable; given one (a SQLite file, FILE.db?table=NAME or a server's
 * URL, as parseTableName() reads it) it shows that table, one column a field,
 * and its title names the table.
 */
class TForm1 : public Form
{
    Q_OBJECT
public:
    explicit TForm1(QWidget *parent = nullptr);
    explicit TForm1(const QString &tableName, QWidget *parent = nullptr);
    ~TForm1() override;

    DataSource *DataSource1;
    Table *Table1;
    DBGrid *DBGrid1;
    QFrame *Panel2;
    QLabel *Image2;
    TTabulonButton *TabulonButton1;
    SpeedButton *SpeedButton1;

    void SpeedButton1Click(QObject *sender);

protected:
    void FormCreate() override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void openNamedTable();

    bool m_named = false; // a table's name was given: not the sample
    QString m_tableName;  // the name as the user gave it
    int m_closeBottomGap; // distance of the Close button to the panel's bottom edge
};
