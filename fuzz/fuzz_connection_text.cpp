// Connection texts come from packages made elsewhere: parsing, writing back, redacting, mapping to
// a provider and checking a statement must never crash, and a parsed text must read back the same.
#include "sources/ConnectionString.h"
#include "sources/OleDbError.h"
#include "sources/ProviderRegistry.h"
#include "sources/SqlDialect.h"
#include "sources/StatementScanner.h"

#include <cstdint>
#include <cstdlib>

using namespace sources;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // The statement check under each dialect in turn, as the input's size picks it.
    static const QList<const SqlDialect*> dialects = ProviderRegistry::dialects();
    try {
        StatementScanner::check(text, *dialects[qsizetype(size % std::size_t(dialects.size()))]);
    } catch (const OleDbError&) {
    }
    ConnectionString cs;
    try {
        cs = ConnectionString::parse(text);
    } catch (const OleDbError&) {
        return 0;
    }
    const ConnectionString again = ConnectionString::parse(cs.toString());
    if (again.pairs().size() != cs.pairs().size())
        std::abort();
    for (qsizetype i = 0; i < cs.pairs().size(); ++i) {
        if (again.pairs()[i].key != cs.pairs()[i].key || again.pairs()[i].value != cs.pairs()[i].value)
            std::abort();
    }
    // The text shown redacted holds no password: read again, its password fields all hold the mask.
    try {
        for (const QString& secret : ConnectionString::parse(cs.redact(text)).secrets()) {
            if (secret != QLatin1String("***"))
                std::abort();
        }
    } catch (const OleDbError&) {
        // Redacting only shortens values: what parsed before parses after.
        std::abort();
    }
    try {
        ProviderRegistry::resolve(cs);
    } catch (const OleDbError&) {
    }
    return 0;
}
