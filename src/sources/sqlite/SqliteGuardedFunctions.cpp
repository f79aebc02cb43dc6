/*
 * Puts replacements for instr, replace, trim, like, glob and printf on a SQLite connection, so
 * that long texts cannot hold one step far beyond the statement's limits. install() registers them
 * with their settings as user data, which SQLite hands back at a call and frees through destroy().
 * The trim and pattern loops add up their work in a Watch, which now and then asks the guard
 * whether the statement must stop, and then fail with an error. instr and replace do without a
 * clock and lean on memmem, while printf is screened and then run on a private connection. The
 * guard is held by plain pointer, so it must outlive the connection.
 */
#include "sources/sqlite/SqliteGuardedFunctions.h"

#include "sources/sqlite/SqliteGuard.h"

#include <QByteArray>
#include <QHash>

#include <sqlite3.h>

#include <cstring>
#include <memory>
#include <vector>

// The loops below follow SQLite's own functions (func.c and utf.c of SQLite 3.40) step by step, so that
// every result is the one SQLite gives; only the searches and the time checks differ.
namespace sources::sqlite {

namespace {

using Byte = unsigned char;

// How often a loop looks at the clock: every this many units of work.
constexpr int kWorkPerCheck = 1 << 14;

// Counts work and reports when the guard's time limit has passed.
class Watch {
public:
    explicit Watch(SqliteGuard* guard)
        : m_guard(guard)
    {
    }
    bool expired(int work = 1)
    {
        // Units add up over calls until 16384 is reached, so the clock is read rarely: with 100
        // units a call, the 164th call (16400) is the first to look.
        m_work += work;
        if (m_work < kWorkPerCheck)
            return false;
        m_work = 0;
        // Also true when the connection was interrupted from another thread, not just at the
        // deadline.
        return m_guard->expired();
    }

private:
    // Not owned.
    SqliteGuard* m_guard;
    int m_work = 0;
};

// Sets a general error with this text; the guard's timedOut() tells a passed limit from an
// interruption. The caller returns at once, so that no later result replaces the error.
void failTimedOut(sqlite3_context* ctx) { sqlite3_result_error(ctx, "interrupted", -1); }

bool isContinuation(Byte b) { return (b & 0xc0) == 0x80; }

// SQLite's reading of one UTF-8 character: any lead byte takes every continuation byte after it.
quint32 readUtf8(const Byte** pz)
{
    static const Byte trans1[] = {
        0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f,
        0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x1b, 0x1c, 0x1d, 0x1e, 0x1f,
        0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f,
        0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x00, 0x01, 0x02, 0x03, 0x00, 0x01, 0x00, 0x00,
    };
    // At the end of the text this returns 0 and still moves past the terminator, so a caller must
    // not read on after a 0.
    quint32 c = *((*pz)++);
    if (c >= 0xc0) {
        // The lead byte is 0xc0 to 0xff here, which gives an index from 0 to 63 in the table.
        c = trans1[c - 0xc0];
        // No count of continuation bytes is enforced; the terminating zero is no continuation byte
        // and ends the loop.
        while (isContinuation(**pz))
            c = (c << 6) + (0x3f & *((*pz)++));
        // Values below 0x80 from a multi-byte form, surrogates, and code points ending in FFFE or
        // FFFF become the replacement character U+FFFD.
        if (c < 0x80 || (c & 0xFFFFF800) == 0xD800 || (c & 0xFFFFFFFE) == 0xFFFE)
            c = 0xFFFD;
    }
    return c;
}

// Steps exactly as readUtf8 does, without working out the value. Must not be called at the
// terminator, which it would pass.
void skipUtf8(const Byte** pz)
{
    if (*((*pz)++) >= 0xc0)
        while (isContinuation(**pz))
            ++*pz;
}

quint32 asciiLower(quint32 c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

// The -1 asks for the limit and leaves it unchanged.
int lengthLimit(sqlite3_context* ctx) { return sqlite3_limit(sqlite3_context_db_handle(ctx), SQLITE_LIMIT_LENGTH, -1); }

// instr(X, Y): the first place of Y in X, counted in characters (bytes for two blobs), 0 when absent.
void instrFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const int typeHaystack = sqlite3_value_type(argv[0]);
    const int typeNeedle = sqlite3_value_type(argv[1]);
    // Returning without setting a result gives NULL.
    if (typeHaystack == SQLITE_NULL || typeNeedle == SQLITE_NULL)
        return;
    const bool isText = !(typeHaystack == SQLITE_BLOB && typeNeedle == SQLITE_BLOB);
    // A blob beside a text is read as text; copies keep the arguments as they were.
    sqlite3_value* haystackValue = isText ? sqlite3_value_dup(argv[0]) : argv[0];
    sqlite3_value* needleValue = isText ? sqlite3_value_dup(argv[1]) : argv[1];
    // The text or blob must be fetched before the byte count is asked for, because the conversion
    // to text can change the count.
    const auto bytesOf = [&](sqlite3_value* v) {
        return static_cast<const Byte*>(isText ? sqlite3_value_text(v) : sqlite3_value_blob(v));
    };
    const Byte* hay = haystackValue ? bytesOf(haystackValue) : nullptr;
    const Byte* needle = needleValue ? bytesOf(needleValue) : nullptr;
    const int nHay = haystackValue ? sqlite3_value_bytes(haystackValue) : 0;
    const int nNeedle = needleValue ? sqlite3_value_bytes(needleValue) : 0;
    // Stays 1 for an empty needle, which is found at the start of whatever it is sought in.
    int result = 1;
    // An empty blob may come as a null pointer, so a null haystack counts as out of memory only
    // when it has bytes. The result -1 keeps the error from being overwritten below.
    if (nNeedle > 0 && ((!hay && nHay > 0) || !needle)) {
        sqlite3_result_error_nomem(ctx);
        result = -1;
    } else if (nNeedle > 0) {
        // SQLite tries the first byte and then the first byte of each character; a text whose first byte
        // continues a character can only be found at the very start.
        const Byte* found = nullptr;
        if (isText && isContinuation(needle[0]))
            found = nNeedle <= nHay && std::memcmp(hay, needle, size_t(nNeedle)) == 0 ? hay : nullptr;
        else if (nNeedle <= nHay)
            found = static_cast<const Byte*>(memmem(hay, size_t(nHay), needle, size_t(nNeedle)));
        if (!found) {
            result = 0;
        } else if (!isText || found == hay) {
            result = int(found - hay) + 1;
        } else {
            // The first character is already behind the hit, so counting starts at 2 and adds one
            // for each later character that begins before it. In "aéb" (bytes 61 c3 a9 62) "b"
            // lies at offset 3: c3 adds one, a9 none, which gives 3.
            result = 2;
            for (const Byte* p = hay + 1; p < found; ++p)
                result += isContinuation(*p) ? 0 : 1;
        }
    }
    if (result >= 0)
        sqlite3_result_int(ctx, result);
    // The copies belong to this call; for two blobs the values are SQLite's own and must not be
    // freed.
    if (isText) {
        sqlite3_value_free(haystackValue);
        sqlite3_value_free(needleValue);
    }
}

// replace(X, Y, Z): every Y in X, from the left and without overlap, replaced by Z.
void replaceFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const Byte* str = sqlite3_value_text(argv[0]);
    if (!str)
        return;
    const int nStr = sqlite3_value_bytes(argv[0]);
    const Byte* pattern = sqlite3_value_text(argv[1]);
    if (!pattern)
        return;
    const int nPattern = sqlite3_value_bytes(argv[1]);
    // An empty pattern must leave here: its hits would have no length, and the search below would
    // never move on. Z is not looked at yet, so a NULL Z does not matter in this case.
    if (nPattern == 0 || pattern[0] == 0) {
        sqlite3_result_value(ctx, argv[0]);
        return;
    }
    const Byte* rep = sqlite3_value_text(argv[2]);
    if (!rep)
        return;
    const int nRep = sqlite3_value_bytes(argv[2]);
    std::vector<int> places;
    // The places are gathered first, so that the final length is known before anything is built.
    for (int i = 0; i + nPattern <= nStr;) {
        const void* hit = memmem(str + i, size_t(nStr - i), pattern, size_t(nPattern));
        if (!hit)
            break;
        places.push_back(int(static_cast<const Byte*>(hit) - str));
        // Going on behind the whole hit keeps hits from overlapping: for "aa" in "aaa" the only
        // place is 0, as 2 + 2 is more than 3.
        i = places.back() + nPattern;
    }
    // Reckoned in 64 bits, since many hits times a long replacement would overflow an int. "aaa"
    // with "aa" replaced by "b" gives 3 + 1 * (1 - 2) = 2.
    const qint64 length = qint64(nStr) + qint64(places.size()) * (nRep - nPattern);
    if (length > lengthLimit(ctx)) {
        sqlite3_result_error_toobig(ctx);
        return;
    }
    QByteArray out;
    out.reserve(qsizetype(length));
    int from = 0;
    for (const int p : places) {
        out.append(reinterpret_cast<const char*>(str + from), p - from);
        out.append(reinterpret_cast<const char*>(rep), nRep);
        from = p + nPattern;
    }
    // The rest after the last hit, or the whole of X when there was none.
    out.append(reinterpret_cast<const char*>(str + from), nStr - from);
    // SQLite must take a copy, because the buffer ends with this call.
    sqlite3_result_text(ctx, out.constData(), int(out.size()), SQLITE_TRANSIENT);
}

// trim(X, Y), ltrim(X, Y), rtrim(X, Y): the characters of Y taken off the ends of X. The user data holds
// 1 (left), 2 (right) or 3 (both).
struct TrimData {
    SqliteGuard* guard;
    // Bit 1 trims the left end, bit 2 the right.
    int sides;
};

void trimFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const TrimData* data = static_cast<const TrimData*>(sqlite3_user_data(ctx));
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return;
    const Byte* in = sqlite3_value_text(argv[0]);
    if (!in)
        return;
    unsigned int nIn = unsigned(sqlite3_value_bytes(argv[0]));
    const Byte* set = sqlite3_value_text(argv[1]);
    if (!set)
        return;
    // Y is split into its characters once, as pointers into its text with their byte lengths. The
    // split ends at the first zero byte.
    std::vector<const Byte*> chars;
    std::vector<unsigned int> lengths;
    for (const Byte* z = set; *z;) {
        chars.push_back(z);
        skipUtf8(&z);
        lengths.push_back(unsigned(z - chars.back()));
    }
    Watch watch(data->guard);
    // Looks for a character of Y at the given place, or ending there when fromEnd is set, and
    // leaves its byte length in length. It sees nIn by reference, so the loops must keep nIn
    // current: the length test is what stops a comparison from running outside the remaining text.
    const auto inSet = [&](const Byte* at, bool fromEnd, unsigned int* length) {
        for (std::size_t i = 0; i < chars.size(); ++i) {
            *length = lengths[i];
            if (*length <= nIn && std::memcmp(fromEnd ? at - *length : at, chars[i], *length) == 0)
                return true;
        }
        return false;
    };
    unsigned int length = 0;
    if (!chars.empty() && (data->sides & 1)) {
        while (nIn > 0 && inSet(in, false, &length)) {
            in += length;
            nIn -= length;
            // One round may compare against the whole of Y, so it counts as many units as Y has
            // characters.
            if (watch.expired(int(chars.size()))) {
                failTimedOut(ctx);
                return;
            }
        }
    }
    // Works on what the left side left over; a text already used up has nIn 0 and skips the loop.
    if (!chars.empty() && (data->sides & 2)) {
        while (nIn > 0 && inSet(in + nIn, true, &length)) {
            nIn -= length;
            if (watch.expired(int(chars.size()))) {
                failTimedOut(ctx);
                return;
            }
        }
    }
    sqlite3_result_text(ctx, reinterpret_cast<const char*>(in), int(nIn), SQLITE_TRANSIENT);
}

// like(P, S) and like(P, S, E) case-blind for ASCII; glob(P, S) with "*", "?" and "[...]".
struct PatternData {
    SqliteGuard* guard;
    // A wildcard set to 0 is switched off, because 0 is also the end of the pattern and so never
    // reaches the comparison as a character.
    quint32 matchAll;
    quint32 matchOne;
    // "[" for glob and 0 for like; compare() takes 0 to mean that matchOther is an escape
    // character and not the start of a set.
    quint32 matchSet;
    bool noCase;
};

// NoMatch means that this starting place failed and an enclosing wildcard may try a later one.
// NoWildcardMatch means that no later place can help, so it ends the whole search, as Matched and
// TimedOut do.
enum Match { Matched, NoMatch, NoWildcardMatch, TimedOut };

quint32 readPattern(const Byte** pz) { return **pz < 0x80 ? *((*pz)++) : readUtf8(pz); }

// Matches the rest of the pattern against the rest of the string, both ended by a zero byte. It
// calls itself only after a matchAll wildcard, so the depth is bounded by the wildcards in the
// pattern. The levels share one Watch, so that the work of nested retries adds up.
Match compare(const Byte* pattern, const Byte* string, const PatternData& info, quint32 matchOther, Watch& watch)
{
    const quint32 matchOne = info.matchOne;
    const quint32 matchAll = info.matchAll;
    // The place just behind an escaped character, by which a literal "_" is told from the wildcard
    // further down.
    const Byte* escaped = nullptr;
    quint32 c = 0;
    quint32 c2 = 0;
    while ((c = readPattern(&pattern)) != 0) {
        if (watch.expired())
            return TimedOut;
        if (c == matchAll) {
            // Takes a run of wildcards as one, with a character of the string used up for each
            // matchOne in it. The test for 0 matters when matchOne is switched off: the end of the
            // pattern would otherwise pass for it and be read over.
            while ((c = readPattern(&pattern)) == matchAll || (c == matchOne && matchOne != 0)) {
                if (c == matchOne && readUtf8(&string) == 0)
                    return NoWildcardMatch;
            }
            // A wildcard at the end takes whatever is left of the string.
            if (c == 0)
                return Matched;
            if (c == matchOther) {
                if (info.matchSet == 0) {
                    // The escaped character itself becomes the one to search for below.
                    c = readUtf8(&pattern);
                    if (c == 0)
                        return NoWildcardMatch;
                } else {
                    while (*string) {
                        // A set has no single character to search for, so each place is tried in
                        // turn. One byte back is the "[" again, which the deeper call must see.
                        const Match m = compare(&pattern[-1], string, info, matchOther, watch);
                        if (m != NoMatch)
                            return m;
                        skipUtf8(&string);
                    }
                    return NoWildcardMatch;
                }
            }
            if (c < 0x80) {
                // The bytes where strcspn stops: "Aa" for an "a" without regard to case, or just
                // the character itself, as the second place then stays zero.
                char stop[3] = {char(c), 0, 0};
                if (info.noCase) {
                    stop[0] = char(c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c);
                    stop[1] = char(asciiLower(c));
                }
                for (;;) {
                    string += std::strcspn(reinterpret_cast<const char*>(string), stop);
                    if (string[0] == 0)
                        break;
                    // Both sides now stand behind the matched character, and the deeper call
                    // compares what follows.
                    ++string;
                    const Match m = compare(pattern, string, info, matchOther, watch);
                    if (m != NoMatch)
                        return m;
                }
            } else {
                while ((c2 = readPattern(&string)) != 0) {
                    if (c2 != c)
                        continue;
                    const Match m = compare(pattern, string, info, matchOther, watch);
                    if (m != NoMatch)
                        return m;
                }
            }
            // The needed character does not occur again, so an earlier wildcard that takes more of
            // the string cannot succeed either.
            return NoWildcardMatch;
        }
        if (c == matchOther) {
            if (info.matchSet == 0) {
                c = readUtf8(&pattern);
                if (c == 0)
                    return NoMatch;
                escaped = pattern;
            } else {
                quint32 prior = 0;
                bool seen = false;
                bool invert = false;
                c = readUtf8(&string);
                if (c == 0)
                    return NoMatch;
                c2 = readUtf8(&pattern);
                if (c2 == '^') {
                    invert = true;
                    c2 = readUtf8(&pattern);
                }
                // A "]" right after "[" or "[^" is a member of the set and does not close it.
                if (c2 == ']') {
                    if (c == ']')
                        seen = true;
                    c2 = readUtf8(&pattern);
                }
                while (c2 && c2 != ']') {
                    // A "-" makes a range only between two characters; at the start, before the
                    // closing "]" or right after a range it stands for itself. With "[a-c]" and
                    // "b", prior is 97 and c2 becomes 99, so 98 lies within.
                    if (c2 == '-' && pattern[0] != ']' && pattern[0] != 0 && prior > 0) {
                        c2 = readUtf8(&pattern);
                        if (c >= prior && c <= c2)
                            seen = true;
                        prior = 0;
                    } else {
                        if (c == c2)
                            seen = true;
                        prior = c2;
                    }
                    c2 = readUtf8(&pattern);
                }
                // Fails for a set that is never closed, for a character not in a plain set, and
                // for one in an inverted set.
                if (c2 == 0 || seen == invert)
                    return NoMatch;
                continue;
            }
        }
        // At the end of the string c2 is 0, which none of the tests below accepts, so nothing is
        // read past the terminator.
        c2 = readPattern(&string);
        if (c == c2)
            continue;
        if (info.noCase && c < 0x80 && c2 < 0x80 && asciiLower(c) == asciiLower(c2))
            continue;
        if (c == matchOne && pattern != escaped && c2 != 0)
            continue;
        return NoMatch;
    }
    // The pattern is used up, so the string must be too: "a" does not match "ab".
    return *string == 0 ? Matched : NoMatch;
}

int utf8Characters(const Byte* z)
{
    int n = 0;
    while (*z) {
        skipUtf8(&z);
        ++n;
    }
    return n;
}

void patternFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    // A copy, because an ESCAPE character may switch off a wildcard for this call, while the
    // registered settings serve later calls.
    PatternData info = *static_cast<const PatternData*>(sqlite3_user_data(ctx));
    const Byte* pattern = sqlite3_value_text(argv[0]);
    const Byte* string = sqlite3_value_text(argv[1]);
    const int nPattern = sqlite3_value_bytes(argv[0]);
    // Bounds the pattern before compare() runs, and with it the depth of its recursion.
    if (nPattern > sqlite3_limit(sqlite3_context_db_handle(ctx), SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1)) {
        sqlite3_result_error(ctx, "LIKE or GLOB pattern too complex", -1);
        return;
    }
    quint32 escape = info.matchSet;
    if (argc == 3) {
        const Byte* e = sqlite3_value_text(argv[2]);
        if (!e)
            return;
        if (utf8Characters(e) != 1) {
            sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
            return;
        }
        escape = readUtf8(&e);
        // An escape character that is also a wildcard loses its wildcard meaning: 'a%%' with "%"
        // as escape matches just the text "a%".
        if (escape == info.matchAll)
            info.matchAll = 0;
        if (escape == info.matchOne)
            info.matchOne = 0;
    }
    // Comes after the checks above, so a bad ESCAPE is an error even when the string is NULL.
    if (!pattern || !string)
        return;
    Watch watch(info.guard);
    const Match m = compare(pattern, string, info, escape, watch);
    if (m == TimedOut)
        failTimedOut(ctx);
    else
        sqlite3_result_int(ctx, m == Matched ? 1 : 0);
}

// SQLite calls this when the function is replaced, when the connection closes and when the
// registration fails, so the settings are SQLite's from the registering call on.
template <typename T>
void destroy(void* p)
{
    delete static_cast<T*>(p);
}

// printf() and format(): SQLite's own repeats a %c once per unit of its precision, long after the value has
// passed the length limit (2e9 times takes tens of seconds in one step). A %c whose precision is above the
// limit is refused; everything else is handed to SQLite's own function on a private in-memory connection
// with the same length limit, so the results stay SQLite's.
class Printf {
public:
    explicit Printf(const char* name)
        : m_name(name)
    {
        if (sqlite3_open_v2(":memory:", &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY, nullptr) != SQLITE_OK) {
            // SQLite can hand out a connection even when opening fails, and it has to be closed as
            // well.
            sqlite3_close(m_db);
            m_db = nullptr;
            return;
        }
        sqlite3_limit(m_db, SQLITE_LIMIT_LENGTH, SqliteGuard::MaxLength);
    }
    ~Printf()
    {
        // Statements go first: sqlite3_close refuses a connection that still has some.
        for (sqlite3_stmt* stmt : m_statements)
            sqlite3_finalize(stmt);
        sqlite3_close(m_db);
    }
    Printf(const Printf&) = delete;
    Printf& operator=(const Printf&) = delete;

    bool ready() const { return m_db != nullptr; }

    void call(sqlite3_context* ctx, int argc, sqlite3_value** argv)
    {
        // Without arguments there is no format to look at, and argv[0] must not be read.
        if (argc > 0 && repeatsTooLong(argc, argv)) {
            sqlite3_result_error_toobig(ctx);
            return;
        }
        sqlite3_stmt* stmt = statement(argc);
        if (!stmt) {
            sqlite3_result_error(ctx, sqlite3_errmsg(m_db), -1);
            return;
        }
        // Parameters count from 1, arguments from 0.
        for (int i = 0; i < argc; ++i)
            sqlite3_bind_value(stmt, i + 1, argv[i]);
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW)
            sqlite3_result_value(ctx, sqlite3_column_value(stmt, 0));
        else if (sqlite3_errcode(m_db) == SQLITE_TOOBIG)
            sqlite3_result_error_toobig(ctx);
        else
            sqlite3_result_error(ctx, sqlite3_errmsg(m_db), -1);
        // Comes after the result was copied, since the column's value lasts only until the reset.
        // Clearing the bindings lets go of the arguments, which may be large, while the statement
        // waits for its next use.
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }

private:
    // True when a %c of the format repeats its character more often than a value may be long. Widths,
    // flags and precisions are read as SQLite reads them; "*" takes the next argument.
    static bool repeatsTooLong(int argc, sqlite3_value** argv)
    {
        const Byte* f = sqlite3_value_text(argv[0]);
        // The argument that the next conversion or "*" takes; it has to keep step with SQLite's
        // own count, or the wrong value would be read as a precision.
        int next = 1;
        const auto number = [&](const Byte*& p) -> qint64 {
            if (*p == '*') {
                ++p;
                const qint64 v = next < argc ? sqlite3_value_int64(argv[next]) : 0;
                ++next;
                return v < 0 ? -v : v;
            }
            qint64 v = 0;
            while (*p >= '0' && *p <= '9') {
                // Held at 2 to the power of 40, which a long run of digits cannot overflow and
                // which is still far above MaxLength.
                v = qMin<qint64>(v * 10 + (*p - '0'), qint64(1) << 40);
                ++p;
            }
            return v;
        };
        for (const Byte* p = f; p && *p; ++p) {
            if (*p != '%')
                continue;
            ++p;
            while (*p && std::strchr("-+ #!0,", *p))
                ++p;
            // The width's value does not matter here, but a "*" in its place uses up an argument.
            number(p);
            qint64 precision = 0;
            if (*p == '.') {
                ++p;
                precision = number(p);
            }
            while (*p == 'l')
                ++p;
            if (!*p)
                break;
            // MaxLength is 16777216. For '%*d%.*c' with 5, 7, 20000000 and 'x', the width takes
            // argument 1, "d" argument 2 and the precision argument 3, so the call is refused.
            if (*p == 'c' && precision > SqliteGuard::MaxLength)
                return true;
            // "%%" takes no argument.
            if (*p != '%')
                ++next;
        }
        return false;
    }

    // Prepares one statement per argument count and keeps it until the destructor. For two
    // arguments the text is "SELECT printf(?1,?2)". The name goes in unquoted, which holds for the
    // fixed names install() passes.
    sqlite3_stmt* statement(int argc)
    {
        if (sqlite3_stmt* stmt = m_statements.value(argc))
            return stmt;
        QByteArray sql = QByteArray("SELECT ") + m_name + '(';
        for (int i = 1; i <= argc; ++i)
            sql += (i > 1 ? ",?" : "?") + QByteArray::number(i);
        sql += ')';
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), &stmt, nullptr) != SQLITE_OK)
            return nullptr;
        m_statements.insert(argc, stmt);
        return stmt;
    }

    QByteArray m_name;
    sqlite3* m_db = nullptr;
    QHash<int, sqlite3_stmt*> m_statements;  // by argument count
};

void printfFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    static_cast<Printf*>(sqlite3_user_data(ctx))->call(ctx, argc, argv);
}

} // namespace

// Replaces the built-in functions by name and argument count, so trim(X) with one argument stays
// SQLite's own. The first failure stops the later registrations and gives false; functions
// registered before it stay in place.
bool SqliteGuardedFunctions::install(sqlite3* db, SqliteGuard* guard)
{
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    bool ok = sqlite3_create_function_v2(db, "instr", 2, flags, nullptr, instrFunction, nullptr, nullptr, nullptr) == SQLITE_OK
        && sqlite3_create_function_v2(db, "replace", 3, flags, nullptr, replaceFunction, nullptr, nullptr, nullptr) == SQLITE_OK;
    const std::pair<const char*, int> trims[] = {{"ltrim", 1}, {"rtrim", 2}, {"trim", 3}};
    for (const auto& [name, sides] : trims)
        ok = ok && sqlite3_create_function_v2(db, name, 2, flags, new TrimData{guard, sides}, trimFunction, nullptr,
                                              nullptr, destroy<TrimData>) == SQLITE_OK;
    // Templates only: each registration gets its own copy, as destroy() frees them one by one.
    const PatternData like{guard, '%', '_', 0, true};
    const PatternData glob{guard, '*', '?', '[', false};
    for (int args : {2, 3})
        ok = ok && sqlite3_create_function_v2(db, "like", args, flags, new PatternData(like), patternFunction, nullptr,
                                              nullptr, destroy<PatternData>) == SQLITE_OK;
    ok = ok && sqlite3_create_function_v2(db, "glob", 2, flags, new PatternData(glob), patternFunction, nullptr,
                                          nullptr, destroy<PatternData>) == SQLITE_OK;
    for (const char* name : {"printf", "format"}) {
        auto guarded = std::make_unique<Printf>(name);
        // Ownership passes to SQLite only when this point is reached; after an earlier failure the
        // unique_ptr frees the object. The -1 accepts any number of arguments.
        ok = ok && guarded->ready()
            && sqlite3_create_function_v2(db, name, -1, flags, guarded.release(), printfFunction, nullptr, nullptr,
                                          destroy<Printf>) == SQLITE_OK;
    }
    return ok;
}

} // namespace sources::sqlite
