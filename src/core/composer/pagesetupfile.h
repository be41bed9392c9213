#pragma once

#include <tabulon/pagesettings.h>

#include <QString>
#include <QStringList>

namespace Tabulon {

/**
 * The page settings as the settings file keeps them (section "0": the boxes'
 * texts digitno, topmargin, bottommargin, leftmargin and rightmargin, the
 * flags fasela, op0 and op1; section "reportheader": one line a key). The
 * texts are kept as written: whether they are whole numbers is for their
 * reader to find out.
 */
struct PageSetupSettings
{
    /** Decimal places; "3" when the file has none. */
    QString digitno = QStringLiteral("3");
    /** Margins in millimetres; "10" when the file has none. */
    QString topmargin = QStringLiteral("10");
    QString bottommargin = QStringLiteral("10");
    QString leftmargin = QStringLiteral("10");
    QString rightmargin = QStringLiteral("10");
    /** The thousands separator; on when the file has none. */
    bool fasela = true;
    /** The portrait (op0) and landscape (op1) buttons as stored; portrait when the file has neither. */
    bool op0 = true;
    bool op1 = false;
    /** The report header lines, first line first. */
    QStringList reportheader;

    /**
     * Whether the page is portrait: the portrait button is checked and then the
     * landscape button set, which unchecks it when the file says both.
     * Anything else is landscape.
     */
    bool portrait() const { return op0 && !op1; }
};

/**
 * Reads the settings file at path. A missing file or key gives the default
 * above; a flag is on when its value starts with "1". The header takes the
 * section's non-empty values in the file's key order, whatever the keys.
 */
PageSetupSettings readPageSetupFile(const QString &path);

/**
 * Writes every setting to the settings file at path in one replacement of
 * it: the texts trimmed of blanks, the flags as "1" or "0", the header
 * section replaced by the lines under the keys 0, 1, 2 ... (empty lines
 * included). False when that fails; the file is then as it was.
 */
bool writePageSetupFile(const QString &path, const PageSetupSettings &settings);

/** The largest margin a page can be given, in millimetres: more than any paper's length. */
inline constexpr int MaxMarginMm = 1000;

/**
 * The page settings as a report uses them, typed: what the settings file's
 * texts and flags mean once converted (see convertPageSetup()).
 */
struct PageSetup
{
    /** Paper, orientation and margins in millimetres. */
    ReportPage page;
    /** Decimal places of decimal numbers and averages. */
    int decimals = 3;
    /** Whether numbers get a thousands separator. */
    bool useSeparator = true;
    /** The report header lines as the setup dialog's header box shows them (see reportHeaderLines()). */
    QStringList headerLines;
};

/**
 * The report header lines of the settings as the setup dialog's header box
 * holds them: the box breaks a line at a carriage return or a Unicode line
 * or paragraph separator and shows a no-break space as a space.
 */
QStringList reportHeaderLines(const PageSetupSettings &settings);

/**
 * Converts the settings file's values into setup, in the order a print job
 * copies them: the header lines, the left, right, top and bottom margins,
 * the orientation (portrait only when the file's portrait flag is the one
 * that stays checked), the decimal places and the separator. Each text is
 * trimmed and converted strictly to a whole number (the error "'x' is not a
 * valid integer value" otherwise); a margin below 0 or above MaxMarginMm is
 * refused with an error that names its key and value. On an error setup
 * keeps what was converted before it. The paper of setup.page stays.
 */
void convertPageSetup(const PageSetupSettings &settings, PageSetup &setup);

/** The settings converted onto a page of this paper (see convertPageSetup()); throws as it does. */
PageSetup pageSetupOf(const PageSetupSettings &settings, const ReportPage &paper);

} // namespace Tabulon
