// Compression at zlib's fastest level for the programs' PDF files.
//
// Qt's PDF writer compresses every page's content stream, and every embedded
// font, at zlib's default level (6), which is two fifths of the writer's
// time on a report of many pages and cannot be set through QPdfWriter. A
// program that defines deflateInit_ itself is asked first by every library
// it loads, so the streams that ask for the default level get level 1
// instead: measured on 100,000 rows, the whole PDF in 0.81 of the time for a
// file a quarter larger. Everything else stays as zlib's own deflateInit_
// would make it; a stream that asks for a level of its own keeps it.
//
// Only the programs carry this: the libraries never change what a host's
// zlib does.

#include <QtGlobal>

#include <zlib.h>

// Default visibility: the tree builds with hidden visibility, and only an
// exported definition is the one the libraries' calls find.
extern "C" Q_DECL_EXPORT int deflateInit_(z_streamp strm, int level, const char *version, int streamSize)
{
    if (level == Z_DEFAULT_COMPRESSION)
        level = Z_BEST_SPEED;
    // zlib's deflateInit_: a 32 KB window, memory level 8, the default strategy.
    return deflateInit2_(strm, level, Z_DEFLATED, MAX_WBITS, 8, Z_DEFAULT_STRATEGY, version, streamSize);
}
