#pragma once

#include "choosermodel.h"
#include "composer.h"
#include "composition.h"
#include "controls.h"
#include "form.h"
#include "groupsdialog.h"
#include "pagesetupfile.h"
#include "reportchoices.h"
#include "reportcolumns.h"
#include <tabulon/speedbutton.h>

#include <QHash>
#include <QString>
#include <QStringList>

using namespace Tabulon;

namespace Tabulon {
class Band;
class Column;
class DataSet;
class DataSource;
class DBGridColumns;
} // namespace Tabulon
class QLabel;
class QTimer;
namespace Tabulon {
class Report;
} // namespace Tabulon
class Tprintform;
class Tsetup;

/**
 * The Print Options dialog: the report title, the Select All / UnSelect All
 * group, the column chooser and the Print, Preview, Page SetUp and Exit
 * commands. The chooser is built when the dialog is first shown: per row a
 * label, a select box (Tag 0), an order edit and, for grid columns, a sum box
 * and an average box (Tag 1), all named by a prefix and the row's three-digit
 * suffix. The user's choices live in the chooser model (chooser()), which the
 * controls show; a composition is made of it.
 */
class Tprintoptions : public Form
{
    Q_OBJECT
public:
    explicit Tprintoptions(QWidget *parent = nullptr);
    ~Tprintoptions() override;

    /** The chooser offers at most this many grid columns; beyond it row suffixes repeat. */
    static constexpr int MaxChooserRows = MaxReportColumns;
    /** The fit notice names this many left-out columns and counts the rest. */
    static constexpr int MaxNoticeTitles = 4;

    /** The suffix of chooser row k: three digits with leading zeros, 1000 and above in full. */
    static QString rowSuffix(int k);

    // The dialog's fixed controls.
    TGroupBox *GroupBox1;
    TLabel *Label1;
    TEdit *reporttitle;
    TRadioGroup *RadioGroup1;
    SpeedButton *pagesetup;
    /** Opens the groups of the report (the Groups dialog); left of the radio group, where the form has room. */
    SpeedButton *groups;
    TScrollBox *ScrollBox2; // heading box
    TScrollBox *ScrollBox1; // rows box
    SpeedButton *Print;
    SpeedButton *Preview;
    SpeedButton *Exit;
    QTimer *Timer1;
    /**
     * A line above the buttons telling which chosen columns do not fit the
     * page; shown only while some do not (the rows box gives up the room).
     */
    QLabel *fitnotice;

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
    /** The report's groups and whether its title area shows the grid's filter, as the Groups dialog left them. */
    GroupChoices groupChoices;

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
    /**
     * Print and Preview: with no row selected, puts a hint on Preview and
     * stops; otherwise composes the report and previews it when the sender is
     * the Preview button, else prints it.
     */
    void previewClick(QObject *sender);
    /** Shows the page setup dialog; on OK copies its settings into the report and this dialog again. */
    void pagesetupClick(QObject *sender);
    /** Shows the Groups dialog over the grid's groupable columns; on OK takes its choices. */
    void groupsClick(QObject *sender);
    /** Closes the dialog, which ends its modal run with Cancel. */
    void ExitClick(QObject *sender);
    /** Keeps Print and Preview disabled while the report's production is busy. */
    void Timer1Timer(QObject *sender);
    /**
     * Shows in fitnotice the columns that the choices as they stand would
     * leave out. Runs soon after every change of the selection or the page
     * (once for a burst of changes), and after every composition with the
     * columns that composition left out.
     */
    void refreshFitNotice();

    /**
     * Takes the page settings (as the setup dialog holds them): the report
     * header lines, the margins and orientation into the report's page, then
     * decimal places and the separator flag into this dialog, in that order.
     * A text that is no whole number throws; what was taken before it stays.
     */
    void copyPageSettings(const PageSetupSettings &settings, Report *report);
    /** Takes the report header lines of the page settings alone. */
    void copyHeaderLines(const PageSetupSettings &settings);

    /** The user's choices: one row per chooser row, the numbering row first. */
    const ChooserModel &chooser() const { return m_chooser; }

    // The composer: these take the choices as they stand, make the
    // composition of them and leave the work to the composer library.
    /**
     * Composes the report of the current report form from the selected rows
     * in order-number order and prints it (printnow) or previews it. Returns
     * once the engine has been started; a preview returns when its window has
     * closed.
     */
    void composeReport(DBGridColumns *gridcolumns, DataSource *gridsource, bool printnow);
    /**
     * Places one report column at usedwidth: the grid column of index i, or
     * the row-number column for -1, with its footer and summary computing the
     * total kind. A column that does not fit the rest of the band is left out.
     */
    void addColumnElements(int i, TotalKind k);
    /**
     * Centres the placed table, closes it with rules, drops footer and summary
     * when no total was asked for, and adds the page label, the continuation
     * header, the page number, the report title and the report header lines.
     */
    void addPageElements();

    /**
     * Titles of the columns the latest composition left out because they did
     * not fit the band width ("No." for the row number), in print order.
     */
    QStringList leftOutColumns() const { return m_state.leftOut; }
    /**
     * The columns a composition of the choices as they stand would leave out,
     * found by the same fit test without composing; empty when there is no
     * report form or data set to compose with.
     */
    QStringList columnsThatWouldBeLeftOut() const;
    /**
     * What the user is told about columns left out; empty for none. Past
     * maxNamed titles the rest are counted instead of named (0: name all).
     */
    static QString leftOutNotice(const QStringList &titles, int maxNamed = 0)
    {
        return Tabulon::leftOutNotice(titles, maxNamed);
    }

    /** The report column of grid column i (-1: the row number) with total kind k. */
    static CompositionColumn compositionColumn(const DBGridColumns *columns, const DataSet *dataSet, int i,
                                               TotalKind k);
    /**
     * What the choices ask for on these grid columns: the selected rows'
     * columns in order-number order with their totals, the report title, and
     * whether the footer and summary rows print.
     */
    ReportChoices reportChoices(const DBGridColumns *columns) const;

    /** The number masks of the page settings: integer (",#0") and decimal (",#0.000"). */
    static QString integerMask(bool useseparator) { return Tabulon::integerMask(useseparator); }
    static QString decimalMask(int decimals, bool useseparator) { return Tabulon::decimalMask(decimals, useseparator); }

    /**
     * The composition the choices ask for as they stand: the selected rows'
     * columns of these grid columns in order-number order, decimals and
     * separator, the report title, the page settings' header lines and the
     * report's page. The data set gives field types and the record count.
     */
    Composition composition(const DBGridColumns *columns, DataSet *dataSet) const;

protected:
    /** Builds the chooser the first time the dialog is shown. */
    void FormShow() override;
    void FormClose(CloseAction &action) override;

private:
    /** The controls of one chooser row; the numbering row has no totals boxes. */
    struct RowControls
    {
        TCheckBox *select = nullptr;
        TEdit *order = nullptr;
        TCheckBox *sum = nullptr;
        TCheckBox *average = nullptr;
        /** What the controls show: the order number (0 for none) and whether the totals are enabled. */
        int shownOrder = 0;
        bool totalsEnabled = false;
    };

    /** The chooser row of a select, sum or average box; -1 for any other object. */
    int rowOfControl(const QObject *control) const;
    /** Shows the model's order numbers in the order edits and enables the selected rows' totals. */
    void showChoices();
    /** Disables Print and Preview at once when the report's production is busy (the timer's rule). */
    void followPrinterStatus();
    /**
     * Index of the grid column that the chooser row stands for, -1 when no
     * column carries its title any more.
     */
    static int columnOfRow(const DBGridColumns *columns, const ChooserModel::Row &row);
    /** The report form and the page setup dialog of the running job; the first throws when there is none. */
    Tprintform *currentReportForm() const;
    Tsetup *currentSetup() const;

    /** The page settings a composition uses now: the report's page, decimals, separator and header lines. */
    PageSetup pageSetup() const;
    /** The composition's page settings and texts as they stand; no columns. */
    Composition compositionSettings() const;

    /** Asks for refreshFitNotice once the current burst of changes is over. */
    void scheduleFitNotice();
    void showFitNotice(const QString &text);

    void createFixedControls();
    void createGroupsButton();
    void buildChooser();
    bool isNumericColumn(const Column *column) const;

    bool m_built = false;
    /** Single shot: one fit notice for a burst of selection changes. */
    QTimer *m_noticeTimer = nullptr;
    /** The latest composition's running state: columns placed and left out. */
    ComposerState m_state;
    /** The user's choices, row for row as the chooser shows them. */
    ChooserModel m_chooser;
    QList<RowControls> m_rowControls;
    QHash<const QObject *, int> m_rowOfControl;
    /** The report header lines of the page settings. */
    QStringList m_headerLines;
};
