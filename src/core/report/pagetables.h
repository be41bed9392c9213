#pragma once

#include <QFont>
#include <QString>
#include <QtGlobal>

#include <memory>
#include <string>

class QRawFont;

namespace Tabulon {

namespace pageformat {
struct FontEntry;
}

/**
 * The fonts the pages of one production draw in, indexed from 0: the fonts as
 * designed, and the fallback faces met while shaping. Entries are added by the
 * producing thread and read by any; an entry never changes once added.
 */
class FontTable
{
public:
    FontTable();
    ~FontTable();
    FontTable(const FontTable &) = delete;
    FontTable &operator=(const FontTable &) = delete;

    /** Index of the font, adding it when new. */
    int add(const QFont &font);
    int count() const;
    QFont font(int index) const;

    /** Internal: an identity that no other table in this process shares, and the entries. */
    quint64 id() const;
    std::shared_ptr<const pageformat::FontEntry> entry(int index) const;
    /**
     * Internal: the index of a fallback face met while shaping, adding it when
     * new; -1 for the stand-in of characters no installed font has (see
     * textshaper::hasFace), which is drawn in the text's own font.
     */
    int addFallback(const QRawFont &rawFont);

    /** Notes characters of the pages that no installed font has (drawn as the missing-glyph box). */
    void addMissing(const QString &characters);
    /** The characters noted by addMissing(), each once, in Unicode order. */
    QString missingCharacters() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

/**
 * The stamps of one production's pages: groups of lines and rectangles (the
 * rules of a band) kept once as encoded items and drawn again on every row that
 * refers to them. Added by the producing thread and read by any; a stamp never
 * changes once added.
 */
class StampTable
{
public:
    StampTable();
    ~StampTable();
    StampTable(const StampTable &) = delete;
    StampTable &operator=(const StampTable &) = delete;

    /** Keeps the encoded lines and rectangles of a stamp; returns its index. */
    int add(const std::string &items);
    int count() const;
    /** The encoded items of a stamp; null when there is none of that index. */
    std::shared_ptr<const std::string> items(int index) const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace Tabulon
