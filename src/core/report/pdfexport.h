#pragma once

// Internal: a report's PDF written while it is produced, by one thread or by several, each writing a
// range of pages as a PDF of its own, joined into one document at the end.

#include <QPageLayout>
#include <QString>

#include <limits>
#include <memory>

class QIODevice;

namespace Tabulon {

class PageStore;

/**
 * Writes the pages of a store to PDF from the moment it is made, on one or
 * more threads: each thread takes the next range of pages, waits for them while they
 * are being produced and writes them with a QPdfWriter of its own into a
 * temporary file that has no name (nothing is left behind, however the
 * program ends). finish() joins the ranges in order into one document (with
 * qpdf: the pages, fonts, title and metadata of the ranges as written, the
 * document information of the first), streamed onto the output. A report of
 * one range is copied as written. Destroying it stops the writers.
 */
class PdfExport
{
public:
    /**
     * The default is one thread and one range: the export follows the
     * production on a thread of its own, with no join. Measured at 100,000
     * rows, ranges of 256 to 16,384 pages on two threads cost half as much
     * processor time again and 100 MB more memory: qpdf's join reads every
     * object of every range back (two fifths of the processor time, on one
     * thread after the production) and keeps each page's objects in memory
     * until it writes, so it does not pay on two cores.
     */
    struct Options
    {
        /** Writing threads; 0 for one per processor core. */
        int threads = 1;
        /** Pages of the first ranges; a range grows to a sixteenth of the pages before it. */
        int firstRange = std::numeric_limits<int>::max() / 2;
        /** Pages of a range at most. */
        int maxRange = std::numeric_limits<int>::max() / 2;
    };

    PdfExport(std::shared_ptr<const PageStore> store, const QString &title, const QPageLayout &layout);
    PdfExport(std::shared_ptr<const PageStore> store, const QString &title, const QPageLayout &layout,
              const Options &options);
    ~PdfExport();
    PdfExport(const PdfExport &) = delete;
    PdfExport &operator=(const PdfExport &) = delete;

    /**
     * Once the store is closed (its production ended): waits for the writers
     * and writes the whole document to out, which must be open for writing.
     * False with the reason in error when there are no pages or writing
     * failed. Call once.
     */
    bool finish(QIODevice *out, QString *error);

    /** The number of ranges written (after finish()). */
    int rangeCount() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace Tabulon
