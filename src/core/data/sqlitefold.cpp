/*
 * Registers a case-folding SQL function on a SQLite connection by calling the C interface of the
 * library already loaded in the process. installCaseFolding checks the connection, resolves the
 * functions once through sqlite(), takes the raw handle out of Qt's driver and registers fold,
 * which SQLite then calls back with the text to fold.
 */
#include "sqlitefold.h"

#include <QByteArray>
#include <QSqlDriver>
#include <QString>
#include <QVariant>

#include <dlfcn.h>

namespace Tabulon {

namespace {

// The few functions of SQLite's C interface used here, looked up in the
// library Qt's driver has loaded: the build needs no SQLite headers, and the
// function lands in the very library that runs the driver's statements.
struct sqlite3;
struct sqlite3_context;
struct sqlite3_value;
using Function = void (*)(sqlite3_context *, int, sqlite3_value **);
using CreateFunction = int (*)(sqlite3 *, const char *, int, int, void *, Function, Function,
                               void (*)(sqlite3_context *), void (*)(void *));
using ValueType = int (*)(sqlite3_value *);
using ValueText = const unsigned char *(*)(sqlite3_value *);
using ValueBytes = int (*)(sqlite3_value *);
using ResultText = void (*)(sqlite3_context *, const char *, int, void (*)(void *));
using ResultNull = void (*)(sqlite3_context *);

constexpr int kUtf8 = 1;              // SQLITE_UTF8
constexpr int kDeterministic = 0x800; // SQLITE_DETERMINISTIC
constexpr int kNull = 5;              // SQLITE_NULL

struct Sqlite
{
    CreateFunction create = nullptr;
    ValueType type = nullptr;
    ValueText text = nullptr;
    ValueBytes bytes = nullptr;
    ResultText resultText = nullptr;
    ResultNull resultNull = nullptr;

    Sqlite()
    {
        // RTLD_NOLOAD finds the library only if it is loaded already, so no second SQLite is
        // brought in; otherwise the pointers stay null.
        void *lib = dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_NOLOAD);
        if (!lib)
            return;
        create = reinterpret_cast<CreateFunction>(dlsym(lib, "sqlite3_create_function_v2"));
        type = reinterpret_cast<ValueType>(dlsym(lib, "sqlite3_value_type"));
        text = reinterpret_cast<ValueText>(dlsym(lib, "sqlite3_value_text"));
        bytes = reinterpret_cast<ValueBytes>(dlsym(lib, "sqlite3_value_bytes"));
        resultText = reinterpret_cast<ResultText>(dlsym(lib, "sqlite3_result_text"));
        resultNull = reinterpret_cast<ResultNull>(dlsym(lib, "sqlite3_result_null"));
        dlclose(lib); // loaded by the driver, it stays
    }
    bool usable() const { return create && type && text && bytes && resultText && resultNull; }
};

// Resolved at the first call and kept, failure included: call it after a SQLite connection is
// open, as installCaseFolding does by testing the connection first.
const Sqlite &sqlite()
{
    static const Sqlite s;
    return s;
}

void fold(sqlite3_context *context, int, sqlite3_value **args)
{
    const Sqlite &s = sqlite();
    if (s.type(args[0]) == kNull) {
        s.resultNull(context);
        return;
    }
    // Text before bytes: the length must be that of the UTF-8 form this call produces.
    const auto *text = reinterpret_cast<const char *>(s.text(args[0]));
    const QByteArray folded = QString::fromUtf8(text, s.bytes(args[0])).toCaseFolded().toUtf8();
    // The -1 is SQLite's SQLITE_TRANSIENT: it copies the bytes at once, as folded is gone on
    // return.
    s.resultText(context, folded.constData(), int(folded.size()), reinterpret_cast<void (*)(void *)>(-1));
}

} // namespace

bool installCaseFolding(const QSqlDatabase &db)
{
    if (!db.isOpen() || !db.driverName().startsWith(QLatin1String("QSQLITE")) || !sqlite().usable())
        return false;
    const QVariant handle = db.driver()->handle();
    // The cast below relies on this type name.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return false;
    auto *connection = *static_cast<sqlite3 *const *>(handle.constData());
    return connection
           && sqlite().create(connection, "tabulon_fold", 1, kUtf8 | kDeterministic, nullptr, fold, nullptr, nullptr,
                              nullptr)
                  == 0;
}

} // namespace Tabulon
