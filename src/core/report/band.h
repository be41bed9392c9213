#pragma once

#include <tabulon/tabulon_export.h>

#include <tabulon/reportelement.h>

#include <QFont>
#include <QObject>

#include <functional>
#include <memory>
#include <vector>

namespace Tabulon {

class Report;

/**
 * The band types: Title (once, on page 1), PageHeader (top of each page),
 * ColumnHeader (below the page header on each page), Detail (once per record),
 * Summary (once, after the last record) and PageFooter (bottom of each page);
 * GroupHeader (before each group of records with the same value of its group
 * expression) and GroupFooter (after each such group).
 *
 * Groups nest in the order their headers were added: the first group header
 * is the outermost level, and the n-th group footer added closes the n-th
 * group header's groups. The records must come sorted by the groups'
 * expressions, outermost first; a group ends where its value changes or an
 * outer group ends. A group footer prints with the group's last record, so a
 * data text in it shows the group's value; its totals reset after each
 * footer when its elements reset after print.
 */
enum class BandType { Title, PageHeader, ColumnHeader, Detail, Summary, PageFooter, GroupHeader, GroupFooter };

/**
 * A band of a report: a strip as wide as the page's printable width that holds
 * elements and prints as its type says. Made by Report::addBand() and owned by
 * the report; elements are owned by the band. Set up on the user-interface
 * thread; a production copies what it needs when it starts.
 */
class TABULON_EXPORT Band : public QObject
{
    Q_OBJECT
public:
    /** The band's type, fixed when the report made it. */
    BandType bandType() const;
    /** The report that owns the band. */
    Report *report() const;

    /** Height in report pixels; 40 for a new band. */
    int height() const;
    /** Sets the height in report pixels. */
    void setHeight(int height);
    /** Width in report pixels: the report's band width W. */
    int width() const;

    /** Font given to new text elements of this band: its own once set, else the report's. */
    QFont font() const;
    /** Sets the band's own font, given to the text elements added after. */
    void setFont(const QFont &font);

    /** Number of elements. */
    int elementCount() const;
    /** Element at index; throws Error "List index out of bounds (<index>)" outside 0 to count - 1. */
    ReportElement *element(int index) const;
    /**
     * Adds an element of kind at the end: Top 0; a text kind with auto-size and
     * word wrap on and the band's font; a shape a rectangle.
     */
    ReportElement *addElement(ElementKind kind);
    /** Destroys the element at index (throws like element()). */
    void destroyElement(int index);
    /** Destroys the element, when it belongs to this band. */
    void destroyElement(ReportElement *element);
    /** The element of this band named name, or nullptr (found in an index of names, not searched). */
    ReportElement *namedElement(const QString &name) const;

    /**
     * A group header's expression: a field's name, or any expression over the
     * record; a new group starts where its value changes. Empty: one group of
     * all the records. Not used by other bands.
     */
    QString groupExpression() const;
    /** Sets the group expression; checked when a production starts. */
    void setGroupExpression(const QString &expression);
    /** A group header: each of its groups starts on a new page (the first one too, unless the page is still empty). */
    bool startNewPage() const;
    /** Sets whether each group starts on a new page; off by default. */
    void setStartNewPage(bool on);
    /**
     * A group header: never alone at the foot of a page; when it does not fit
     * with its group's first record it moves to the next page with it.
     */
    bool keepWithNext() const;
    /** Sets whether the group header keeps with its first record; off by default. */
    void setKeepWithNext(bool on);

    /** A before-print handler: gets the band and its print flag, true on entry. */
    using BeforePrintHandler = std::function<void(Band *band, bool &printBand)>;
    /**
     * Sets the before-print handler, called each time before the band prints;
     * a handler that clears the flag keeps the band off the page. It runs on
     * the production thread, not the user-interface thread: it must touch no
     * widget and read only what is safe from any thread (such as the report's
     * pageNumber()). An exception it throws ends the production with an
     * error (Report::productionError()). An empty function (the default)
     * prints the band as its type says. Set up on the user-interface thread;
     * takes effect at the next production.
     */
    void setBeforePrintHandler(BeforePrintHandler handler);
    /** The before-print handler; empty when none is set. */
    BeforePrintHandler beforePrintHandler() const;

private:
    friend class Report;
    friend class ReportElement;
    Band(BandType type, Report *report);
    /** Keeps the index when element's name changes from oldName to newName. */
    void renameElement(ReportElement *element, const QString &oldName, const QString &newName);
    void forgetName(ReportElement *element);
    ~Band() override;

    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace Tabulon
