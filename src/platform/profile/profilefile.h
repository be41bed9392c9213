#pragma once

#include <QString>
#include <QStringList>

/**
 * A profile ("INI") file: sections opened by a "[name]" line, each holding
 * "key=value" lines. Every operation opens the file for that one access and
 * keeps nothing open or cached between calls, so a relative path is resolved
 * against the current directory at each call.
 *
 * Lexical rules: section and key names match without regard to case; blanks
 * (spaces and tabs) around names and values are dropped on reading; of two
 * equal keys in a section the first wins; sections of the same name count as
 * one; lines without "=" and lines starting with ";" are ignored; a line that
 * starts with "[" but has no "]" is ignored; LF and CRLF line ends are read
 * alike. Text is UTF-8. Writing keeps every byte of the lines it does not
 * change, and replaces the file through a temporary file in the same
 * directory, so a failed write leaves the old file as it was.
 */
class ProfileFile
{
public:
    /** Values are read back cut to this many characters. */
    static constexpr qsizetype MaxValueLength = 2047;

    explicit ProfileFile(QString path);

    /** The path as given, relative paths included. */
    const QString &path() const { return m_path; }

    /**
     * The key's value, cut to MaxValueLength characters; the default when the
     * key, the section or the file is missing or cannot be read. A key with an
     * empty value gives the empty text.
     */
    QString readString(const QString &section, const QString &key, const QString &defaultValue) const;

    /** The section's keys in file order; empty when the section or the file is missing. */
    QStringList keys(const QString &section) const;

    /** Whether the file holds the section. */
    bool hasSection(const QString &section) const;

    /**
     * Sets the key's value: replaces it in place, or adds the key at the end of
     * its section, or adds the section at the end of the file, creating the
     * file when needed. False on failure (see errorString()); the file is then
     * unchanged. Names with line breaks, outer blanks, "=" in a key, "]" in a
     * section, a key starting with "[" or ";", and values with line breaks are
     * refused, since they could not be read back as written.
     */
    bool writeString(const QString &section, const QString &key, const QString &value);

    /**
     * Removes the section with all its lines up to the next section. Erasing a
     * missing section, or in a missing file, succeeds and writes nothing. False
     * on failure (see errorString()); the file is then unchanged.
     */
    bool eraseSection(const QString &section);

    /** Why the last write or erase failed; empty after a success. */
    const QString &errorString() const { return m_error; }

private:
    QString m_path;
    QString m_error;
};
