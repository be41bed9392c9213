/*
 * Keeps the fonts and stamps that pages refer to by index. Each table only appends, under its own
 * mutex, so an index once returned stays valid for the table's life. Lookups hand out shared
 * pointers to const entries, which a reader can go on using without the lock while others add.
 * Fonts are found again through a key and stored once; stamps are appended as they come.
 */
#include "pagetables.h"

#include "pageformat.h"
#include "textshaper.h"

#include <QHash>
#include <QRawFont>

#include <atomic>
#include <mutex>
#include <set>
#include <vector>

namespace Tabulon {

using namespace pageformat;

// ---------------------------------------------------------------------------
// FontTable

struct FontTable::Private
{
    mutable std::mutex mutex;
    std::vector<std::shared_ptr<const FontEntry>> entries;
    // Maps a key to its place in entries; designed fonts and fallback faces share this map and one
    // run of indexes.
    QHash<QString, int> byKey;
    std::set<char32_t> missing;
    // Set once in the constructor, so id() reads it without the mutex.
    quint64 id = 0;
};

namespace {
// Counting starts at 1, so 0 is not the id of the first table.
std::atomic<quint64> g_nextTableId{1};
} // namespace

FontTable::FontTable()
    : d(std::make_unique<Private>())
{
    d->id = g_nextTableId.fetch_add(1);
}

FontTable::~FontTable() = default;

int FontTable::add(const QFont &font)
{
    const QString key = font.key();
    std::lock_guard lock(d->mutex);
    auto it = d->byKey.constFind(key);
    if (it != d->byKey.constEnd())
        return *it;
    auto e = std::make_shared<FontEntry>();
    e->font = textshaper::ownFont(font);
    const int index = int(d->entries.size());
    d->entries.push_back(std::move(e));
    d->byKey.insert(key, index);
    return index;
}

int FontTable::addFallback(const QRawFont &rawFont)
{
    if (!textshaper::hasFace(rawFont))
        return -1;
    // The leading \x01 marks a fallback key among the QFont keys in the same map, and also
    // separates the parts.
    const QString key = QStringLiteral("\x01%1\x01%2\x01%3\x01%4\x01%5")
                            .arg(rawFont.familyName(), rawFont.styleName())
                            .arg(rawFont.pixelSize())
                            .arg(int(rawFont.weight()))
                            .arg(int(rawFont.style()));
    {
        std::lock_guard lock(d->mutex);
        auto it = d->byKey.constFind(key);
        if (it != d->byKey.constEnd())
            return *it;
    }
    // The entry is built with the mutex released, so another thread can add the same face
    // meanwhile; the second lookup below keeps one entry per key.
    auto e = std::make_shared<FontEntry>();
    e->fallback = true;
    e->pixelSize = rawFont.pixelSize();
    e->font = QFont(rawFont.familyName());
    e->font.setStyleName(rawFont.styleName());
    e->font.setWeight(QFont::Weight(rawFont.weight()));
    e->font.setStyle(rawFont.style());
    // Pixels to points at 96 pixels per inch: 16 pixels become 12 points.
    e->font.setPointSizeF(rawFont.pixelSize() * 72.0 / 96.0);
    std::lock_guard lock(d->mutex);
    auto it = d->byKey.constFind(key);
    if (it != d->byKey.constEnd())
        return *it;
    const int index = int(d->entries.size());
    d->entries.push_back(std::move(e));
    d->byKey.insert(key, index);
    return index;
}

void FontTable::addMissing(const QString &characters)
{
    const QList<uint> codes = characters.toUcs4();
    std::lock_guard lock(d->mutex);
    // The set drops repeats and sorts by code point, which missingCharacters() relies on.
    d->missing.insert(codes.begin(), codes.end());
}

QString FontTable::missingCharacters() const
{
    std::lock_guard lock(d->mutex);
    QString text;
    for (const char32_t c : d->missing)
        text += QString::fromUcs4(&c, 1);
    return text;
}

int FontTable::count() const
{
    std::lock_guard lock(d->mutex);
    return int(d->entries.size());
}

QFont FontTable::font(int index) const
{
    if (auto e = entry(index))
        return e->font;
    return QFont();
}

quint64 FontTable::id() const
{
    return d->id;
}

std::shared_ptr<const FontEntry> FontTable::entry(int index) const
{
    // Needed for reading too, since an add can move the vector's storage.
    std::lock_guard lock(d->mutex);
    if (index < 0 || index >= int(d->entries.size()))
        return nullptr;
    return d->entries[size_t(index)];
}

// ---------------------------------------------------------------------------
// StampTable

struct StampTable::Private
{
    mutable std::mutex mutex;
    std::vector<std::shared_ptr<const std::string>> stamps;
};

StampTable::StampTable()
    : d(std::make_unique<Private>())
{
}

StampTable::~StampTable() = default;

// Equal items are not merged: adding the same stamp twice gives two indexes.
int StampTable::add(const std::string &items)
{
    std::lock_guard lock(d->mutex);
    d->stamps.push_back(std::make_shared<const std::string>(items));
    return int(d->stamps.size()) - 1;
}

int StampTable::count() const
{
    std::lock_guard lock(d->mutex);
    return int(d->stamps.size());
}

std::shared_ptr<const std::string> StampTable::items(int index) const
{
    std::lock_guard lock(d->mutex);
    if (index < 0 || index >= int(d->stamps.size()))
        return nullptr;
    return d->stamps[size_t(index)];
}

} // namespace Tabulon
