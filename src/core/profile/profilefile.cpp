#include "profilefile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QSaveFile>
#include <QSet>

#include <algorithm>
#include <optional>

namespace Tabulon {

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

/** One line of the file, with its own line end so that unchanged lines are written back byte for byte. */
struct Line
{
    enum Kind { Other, Section, Key };

    QByteArray text; // without the line end
    QByteArray eol;  // "\n", "\r\n", a lone "\r" closing the file, or empty at its end
    Kind kind = Other;
    QString name;          // the trimmed section or key name
    qsizetype equals = -1; // position of the "=" of a key line

    QString value() const { return QString::fromUtf8(trimBlanks(QByteArrayView(text).sliced(equals + 1))); }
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

/**
 * A name as section and key names are matched: folded character by
 * character, as a comparison without regard to case folds them, so that two
 * names compare equal exactly when their folded forms do.
 */
QString foldedName(QStringView name)
{
    if (std::all_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 0x80; }))
        return name.toString().toLower();
    QString out;
    out.reserve(name.size());
    for (const char32_t c : name.toUcs4())
        out.append(QChar::fromUcs4(QChar::toCaseFolded(c)));
    return out;
}

bool isBlankLine(const Line &l)
{
    return trimBlanks(l.text).isEmpty();
}

/** Gives a line a line end that ends with LF, so that a line can follow it. */
void closeLine(Line &l, const QByteArray &nl)
{
    if (!l.eol.endsWith('\n'))
        l.eol = l.eol.isEmpty() ? nl : QByteArray("\r\n");
}

/**
 * A section's header line with the lines up to the next header, or the lines
 * in front of the first header. The keys of a block that is looked into are
 * indexed by folded name, so that a long series of edits stays linear in the
 * size of the file.
 */
struct Block
{
    bool preamble = false; // the lines in front of the first section: no header, no keys of any section
    Line header;
    QString folded; // the header's folded name
    QList<Line> body;

    /** Folded key name -> body index of its first line. */
    const QHash<QString, qsizetype> &keyIndex() const
    {
        if (!m_indexed) {
            for (qsizetype i = 0; i < body.size(); ++i)
                if (body.at(i).kind == Line::Key)
                    indexKey(foldedName(body.at(i).name), i);
            m_indexed = true;
        }
        return m_firstKey;
    }

    /** Body index of the last key line; -1 when there is none. */
    qsizetype lastKey() const
    {
        keyIndex();
        return m_lastKey;
    }

    void append(Line line)
    {
        if (m_indexed && !preamble && line.kind == Line::Key)
            indexKey(foldedName(line.name), body.size());
        body.append(std::move(line));
    }

    /** Adds a key the block does not hold yet after its last key, or after its header. */
    void insertKey(Line line, const QString &folded)
    {
        // Only lines that are no keys follow the last key: no index moves.
        const qsizetype at = lastKey() + 1;
        indexKey(folded, at);
        body.insert(at, std::move(line));
    }

    Line *lastLine()
    {
        if (!body.isEmpty())
            return &body.last();
        return preamble ? nullptr : &header;
    }

private:
    void indexKey(const QString &folded, qsizetype at) const
    {
        if (!m_firstKey.contains(folded))
            m_firstKey.insert(folded, at);
        m_lastKey = at;
    }

    mutable QHash<QString, qsizetype> m_firstKey;
    mutable qsizetype m_lastKey = -1;
    mutable bool m_indexed = false;
};

struct Document
{
    QList<Block> blocks;                       // blocks[0] is the preamble
    QHash<QString, QList<qsizetype>> sections; // folded section name -> its blocks in file order

    Document()
    {
        blocks.append(Block{});
        blocks.last().preamble = true;
    }

    static Document parse(const QByteArray &data)
    {
        Document doc;
        bool first = true;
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
            Line line = parseLine(data.sliced(start, end - start), eol, first);
            first = false;
            if (line.kind == Line::Section)
                doc.appendBlock(std::move(line));
            else
                doc.blocks.last().append(std::move(line));
            start = nl + 1;
        }
        return doc;
    }

    QByteArray serialize() const
    {
        QByteArray out;
        for (const Block &b : blocks) {
            if (!b.preamble) {
                out += b.header.text;
                out += b.header.eol;
            }
            for (const Line &l : b.body) {
                out += l.text;
                out += l.eol;
            }
        }
        return out;
    }

    void appendBlock(Line header)
    {
        Block b;
        b.folded = foldedName(header.name);
        b.header = std::move(header);
        sections[b.folded].append(blocks.size());
        blocks.append(std::move(b));
    }

    /** The line end new lines get: that of the file's first line, else the platform's. */
    QByteArray newline() const
    {
        // Every line but the file's last ends with LF: this looks at two lines at most.
        for (const Block &b : blocks) {
            if (!b.preamble && b.header.eol.endsWith('\n'))
                return b.header.eol;
            for (const Line &l : b.body)
                if (l.eol.endsWith('\n'))
                    return l.eol;
        }
#ifdef Q_OS_WIN
        return "\r\n";
#else
        return "\n";
#endif
    }

    const QList<qsizetype> *blocksOf(const QString &section) const
    {
        const auto it = sections.constFind(foldedName(section));
        return it == sections.cend() ? nullptr : &*it;
    }

    const Line *findKey(const QString &section, const QString &key) const
    {
        const QList<qsizetype> *of = blocksOf(section);
        if (!of)
            return nullptr;
        const QString k = foldedName(key);
        for (const qsizetype b : *of) {
            const Block &block = blocks.at(b);
            const auto &index = block.keyIndex();
            if (const auto at = index.constFind(k); at != index.cend())
                return &block.body.at(*at);
        }
        return nullptr;
    }

    /**
     * Sets the key's value: in place, or as a new key after the last key of
     * the section's last block (so that blank lines and comments in front of
     * the next section stay there), or in a new section at the end of the file.
     */
    void write(const QString &section, const QString &key, const QString &value)
    {
        const QString k = foldedName(key);
        const QList<qsizetype> *of = blocksOf(section);
        if (of) {
            for (const qsizetype b : *of) {
                Block &block = blocks[b];
                const auto &index = block.keyIndex();
                if (const auto at = index.constFind(k); at != index.cend()) {
                    Line &l = block.body[*at];
                    l.text = l.text.left(l.equals + 1) + value.toUtf8();
                    return;
                }
            }
        }
        const QByteArray nl = newline();
        Line line = parseLine(key.toUtf8() + "=" + value.toUtf8(), nl, false);
        if (of) {
            Block &block = blocks[of->last()];
            const qsizetype lastKey = block.lastKey();
            closeLine(lastKey >= 0 ? block.body[lastKey] : block.header, nl);
            block.insertKey(std::move(line), k);
            return;
        }
        if (Line *last = lastLine()) {
            const bool blank = isBlankLine(*last);
            closeLine(*last, nl);
            if (!blank)
                blocks.last().append(parseLine(QByteArray(), nl, false));
        }
        appendBlock(parseLine("[" + section.toUtf8() + "]", nl, false));
        blocks.last().insertKey(std::move(line), k);
    }

    /** Removes every block of the section; false when there is none. */
    bool erase(const QString &section)
    {
        const QList<qsizetype> *of = blocksOf(section);
        if (!of)
            return false;
        const QString s = foldedName(section);
        QList<Block> kept;
        kept.reserve(blocks.size());
        for (qsizetype i = 0; i < blocks.size(); ++i) {
            Block &block = blocks[i];
            if (block.preamble || block.folded != s) {
                kept.append(std::move(block));
                continue;
            }
            // Blank lines and comments just before the next section belong to it.
            const QList<Line> &body = block.body;
            qsizetype end = body.size();
            if (i + 1 < blocks.size()) {
                while (end > 0 && body.at(end - 1).kind == Line::Other) {
                    const QByteArrayView text = trimBlanks(body.at(end - 1).text);
                    if (!text.isEmpty() && !text.startsWith(';'))
                        break;
                    --end;
                }
            }
            // Their leading blank lines are dropped where a blank line already
            // stands before the erased section, so that blank lines do not pile up.
            const Line *before = kept.last().lastLine();
            if (!before || isBlankLine(*before))
                while (end < body.size() && isBlankLine(body.at(end)))
                    ++end;
            for (qsizetype k = end; k < body.size(); ++k)
                kept.last().append(body.at(k));
        }
        blocks = std::move(kept);
        sections.clear();
        for (qsizetype i = 1; i < blocks.size(); ++i)
            sections[blocks.at(i).folded].append(i);
        return true;
    }

    Line *lastLine()
    {
        return blocks.last().lastLine();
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
    const Line *line = doc->findKey(section, key);
    if (!line)
        return defaultValue;
    return cutValue(line->value());
}

QStringList ProfileFile::keys(const QString &section) const
{
    QStringList result;
    for (const auto &[key, value] : entries(section))
        result.append(key);
    return result;
}

QList<std::pair<QString, QString>> ProfileFile::entries(const QString &section) const
{
    QList<std::pair<QString, QString>> result;
    const auto doc = loadForReading(m_path);
    if (!doc)
        return result;
    const QList<qsizetype> *of = doc->blocksOf(section);
    if (!of)
        return result;
    QSet<QString> seen;
    for (const qsizetype b : *of) {
        for (const Line &l : doc->blocks.at(b).body) {
            if (l.kind != Line::Key)
                continue;
            // Of two equal keys the first wins.
            const QString k = foldedName(l.name);
            if (!seen.contains(k)) {
                seen.insert(k);
                result.append({l.name, cutValue(l.value())});
            }
        }
    }
    return result;
}

bool ProfileFile::hasSection(const QString &section) const
{
    const auto doc = loadForReading(m_path);
    return doc && doc->blocksOf(section);
}

namespace {

/** Reads the file for a change; an existing file that cannot be read is never replaced. */
std::optional<Document> loadForWriting(const QString &path, QString *error)
{
    QByteArray data;
    switch (load(path, &data)) {
    case LoadResult::Missing: return Document{};
    case LoadResult::Loaded: return Document::parse(data);
    case LoadResult::Unreadable: break;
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
    if (key.isEmpty() || hasLineBreak(key) || hasOuterBlanks(key) || key.contains(u'=') || key.startsWith(u'[')
        || key.startsWith(u';'))
        return QStringLiteral("invalid key name \"%1\"").arg(key);
    if (hasLineBreak(value))
        return QStringLiteral("a value cannot hold a line break");
    return {};
}

QString checkSection(const QString &section)
{
    // Only for erasing: a name that could never have been written matches nothing.
    if (section.isEmpty() || hasLineBreak(section))
        return QStringLiteral("invalid section name \"%1\"").arg(section);
    return {};
}

} // namespace

ProfileEdits &ProfileEdits::writeString(const QString &section, const QString &key, const QString &value)
{
    m_edits.append({false, section, key, value});
    return *this;
}

ProfileEdits &ProfileEdits::eraseSection(const QString &section)
{
    m_edits.append({true, section, {}, {}});
    return *this;
}

bool ProfileFile::writeString(const QString &section, const QString &key, const QString &value)
{
    return apply(ProfileEdits().writeString(section, key, value));
}

bool ProfileFile::eraseSection(const QString &section)
{
    return apply(ProfileEdits().eraseSection(section));
}

bool ProfileFile::apply(const ProfileEdits &edits)
{
    m_error.clear();
    for (const ProfileEdits::Edit &e : edits.m_edits) {
        const QString bad = e.erase ? checkSection(e.section) : checkNames(e.section, e.key, e.value);
        if (!bad.isEmpty()) {
            m_error = QStringLiteral("%1: %2").arg(m_path, bad);
            return false;
        }
    }
    if (edits.isEmpty())
        return true;
    auto doc = loadForWriting(m_path, &m_error);
    if (!doc)
        return false;

    bool changed = false;
    for (const ProfileEdits::Edit &e : edits.m_edits) {
        if (e.erase) {
            changed = doc->erase(e.section) || changed;
        } else {
            doc->write(e.section, e.key, e.value);
            changed = true;
        }
    }
    if (!changed)
        return true;
    return store(m_path, *doc, &m_error);
}

} // namespace Tabulon
