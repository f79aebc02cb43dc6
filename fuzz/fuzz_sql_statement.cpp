// Source statements come from packages made elsewhere: our reading of them in every dialect must never
// crash or loop, and each token must lie inside the text, after the one before it.
#include "sources/OleDbError.h"
#include "sources/ProviderRegistry.h"
#include "sources/SqlDialect.h"
#include "sources/SqlTokenizer.h"
#include "sources/StatementScanner.h"

#include <cstdint>
#include <cstdlib>

using namespace sources;

namespace {

void readAs(const QString& text, const SqlDialect& dialect, int serverVersion)
{
    try {
        qsizetype end = 0;
        for (const SqlToken& t : SqlTokenizer::tokenize(text, dialect, serverVersion)) {
            if (t.position < end || t.length <= 0 || t.position + t.length > text.size())
                std::abort();
            end = t.position + t.length;
        }
    } catch (const OleDbError&) {
    }
    const auto quietly = [](auto check) {
        try {
            check();
        } catch (const OleDbError&) {
        }
    };
    quietly([&] { StatementScanner::check(text, dialect, serverVersion); });
    quietly([&] { StatementScanner::checkNestable(text, dialect, serverVersion); });
    quietly([&] { StatementScanner::checkExpression(text, dialect, serverVersion); });
    quietly([&] { StatementScanner::calledFunctions(text, dialect, serverVersion); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    static const QList<const SqlDialect*> dialects = ProviderRegistry::dialects();
    for (const SqlDialect* dialect : dialects) {
        readAs(text, *dialect, 0);
        // Version comments read differently once the server's version is known.
        if (dialect->executableComments)
            readAs(text, *dialect, 101106);
    }
    StatementScanner::beginsWithSelection(text);
    return 0;
}
