/*
 * Writes either through a QSaveFile, which replaces the target on commit(), or through a QFile
 * written in place; the constructor settles which. open() creates the one needed, device() hands
 * it to the caller, and commit() ends the write. Failures in open() and commit() go through
 * failWith(), which keeps the message for errorString().
 */
#include "outputfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdio>

#include <unistd.h>

namespace Tabulon {

namespace {

bool isStandardOutput(const QString &name)
{
    return name == QLatin1String("-") || name == QLatin1String("/dev/stdout");
}

} // namespace

// Either name being a device or pipe is enough to write in place. m_inPlace reads m_target, so
// m_target must stay declared before it.
OutputFile::OutputFile(const QString &name, const QString &target)
    : m_name(name),
      m_target(target.isEmpty() ? name : target),
      m_inPlace(writesInPlace(name) || writesInPlace(m_target))
{
}

// Defined here, where QFile and QSaveFile are complete types, as the unique_ptr members need. A
// QSaveFile destroyed without commit() discards its temporary file.
OutputFile::~OutputFile() = default;

bool OutputFile::writesInPlace(const QString &name)
{
    if (isStandardOutput(name))
        return true;
    const QString absolute = QFileInfo(name).absoluteFilePath();
    // Decided by path alone, so a name there counts even if nothing exists under it yet.
    if (absolute.startsWith(QLatin1String("/dev/")) || absolute.startsWith(QLatin1String("/proc/")))
        return true;
    // Links followed: anything there that is neither a regular file nor a folder.
    const QFileInfo info(name);
    // A missing name or a folder gives false; for a folder, the failure then comes from open().
    return info.exists() && !info.isFile() && !info.isDir();
}

QString OutputFile::message(const QString &reason) const
{
    const QString shown = isStandardOutput(m_name) ? QStringLiteral("to standard output")
                                                   : QDir::toNativeSeparators(m_name);
    return QStringLiteral("Cannot write %1: %2").arg(shown, reason);
}

bool OutputFile::failWith(const QString &reason)
{
    m_error = message(reason);
    return false;
}

QString OutputFile::writeError() const
{
    return writeFailed() ? message(device()->errorString()) : QString();
}

bool OutputFile::open()
{
    m_error.clear();
    if (m_name.isEmpty())
        return failWith(QStringLiteral("the output file name is empty"));
    if (m_inPlace) {
        m_file = std::make_unique<QFile>();
        bool opened = false;
        if (isStandardOutput(m_name)) {
            // Text still in stdio's buffer goes out first, or it would land after or amid the
            // report. DontCloseHandle leaves descriptor 1 open for the rest of the process.
            std::fflush(stdout);
            opened = m_file->open(STDOUT_FILENO, QIODevice::WriteOnly, QFileDevice::DontCloseHandle);
        } else {
            // Appended to, never truncated: a device or a pipe has nothing to
            // cut, and a file a link under /proc leads to is the shell's own.
            m_file->setFileName(m_target);
            opened = m_file->open(QIODevice::WriteOnly | QIODevice::Append);
        }
        if (!opened)
            return failWith(m_file->errorString());
        return true;
    }
    m_save = std::make_unique<QSaveFile>(m_target);
    if (!m_save->open(QIODevice::WriteOnly))
        return failWith(m_save->errorString());
    return true;
}

QIODevice *OutputFile::device() const
{
    if (m_save)
        return m_save.get();
    return m_file.get();
}

bool OutputFile::writeFailed() const
{
    if (m_save)
        return m_save->error() != QFileDevice::NoError;
    return m_file && m_file->error() != QFileDevice::NoError;
}

bool OutputFile::commit()
{
    if (m_save) {
        // Also fails when an earlier write did, and the old file then stays.
        if (!m_save->commit())
            return failWith(m_save->errorString());
        return true;
    }
    if (!m_file)
        return failWith(QStringLiteral("it was not opened"));
    // An earlier write error counts even if the flush succeeds; buffered bytes may meet a full
    // device only at the flush.
    if (m_file->error() != QFileDevice::NoError || !m_file->flush() || m_file->error() != QFileDevice::NoError)
        return failWith(m_file->errorString());
    m_file->close();
    if (m_file->error() != QFileDevice::NoError)
        return failWith(m_file->errorString());
    return true;
}

} // namespace Tabulon
