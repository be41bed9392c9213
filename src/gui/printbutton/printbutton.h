#pragma once

#include <tabulon/tabulon_export.h>

#include <tabulon/speedbutton.h>

#include <QString>

#include <functional>
#include <memory>

class QTableView;

namespace Tabulon {

class DBGrid;
class DBGridColumns;
class DataSource;

/**
 * The print-grid button: a flat speed button bound to a data grid or to any
 * table view. A click runs the host's click handler, checks that the bound
 * table can be printed and starts a print job (the Print Options dialog) on
 * its columns and rows. Lives on the user-interface thread, as every widget.
 */
class TABULON_EXPORT PrintButton : public SpeedButton
{
    Q_OBJECT
public:
    /**
     * A flat button captioned "Tabulon", at least as large as its caption
     * needs, bound to nothing; owner (may be null) becomes its parent widget.
     */
    explicit PrintButton(QWidget *owner = nullptr);
    ~PrintButton() override;

    /**
     * The data grid to print; none on a new button, and none while a table
     * view is bound. The button does not own the grid: a destroyed grid
     * unbinds itself.
     */
    DBGrid *grid() const;
    /** Binds the button to a data grid (null: to nothing); unbinds any table view. */
    void setGrid(DBGrid *grid);

    /**
     * The table view to print; none on a new button. A data grid bound by
     * setGrid() is returned here too (a grid is a table view). Not owned: a
     * destroyed view unbinds itself.
     */
    QTableView *tableView() const;
    /**
     * Binds the button to any table view over any item model (null: to
     * nothing); unbinds the grid. A DBGrid given here binds as a grid. The
     * report shows the columns the view shows, in their visual order, with
     * their header texts, widths (pixels) and alignment; hidden columns are
     * left out. The model is only ever read on the user-interface thread.
     */
    void setTableView(QTableView *view);

    /** Runs the host's click handler, then opens the Print Options dialog for the bound table. */
    void Click() override;

    /**
     * Writes the report of the bound table as a PDF file, without any dialog
     * or message box: every column the dialog offers is chosen (the running
     * row number first, then the columns in their order), no total is
     * ticked, and the page settings come from prsetup.ini in the current
     * directory (defaults when it is missing). title is the report title
     * (none by default). Blocks until the whole report is written; call it on
     * the user-interface thread. Returns false with the reason in
     * errorString() on failure, and then leaves no file at fileName (an
     * existing file there is left as it was).
     */
    bool exportPdf(const QString &fileName, const QString &title = QString());
    /** Why the last exportPdf() failed; empty after a success or before any call. */
    QString errorString() const;

private:
    class Private;
    std::unique_ptr<Private> d;
};

} // namespace Tabulon
