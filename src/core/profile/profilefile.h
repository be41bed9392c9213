#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace Tabulon {

/**
 * A series of edits of one profile file, in the order they are to be made.
 * ProfileFile::apply() makes them all in one replacement of the file.
 */
class ProfileEdits
{
public:
    /** Sets the key's value, as ProfileFile::writeString() does. */
    ProfileEdits &writeString(const QString &section, const QString &key, const QString &value);

    /** Removes the section, as ProfileFile::eraseSection() does. */
    ProfileEdits &eraseSection(const QString &section);

    bool isEmpty() const { return m_edits.isEmpty(); }

private:
    friend class ProfileFile;

    struct Edit
    {
        bool erase = false;
        QString section;
        QString key;
        QString value;
    };
    QList<Edit> m_edits;
};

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
 * directory, so a failed write leaves the old file as it was, and a process
 * killed while writing leaves either the old file or the new one.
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

    /**
     * The section's keys in file order, each with its value as readString()
     * gives it, from one reading of the file.
     */
    QList<std::pair<QString, QString>> entries(const QString &section) const;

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

    /**
     * Makes the edits in their order and replaces the file once with the
     * result, which is byte for byte what the same writeString() and
     * eraseSection() calls one after the other would leave. All or nothing:
     * an edit those calls would refuse refuses the whole series before the
     * file is read, and on any failure (see errorString()) the file is
     * unchanged. Nothing is written when no edit changes the file (only erases
     * of missing sections, or no edits at all).
     */
    bool apply(const ProfileEdits &edits);

    /** Why the last write, erase or apply failed; empty after a success. */
    const QString &errorString() const { return m_error; }

private:
    QString m_path;
    QString m_error;
};

} // namespace Tabulon
