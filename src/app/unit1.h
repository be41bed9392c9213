#pragma once

#include "dataset.h"
#include "datasource.h"
#include "dbgrid.h"
#include "form.h"
#include "speedbutton.h"
#include "tabulonbutton.h"

#include <QFrame>
#include <QLabel>

/** The program's main window: the sample table in a grid, the print-grid button and Close. */
class TForm1 : public Form
{
    Q_OBJECT
public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    DataSource *DataSource1;
    Table *Table1;
    DBGrid *DBGrid1;
    QFrame *Panel2;
    QLabel *Image2;
    TTabulonButton *TabulonButton1;
    TSpeedButton *SpeedButton1;

    void SpeedButton1Click(QObject *sender);

protected:
    void FormCreate() override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    int m_closeBottomGap; // distance of the Close button to the panel's bottom edge
};
