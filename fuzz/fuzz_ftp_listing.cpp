// Feeds arbitrary folder listings, line by line, to the FTP listing reader: it may not crash, and
// every entry it reads must have a name and a size that make sense.
#include "platform/FtpListing.h"

#include <QByteArrayList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray listing(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const QByteArray& line : listing.split('\n')) {
        const auto entry = platform::FtpListing::parseLine(line.endsWith('\r') ? line.chopped(1) : line);
        if (!entry)
            continue;
        if (entry->name.isEmpty())
            std::abort();
        if (entry->kind == platform::FtpListing::Kind::File && entry->size < 0)
            std::abort();
    }
    return 0;
}
