/*
 * Puts a file system between SQLite and its default one, to count the bytes held by temporary
 * files. The constructor fills in the table of functions and registers it; most entries just
 * forward. open() wraps a temporary file in a File, whose write, truncate and close methods charge
 * or repay the shared m_used through take(). A refused charge makes the write fail and sets
 * m_exceeded, which stays set until reset().
 */
#include "sources/sqlite/SqliteTempBudget.h"

#include <QAtomicInteger>

namespace sources::sqlite {

namespace {

// Main databases, their journals and write-ahead logs are not in this set, so open() passes them
// on when they have a name.
constexpr int kTemporaryFiles =
    SQLITE_OPEN_TEMP_DB | SQLITE_OPEN_TEMP_JOURNAL | SQLITE_OPEN_TRANSIENT_DB | SQLITE_OPEN_SUBJOURNAL;

} // namespace

// A temporary file: the default file system's own file follows this header in the memory SQLite gives.
struct SqliteTempBudget::File {
    // Must stay the first member: SQLite sees the whole as a sqlite3_file, and of() casts that
    // pointer straight back to a File.
    sqlite3_file header;
    SqliteTempBudget* budget;
    sqlite3_int64 size;   // the bytes it holds against the budget: the end of its furthest write

    // The default file system's object begins where this one ends; szOsFile makes SQLite reserve
    // room for both.
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
    const sqlite3_io_methods* methods() { return real()->pMethods; }
    static File* of(sqlite3_file* f) { return reinterpret_cast<File*>(f); }
};

SqliteTempBudget* SqliteTempBudget::of(sqlite3_vfs* vfs) { return static_cast<SqliteTempBudget*>(vfs->pAppData); }

sqlite3_vfs* SqliteTempBudget::baseOf(sqlite3_vfs* vfs) { return of(vfs)->m_base; }

SqliteTempBudget::SqliteTempBudget(qint64 limitBytes)
    : m_limit(limitBytes)
{
    // SQLite finds a file system by name, so each object needs its own, or a connection could
    // reach another's budget.
    static QAtomicInteger<quint64> counter;
    m_base = sqlite3_vfs_find(nullptr);
    if (!m_base)
        return;
    m_name = "lumetra-read-" + QByteArray::number(++counter);
    // Version 2 adds xCurrentTimeInt64; the system call methods of version 3 are not offered.
    m_vfs.iVersion = 2;
    // With a 24-byte File and a default file of 120 bytes, SQLite would allocate 144.
    m_vfs.szOsFile = int(sizeof(File)) + m_base->szOsFile;
    m_vfs.mxPathname = m_base->mxPathname;
    // SQLite keeps this pointer and the one to m_vfs, so neither the name nor the object may move
    // while registered.
    m_vfs.zName = m_name.constData();
    m_vfs.pAppData = this;
    m_vfs.xOpen = &SqliteTempBudget::open;
    // The base gets its own pointer, not v, since it may rely on its own pAppData.
    m_vfs.xDelete = [](sqlite3_vfs* v, const char* name, int sync) { return baseOf(v)->xDelete(baseOf(v), name, sync); };
    m_vfs.xAccess = [](sqlite3_vfs* v, const char* name, int flags, int* out) {
        return baseOf(v)->xAccess(baseOf(v), name, flags, out);
    };
    m_vfs.xFullPathname = [](sqlite3_vfs* v, const char* name, int size, char* out) {
        return baseOf(v)->xFullPathname(baseOf(v), name, size, out);
    };
    // No extension is ever loaded through a source connection.
    m_vfs.xDlOpen = [](sqlite3_vfs*, const char*) -> void* { return nullptr; };
    m_vfs.xDlError = [](sqlite3_vfs*, int size, char* out) {
        if (size > 0)
            out[0] = 0;
    };
    m_vfs.xDlSym = [](sqlite3_vfs*, void*, const char*) -> void (*)(void) { return nullptr; };
    m_vfs.xDlClose = [](sqlite3_vfs*, void*) {};
    m_vfs.xRandomness = [](sqlite3_vfs* v, int size, char* out) { return baseOf(v)->xRandomness(baseOf(v), size, out); };
    m_vfs.xSleep = [](sqlite3_vfs* v, int micro) { return baseOf(v)->xSleep(baseOf(v), micro); };
    m_vfs.xCurrentTime = [](sqlite3_vfs* v, double* out) { return baseOf(v)->xCurrentTime(baseOf(v), out); };
    m_vfs.xGetLastError = [](sqlite3_vfs* v, int size, char* out) {
        return baseOf(v)->xGetLastError ? baseOf(v)->xGetLastError(baseOf(v), size, out) : 0;
    };
    m_vfs.xCurrentTimeInt64 = [](sqlite3_vfs* v, sqlite3_int64* out) {
        // A version 1 structure ends before this member, so the version is tested before it is
        // read.
        if (baseOf(v)->iVersion >= 2 && baseOf(v)->xCurrentTimeInt64)
            return baseOf(v)->xCurrentTimeInt64(baseOf(v), out);
        // The older call gives days as a fraction, and a day has 86400000 ms: 2.5 days become
        // 216000000.
        double days = 0;
        const int rc = baseOf(v)->xCurrentTime(baseOf(v), &days);
        *out = sqlite3_int64(days * 86400000.0);
        return rc;
    };
    // The 0 keeps this from becoming the default, so connections that do not name it are
    // unaffected.
    m_registered = sqlite3_vfs_register(&m_vfs, 0) == SQLITE_OK;
}

SqliteTempBudget::~SqliteTempBudget()
{
    if (m_registered)
        sqlite3_vfs_unregister(&m_vfs);
}

bool SqliteTempBudget::take(sqlite3_int64 bytes)
{
    // Giving bytes back cannot pass the limit, so no check is needed.
    if (bytes <= 0) {
        m_used.fetch_add(bytes);
        return true;
    }
    qint64 used = m_used.load();
    // If another thread changes m_used in between, the exchange fails, reloads used and the limit
    // is tested again. With a limit of 100 and 90 used, 10 bytes are granted and 11 refused; a
    // refusal leaves m_used as it was.
    do {
        if (used + bytes > m_limit) {
            m_exceeded.store(true);
            return false;
        }
    } while (!m_used.compare_exchange_weak(used, used + bytes));
    return true;
}

int SqliteTempBudget::open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags)
{
    SqliteTempBudget* self = of(vfs);
    sqlite3_vfs* base = self->m_base;
    // SQLite passes no name when it leaves naming a temporary file to the file system, so a null
    // name is counted whatever the flags. Other files are opened directly in SQLite's memory, with
    // no File header.
    if (name && !(flags & kTemporaryFiles))
        return base->xOpen(base, name, file, flags, outFlags);
    File* f = File::of(file);
    // SQLite closes a file whose methods are set even when its open failed; null keeps it from
    // calling close() on a half-made File.
    f->header.pMethods = nullptr;
    f->budget = self;
    f->size = 0;
    f->real()->pMethods = nullptr;
    const int rc = base->xOpen(base, name, f->real(), flags, outFlags);
    if (rc != SQLITE_OK) {
        // The base may set its methods and still fail, and then expects a close. SQLite sees only
        // the null header, so that close is made here.
        if (f->real()->pMethods)
            f->real()->pMethods->xClose(f->real());
        return rc;
    }
    f->header.pMethods = countedMethods();
    return SQLITE_OK;
}

int SqliteTempBudget::close(sqlite3_file* file)
{
    File* f = File::of(file);
    const int rc = f->methods()->xClose(f->real());
    // The whole charge is returned even if the base reports an error, as the file is gone for
    // SQLite either way.
    f->budget->take(-f->size);
    f->size = 0;
    return rc;
}

int SqliteTempBudget::write(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset)
{
    File* f = File::of(file);
    // Only growth past the furthest write is charged. With size 4096, writing 4096 bytes at 8192
    // ends at 12288 and costs 8192, gap included; rewriting earlier bytes costs nothing.
    const sqlite3_int64 grow = offset + amount - f->size;
    // Charged before writing, so a refused write never reaches the disk.
    if (grow > 0 && !f->budget->take(grow))
        return SQLITE_FULL;
    const int rc = f->methods()->xWrite(f->real(), data, amount, offset);
    if (grow > 0) {
        if (rc == SQLITE_OK)
            f->size += grow;
        else
            f->budget->take(-grow);
    }
    return rc;
}

int SqliteTempBudget::truncate(sqlite3_file* file, sqlite3_int64 size)
{
    File* f = File::of(file);
    const int rc = f->methods()->xTruncate(f->real(), size);
    if (rc == SQLITE_OK && size < f->size) {
        // The difference is negative, which makes take() give bytes back: from 12288 to 4096 it is
        // -8192.
        f->budget->take(size - f->size);
        f->size = size;
    }
    return rc;
}

// The methods of a temporary file: the default file system's, with the writes counted.
const sqlite3_io_methods* SqliteTempBudget::countedMethods()
{
    // One table serves the temporary files of every budget; what belongs to a single file is found
    // through File::of().
    static const sqlite3_io_methods counted = [] {
        sqlite3_io_methods m{};
        m.iVersion = 3;
        m.xClose = &SqliteTempBudget::close;
        m.xRead = [](sqlite3_file* f, void* out, int amount, sqlite3_int64 offset) {
            return File::of(f)->methods()->xRead(File::of(f)->real(), out, amount, offset);
        };
        m.xWrite = &SqliteTempBudget::write;
        m.xTruncate = &SqliteTempBudget::truncate;
        m.xSync = [](sqlite3_file* f, int flags) { return File::of(f)->methods()->xSync(File::of(f)->real(), flags); };
        m.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) {
            return File::of(f)->methods()->xFileSize(File::of(f)->real(), size);
        };
        m.xLock = [](sqlite3_file* f, int level) { return File::of(f)->methods()->xLock(File::of(f)->real(), level); };
        m.xUnlock = [](sqlite3_file* f, int level) { return File::of(f)->methods()->xUnlock(File::of(f)->real(), level); };
        m.xCheckReservedLock = [](sqlite3_file* f, int* out) {
            return File::of(f)->methods()->xCheckReservedLock(File::of(f)->real(), out);
        };
        m.xFileControl = [](sqlite3_file* f, int op, void* arg) {
            return File::of(f)->methods()->xFileControl(File::of(f)->real(), op, arg);
        };
        m.xSectorSize = [](sqlite3_file* f) { return File::of(f)->methods()->xSectorSize(File::of(f)->real()); };
        m.xDeviceCharacteristics = [](sqlite3_file* f) {
            return File::of(f)->methods()->xDeviceCharacteristics(File::of(f)->real());
        };
        // Temporary files share no memory between connections and are not mapped.
        m.xShmMap = [](sqlite3_file*, int, int, int, void volatile** out) {
            *out = nullptr;
            return SQLITE_IOERR_SHMMAP;
        };
        m.xShmLock = [](sqlite3_file*, int, int, int) { return SQLITE_IOERR_SHMLOCK; };
        m.xShmBarrier = [](sqlite3_file*) {};
        m.xShmUnmap = [](sqlite3_file*, int) { return SQLITE_OK; };
        m.xFetch = [](sqlite3_file*, sqlite3_int64, int, void** out) {
            *out = nullptr;
            // Success with a null pointer tells SQLite that no mapping is available, and it reads
            // through xRead instead.
            return SQLITE_OK;
        };
        m.xUnfetch = [](sqlite3_file*, sqlite3_int64, void*) { return SQLITE_OK; };
        return m;
    }();
    return &counted;
}

} // namespace sources::sqlite
