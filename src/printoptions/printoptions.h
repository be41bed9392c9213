#pragma once

#include "controls.h"
#include "form.h"
#include "speedbutton.h"

#include <QString>

class Column;
class DataSource;
class DBGridColumns;
class QTimer;

/**
 * The Print Options dialog: the report title, the Select All / UnSelect All
 * group, the column chooser and the Print, Preview, Page SetUp and Exit
 * commands. The chooser is built when the dialog is first shown and keeps the
 * user's choices in its controls only: per row a label, a select box (Tag 0),
 * an order edit and, for grid columns, a sum box and an average box (Tag 1),
 * all named by a prefix and the row's three-digit suffix.
 */
class Tprintoptions : public Form
{
    Q_OBJECT
public:
    explicit Tprintoptions(QWidget *parent = nullptr);
    ~Tprintoptions() override;

    /** The chooser offers at most this many grid columns; beyond it row suffixes repeat. */
    static constexpr int MaxChooserRows = 999;

    /** The suffix of chooser row k: three digits with leading zeros, 1000 and above in full. */
    static QString rowSuffix(int k);

    // The dialog's fixed controls.
    TGroupBox *GroupBox1;
    TLabel *Label1;
    TEdit *reporttitle;
    TRadioGroup *RadioGroup1;
    TSpeedButton *pagesetup;
    TScrollBox *ScrollBox2; // heading box
    TScrollBox *ScrollBox1; // rows box
    TSpeedButton *Print;
    TSpeedButton *Preview;
    TSpeedButton *Exit;
    QTimer *Timer1;

    // What the print job hands over, and what a composition keeps.
    /** The grid's own column collection (not a copy); titles may be rewritten by the build. */
    DBGridColumns *gridcolumns = nullptr;
    /** The grid's data source; its data set gives the field types. */
    DataSource *gridsource = nullptr;
    /** Decimal places of the page settings. */
    int decimals = 3;
    /** Whether numbers get a thousands separator. */
    bool useseparator = true;
    /** Width in report pixels taken by the columns placed so far in a composition. */
    int usedwidth = 0;

    // Selection rules; they run in answer to the user and keep the chooser consistent.
    /** A select box changed: number its row or close the gap, enable its totals, follow with the radio group. */
    void selectboxClick(QObject *sender);
    /** Lowers every order number above the removed one (decimal text) by one. */
    void closeOrderGap(const QString &removed);
    /** A sum or average box changed: a row totals by sum or by average, never both. */
    void sumavgboxClick(QObject *sender);
    /** Select All (item 0) or UnSelect All (item 1) for every row. */
    void RadioGroup1Click(QObject *sender);

    // Commands.
    void previewClick(QObject *sender);
    void pagesetupClick(QObject *sender);
    /** Closes the dialog, which ends its modal run with Cancel. */
    void ExitClick(QObject *sender);
    void Timer1Timer(QObject *sender);

protected:
    /** Builds the chooser the first time the dialog is shown. */
    void FormShow() override;
    void FormClose(CloseAction &action) override;

private:
    void createFixedControls();
    void buildChooser();
    bool isNumericColumn(const Column *column) const;

    bool m_built = false;
};
