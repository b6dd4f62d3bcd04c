/*
 * Loads the PostgreSQL client library on first use and looks up its functions by name; callers get
 * the full table or null, never a partly filled one.
 */
#include "archive_store/libpq_library.h"

#include <QLibrary>

namespace {

struct LoadedLibpq {
    LibpqFunctions functions;
    bool loaded = false;
    QString why;
};

template <typename Function>
bool resolve(QLibrary& library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(library.resolve(name));
    return function != nullptr;
}

LoadedLibpq load()
{
    LoadedLibpq result;
    // The client library's ABI name (libpq.so.5; libpq.dll on Windows).
    QLibrary library(QStringLiteral("pq"), 5);
    if (!library.load()) {
        result.why = QStringLiteral("the PostgreSQL client library cannot be loaded: ") + library.errorString();
        return result;
    }
    LibpqFunctions& f = result.functions;
    // The chain stops at the first name not found, so the pointers after it stay null and
    // errorString() speaks of that one.
    result.loaded = resolve(library, "PQconninfoParse", f.conninfoParse)
                    && resolve(library, "PQconninfoFree", f.conninfoFree) && resolve(library, "PQfreemem", f.freemem)
                    && resolve(library, "PQsetNoticeProcessor", f.setNoticeProcessor)
                    && resolve(library, "PQstatus", f.status) && resolve(library, "PQerrorMessage", f.errorMessage)
                    && resolve(library, "PQsocket", f.socket);
    if (!result.loaded)
        result.why = QStringLiteral("the PostgreSQL client library is too old: ") + library.errorString();
    // Kept loaded for the rest of the run (QLibrary's destructor does not unload).
    return result;
}

}   // namespace

const LibpqFunctions* libpq(QString* why)
{
    // C++ runs this initialiser once even when threads race here; a failed load is kept too, so a
    // library installed later is found only after a restart.
    static const LoadedLibpq loaded = load();
    if (!loaded.loaded && why)
        *why = loaded.why;
    return loaded.loaded ? &loaded.functions : nullptr;
}
