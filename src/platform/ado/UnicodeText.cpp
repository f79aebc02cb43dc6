#include "platform/ado/UnicodeText.h"

#include <sqlite3.h>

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

bool isAscii(const void* data, int size)
{
    const auto* p = static_cast<const unsigned char*>(data);
    for (int i = 0; i < size; ++i)
        if (p[i] >= 0x80)
            return false;
    return true;
}

int collate(void*, int sizeA, const void* a, int sizeB, const void* b)
{
    // Plain ASCII needs no normalisation: compare case-insensitively byte by byte.
    if (isAscii(a, sizeA) && isAscii(b, sizeB)) {
        const auto* pa = static_cast<const unsigned char*>(a);
        const auto* pb = static_cast<const unsigned char*>(b);
        const int n = std::min(sizeA, sizeB);
        for (int i = 0; i < n; ++i) {
            int ca = pa[i], cb = pb[i];
            if (ca >= 'A' && ca <= 'Z') ca += 32;
            if (cb >= 'A' && cb <= 'Z') cb += 32;
            if (ca != cb)
                return ca < cb ? -1 : 1;
        }
        return sizeA == sizeB ? 0 : (sizeA < sizeB ? -1 : 1);
    }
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
