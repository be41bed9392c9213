#pragma once

#include <QString>

#include <memory>

class QFile;
class QIODevice;
class QSaveFile;

namespace Tabulon {

/**
 * Where a report (a PDF, a layout) is written, by the name a user gave.
 *
 * A regular file, or a name that does not exist yet, is written to a
 * temporary file beside it that takes the name only when the whole output
 * is there (commit()): a failed or stopped write leaves the old file as it
 * was. Everything else is written to in place, since replacing it would put
 * a regular file where a device or a pipe was and its reader would get
 * nothing: "-" and /dev/stdout (standard output), a character or block
 * device (/dev/null, /dev/full, a printer's device), a FIFO, and any name
 * under /dev or /proc. Symbolic links are followed to what they lead to.
 */
class OutputFile
{
public:
    /**
     * name: as the user gave it, for messages; target: the file to write,
     * links followed (the name itself when empty).
     */
    explicit OutputFile(const QString &name, const QString &target = QString());
    ~OutputFile();
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    /** Whether a name is written in place rather than replaced (see the class). */
    static bool writesInPlace(const QString &name);

    /** Opens the output; false with the reason in errorString(). */
    bool open();
    /** The device to write to; null before a successful open(). */
    QIODevice *device() const;
    /** True when the output is written in place (see the class). */
    bool inPlace() const { return m_inPlace; }

    /**
     * Ends a complete write: the temporary file takes the name, or what was
     * written in place is flushed. False with errorString() when anything
     * written did not reach its place (a full disk, /dev/full).
     */
    bool commit();
    /** True when a write to the device has failed already. */
    bool writeFailed() const;
    /** "Cannot write NAME: reason" for a write that failed; empty when none has. */
    QString writeError() const;

    /** "Cannot write NAME: reason" after a failure; empty before. */
    QString errorString() const { return m_error; }

private:
    QString message(const QString &reason) const;
    bool failWith(const QString &reason);

    QString m_name;
    QString m_target;
    bool m_inPlace = false;
    std::unique_ptr<QSaveFile> m_save;
    std::unique_ptr<QFile> m_file;
    QString m_error;
};

} // namespace Tabulon
