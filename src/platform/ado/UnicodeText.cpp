#include "platform/ado/UnicodeText.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>

namespace platform::ado {

namespace {

QString withoutAccents(const QString& folded)
{
    const QString decomposed = folded.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing)
            out.append(c);
    return out;
}

bool isAscii(const unsigned char* p, int size)
{
    for (int i = 0; i < size; ++i)
        if (p[i] >= 0x80)
            return false;
    return true;
}

int foldAscii(int c)
{
    return c >= 'A' && c <= 'Z' ? c + 32 : c;
}

int collate(void*, int sizeA, const void* a, int sizeB, const void* b)
{
    const auto* pa = static_cast<const unsigned char*>(a);
    const auto* pb = static_cast<const unsigned char*>(b);
    // The same bytes are the same text (a sort compares an area's name with itself on every row).
    if (sizeA == sizeB && std::memcmp(pa, pb, size_t(sizeA)) == 0)
        return 0;
    // While both texts are plain ASCII the first letters that differ without regard to case decide, whatever
    // follows them: folding, decomposing and dropping accents leave ASCII letters as they are, so compare() would
    // meet the same pair first.
    const int n = std::min(sizeA, sizeB);
    int i = 0;
    for (; i < n && (pa[i] | pb[i]) < 0x80; ++i) {
        const int ca = foldAscii(pa[i]), cb = foldAscii(pb[i]);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    // One text is the other's start and the rest of it plain ASCII: the shorter comes first.
    if (i == n && isAscii(pa + n, sizeA - n) && isAscii(pb + n, sizeB - n))
        return sizeA == sizeB ? 0 : (sizeA < sizeB ? -1 : 1);
    return UnicodeText::compare(QString::fromUtf8(static_cast<const char*>(a), sizeA),
                                QString::fromUtf8(static_cast<const char*>(b), sizeB));
}

void ucase(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const int bytes = sqlite3_value_bytes(argv[0]);
    const QByteArray upper = QString::fromUtf8(text, bytes).toUpper().toUtf8();
    sqlite3_result_text(context, upper.constData(), static_cast<int>(upper.size()), SQLITE_TRANSIENT);
}

} // namespace

int UnicodeText::compare(const QString& a, const QString& b)
{
    const QString fa = a.toCaseFolded();
    const QString fb = b.toCaseFolded();
    const int primary = QString::compare(withoutAccents(fa), withoutAccents(fb));
    if (primary != 0)
        return primary < 0 ? -1 : 1;
    const int secondary = QString::compare(fa, fb);
    return secondary < 0 ? -1 : (secondary > 0 ? 1 : 0);
}

void UnicodeText::registerOn(sqlite3* db)
{
    sqlite3_create_function_v2(db, "UCASE", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, ucase,
                               nullptr, nullptr, nullptr);
    sqlite3_create_collation_v2(db, "NOCASE", SQLITE_UTF8, nullptr, collate, nullptr);
}

} // namespace platform::ado
