#include "profilefile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSaveFile>

#include <optional>

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

QByteArrayView trimBlanks(QByteArrayView v)
{
    qsizetype b = 0;
    qsizetype e = v.size();
    while (b < e && isBlank(v[b]))
        ++b;
    while (e > b && isBlank(v[e - 1]))
        --e;
    return v.sliced(b, e - b);
}

bool hasOuterBlanks(const QString &s)
{
    return !s.isEmpty() && (s.front() == u' ' || s.front() == u'\t' || s.back() == u' ' || s.back() == u'\t');
}

bool hasLineBreak(const QString &s)
{
    return s.contains(u'\n') || s.contains(u'\r');
}

bool sameName(const QString &a, const QString &b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

/** One line of the file, with its own line end so that unchanged lines are written back byte for byte. */
struct Line
{
    enum Kind { Other, Section, Key };

    QByteArray text; // without the line end
    QByteArray eol;  // "\n", "\r\n", a lone "\r" closing the file, or empty at its end
    Kind kind = Other;
    QString name;           // the trimmed section or key name
    qsizetype equals = -1;  // position of the "=" of a key line

    QString value() const
    {
        return QString::fromUtf8(trimBlanks(QByteArrayView(text).sliced(equals + 1)));
    }
};

Line parseLine(QByteArray text, QByteArray eol, bool first)
{
    Line line;
    line.text = std::move(text);
    line.eol = std::move(eol);
    // A byte-order mark in front of the first line is no part of it.
    const qsizetype offset = first && line.text.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    const QByteArrayView body = trimBlanks(QByteArrayView(line.text).sliced(offset));
    if (body.startsWith('[')) {
        const qsizetype close = body.indexOf(']');
        if (close > 0) {
            line.kind = Line::Section;
            line.name = QString::fromUtf8(trimBlanks(body.sliced(1, close - 1)));
        }
        // A "[" without "]" opens nothing: the line is ignored.
        return line;
    }
    if (body.startsWith(';'))
        return line;
    const qsizetype eq = line.text.indexOf('=', offset);
    if (eq < 0)
        return line;
    const QByteArrayView key = trimBlanks(QByteArrayView(line.text).sliced(offset, eq - offset));
    if (key.isEmpty())
        return line;
    line.kind = Line::Key;
    line.name = QString::fromUtf8(key);
    line.equals = eq;
    return line;
}

struct Document
{
    QList<Line> lines;

    static Document parse(const QByteArray &data)
    {
        Document doc;
        qsizetype start = 0;
        while (start < data.size()) {
            qsizetype nl = data.indexOf('\n', start);
            QByteArray eol;
            qsizetype end;
            if (nl < 0) {
                end = data.size();
                nl = data.size() - 1;
                // A lone CR closing the file ends the last line like a CRLF would.
                if (data.endsWith('\r')) {
                    --end;
                    eol = "\r";
                }
            } else {
                end = nl;
                eol = "\n";
                if (end > start && data.at(end - 1) == '\r') {
                    --end;
                    eol = "\r\n";
                }
            }
            doc.lines.append(parseLine(data.sliced(start, end - start), eol, doc.lines.isEmpty()));
            start = nl + 1;
        }
        return doc;
    }

    QByteArray serialize() const
    {
        QByteArray out;
        for (const Line &l : lines) {
            out += l.text;
            out += l.eol;
        }
        return out;
    }

    /** The line end new lines get: that of the file's first line, else the platform's. */
    QByteArray newline() const
    {
        for (const Line &l : lines)
            if (l.eol.endsWith('\n'))
                return l.eol;
#ifdef Q_OS_WIN
        return "\r\n";
#else
        return "\n";
#endif
    }

    /** Calls fn(index) for every line inside a section of that name, header lines excluded. */
    template<class Fn>
    void forSectionLines(const QString &section, Fn fn) const
    {
        bool inside = false;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const Line &l = lines.at(i);
            if (l.kind == Line::Section)
                inside = sameName(l.name, section);
            else if (inside)
                fn(i);
        }
    }

    std::optional<qsizetype> findKey(const QString &section, const QString &key) const
    {
        std::optional<qsizetype> found;
        forSectionLines(section, [&](qsizetype i) {
            const Line &l = lines.at(i);
            if (!found && l.kind == Line::Key && sameName(l.name, key))
                found = i;
        });
        return found;
    }
};

enum class LoadResult { Missing, Loaded, Unreadable };

LoadResult load(const QString &path, QByteArray *data)
{
    const QFileInfo info(path);
    if (!info.exists())
        return LoadResult::Missing;
    // A directory, a pipe or a device is no profile file; opening a pipe could block.
    if (!info.isFile())
        return LoadResult::Unreadable;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return LoadResult::Unreadable;
    *data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return LoadResult::Unreadable;
    return LoadResult::Loaded;
}

std::optional<Document> loadForReading(const QString &path)
{
    QByteArray data;
    if (load(path, &data) != LoadResult::Loaded)
        return std::nullopt;
    return Document::parse(data);
}

QString cutValue(QString value)
{
    if (value.size() > ProfileFile::MaxValueLength) {
        value.truncate(ProfileFile::MaxValueLength);
        if (value.back().isHighSurrogate())
            value.chop(1);
    }
    return value;
}

} // namespace

ProfileFile::ProfileFile(QString path)
    : m_path(std::move(path))
{
}

QString ProfileFile::readString(const QString &section, const QString &key, const QString &defaultValue) const
{
    const auto doc = loadForReading(m_path);
    if (!doc)
        return defaultValue;
    const auto at = doc->findKey(section, key);
    if (!at)
        return defaultValue;
    return cutValue(doc->lines.at(*at).value());
}

QStringList ProfileFile::keys(const QString &section) const
{
    QStringList result;
    const auto doc = loadForReading(m_path);
    if (!doc)
        return result;
    doc->forSectionLines(section, [&](qsizetype i) {
        const Line &l = doc->lines.at(i);
        if (l.kind == Line::Key && !result.contains(l.name, Qt::CaseInsensitive))
            result.append(l.name);
    });
    return result;
}

bool ProfileFile::hasSection(const QString &section) const
{
    const auto doc = loadForReading(m_path);
    if (!doc)
        return false;
    for (const Line &l : doc->lines)
        if (l.kind == Line::Section && sameName(l.name, section))
            return true;
    return false;
}

namespace {

/** Reads the file for a change; an existing file that cannot be read is never replaced. */
std::optional<Document> loadForWriting(const QString &path, QString *error)
{
    QByteArray data;
    switch (load(path, &data)) {
    case LoadResult::Missing:
        return Document{};
    case LoadResult::Loaded:
        return Document::parse(data);
    case LoadResult::Unreadable:
        break;
    }
    *error = QStringLiteral("%1: the existing file cannot be read").arg(path);
    return std::nullopt;
}

bool store(const QString &path, const Document &doc, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    const QByteArray bytes = doc.serialize();
    // Flush and check before commit(): a short write on a full disk is only
    // reported by the flush, and commit() would rename the cut file regardless.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

QString checkNames(const QString &section, const QString &key, const QString &value)
{
    if (section.isEmpty() || hasLineBreak(section) || hasOuterBlanks(section) || section.contains(u']'))
        return QStringLiteral("invalid section name \"%1\"").arg(section);
    if (key.isEmpty() || hasLineBreak(key) || hasOuterBlanks(key) || key.contains(u'=')
        || key.startsWith(u'[') || key.startsWith(u';'))
        return QStringLiteral("invalid key name \"%1\"").arg(key);
    if (hasLineBreak(value))
        return QStringLiteral("a value cannot hold a line break");
    return {};
}

} // namespace

bool ProfileFile::writeString(const QString &section, const QString &key, const QString &value)
{
    m_error.clear();
    if (const QString bad = checkNames(section, key, value); !bad.isEmpty()) {
        m_error = QStringLiteral("%1: %2").arg(m_path, bad);
        return false;
    }
    auto doc = loadForWriting(m_path, &m_error);
    if (!doc)
        return false;

    if (const auto at = doc->findKey(section, key)) {
        Line &l = doc->lines[*at];
        l.text = l.text.left(l.equals + 1) + value.toUtf8();
    } else {
        const QByteArray nl = doc->newline();
        // A new key goes after the last key of the section (or its header), so
        // that blank lines and comments in front of the next section stay there.
        qsizetype after = -1;
        bool inside = false;
        for (qsizetype i = 0; i < doc->lines.size(); ++i) {
            const Line &l = doc->lines.at(i);
            if (l.kind == Line::Section) {
                inside = sameName(l.name, section);
                if (inside)
                    after = i;
            } else if (inside && l.kind == Line::Key) {
                after = i;
            }
        }
        QList<Line> added;
        if (after < 0) {
            if (!doc->lines.isEmpty() && !trimBlanks(doc->lines.constLast().text).isEmpty())
                added.append(parseLine(QByteArray(), nl, false));
            added.append(parseLine("[" + section.toUtf8() + "]", nl, false));
            after = doc->lines.size() - 1;
        }
        added.append(parseLine(key.toUtf8() + "=" + value.toUtf8(), nl, false));
        if (after >= 0 && !doc->lines.at(after).eol.endsWith('\n'))
            doc->lines[after].eol = doc->lines.at(after).eol.isEmpty() ? nl : QByteArray("\r\n");
        for (qsizetype k = 0; k < added.size(); ++k)
            doc->lines.insert(after + 1 + k, added.at(k));
    }
    return store(m_path, *doc, &m_error);
}

bool ProfileFile::eraseSection(const QString &section)
{
    m_error.clear();
    if (section.isEmpty() || hasLineBreak(section)) {
        m_error = QStringLiteral("%1: invalid section name \"%2\"").arg(m_path, section);
        return false;
    }
    auto doc = loadForWriting(m_path, &m_error);
    if (!doc)
        return false;

    QList<Line> kept;
    kept.reserve(doc->lines.size());
    bool erased = false;
    for (qsizetype i = 0; i < doc->lines.size();) {
        const Line &l = doc->lines.at(i);
        if (l.kind != Line::Section || !sameName(l.name, section)) {
            kept.append(l);
            ++i;
            continue;
        }
        erased = true;
        qsizetype next = i + 1;
        while (next < doc->lines.size() && doc->lines.at(next).kind != Line::Section)
            ++next;
        // Blank lines and comments just before the next section belong to it.
        qsizetype end = next;
        if (next < doc->lines.size()) {
            while (end > i + 1 && doc->lines.at(end - 1).kind == Line::Other) {
                const QByteArrayView body = trimBlanks(doc->lines.at(end - 1).text);
                if (!body.isEmpty() && !body.startsWith(';'))
                    break;
                --end;
            }
        }
        // Their leading blank lines are dropped where a blank line already
        // stands before the erased section, so that blank lines do not pile up.
        const auto isBlankLine = [](const Line &l) { return trimBlanks(l.text).isEmpty(); };
        if (kept.isEmpty() || isBlankLine(kept.constLast()))
            while (end < next && isBlankLine(doc->lines.at(end)))
                ++end;
        for (qsizetype k = end; k < next; ++k)
            kept.append(doc->lines.at(k));
        i = next;
    }
    if (!erased)
        return true;
    doc->lines = std::move(kept);
    return store(m_path, *doc, &m_error);
}
