#pragma once

#include "reportelement.h"

#include <QFont>
#include <QObject>

#include <functional>
#include <memory>
#include <vector>

class Report;

/**
 * The six band types: Title (once, on page 1), PageHeader (top of each page),
 * ColumnHeader (below the page header on each page), Detail (once per record),
 * Summary (once, after the last record) and PageFooter (bottom of each page).
 */
enum class BandType { Title, PageHeader, ColumnHeader, Detail, Summary, PageFooter };

/**
 * A band of a report: a strip as wide as the page's printable width that holds
 * elements and prints as its type says. Made by Report::addBand() and owned by
 * the report; elements are owned by the band. Set up on the user-interface
 * thread; a production copies what it needs when it starts.
 */
class Band : public QObject
{
    Q_OBJECT
public:
    /** The band's type, fixed when the report made it. */
    BandType bandType() const;
    /** The report that owns the band. */
    Report *report() const;

    /** Height in report pixels; 40 for a new band. */
    int height() const;
    void setHeight(int height);
    /** Width in report pixels: the report's band width W. */
    int width() const;

    /** Font given to new text elements of this band: its own once set, else the report's. */
    QFont font() const;
    void setFont(const QFont &font);

    /** Number of elements. */
    int elementCount() const;
    /** Element at index; throws TabulonError "List index out of bounds (<index>)" outside 0 to count - 1. */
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
     * Before-print event: called on the producing thread before the band prints,
     * with the print flag set to true; a handler that clears it keeps the band off
     * the page.
     */
    std::function<void(Band *band, bool &printBand)> BeforePrint;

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
