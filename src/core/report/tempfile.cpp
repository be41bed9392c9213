/*
 * Makes temporary files that are reachable only through their descriptor.
 */
#include "tempfile.h"

#include <QDir>
#include <QTemporaryFile>

#include <unistd.h>

namespace Tabulon {

int openUnnamedTemporaryFile(QString *error)
{
    QTemporaryFile file(QDir(QDir::tempPath()).filePath(QStringLiteral("tabulon-XXXXXX")));
    if (!file.open()) {
        *error = QStringLiteral("Cannot write a temporary file in %1: %2")
                     .arg(QDir::toNativeSeparators(QDir::tempPath()), file.errorString());
        return -1;
    }
    // QTemporaryFile closes its own handle on return; the duplicate keeps the file open for the
    // caller.
    const int fd = ::dup(file.handle());
    // The name goes now; the file stays while fd is open.
    ::unlink(QFile::encodeName(file.fileName()).constData());
    // The name is free again, so the destructor must not remove whatever bears it by then.
    file.setAutoRemove(false);
    if (fd < 0)
        *error = QStringLiteral("Cannot write a temporary file in %1.").arg(QDir::toNativeSeparators(QDir::tempPath()));
    return fd;
}

} // namespace Tabulon
