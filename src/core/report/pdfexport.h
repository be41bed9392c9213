#pragma once

// Internal: a report's PDF written while it is produced, on a thread of its own.

#include <QPageLayout>
#include <QString>

#include <memory>

class QIODevice;

namespace Tabulon {

class PageStore;

/**
 * Writes the pages of a store to PDF from the moment it is made, on a thread
 * of its own: it waits for each page while the pages are being produced and
 * draws it with a QPdfWriter into a temporary file that has no name (nothing
 * is left behind, however the program ends). finish() copies the document
 * onto the output. Destroying it stops the writer.
 */
class PdfExport
{
public:
    PdfExport(std::shared_ptr<const PageStore> store, const QString &title, const QPageLayout &layout);
    ~PdfExport();
    PdfExport(const PdfExport &) = delete;
    PdfExport &operator=(const PdfExport &) = delete;

    /**
     * Once the store is closed (its production ended): waits for the writer
     * and copies the whole document to out, which must be open for writing.
     * False with the reason in error when there are no pages or writing
     * failed. Call once.
     */
    bool finish(QIODevice *out, QString *error);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace Tabulon
