#pragma once

#include <tabulon/tabulon_export.h>

#include <QByteArray>
#include <QString>
#include <exception>

namespace Tabulon {

/**
 * The error type of the program's own code. An event handler throws it and the
 * application's error handling shows its message in an error box.
 */
class TABULON_EXPORT Error : public std::exception
{
public:
    /** An error with the text shown to the user. */
    explicit Error(QString message)
        : m_message(std::move(message)),
          m_utf8(m_message.toUtf8())
    {
    }

    /** The text shown to the user. */
    const QString &message() const noexcept { return m_message; }
    /** The message in UTF-8, for code that knows only std::exception. */
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

} // namespace Tabulon
