/*
 * Reads one line of a folder listing by trying two patterns in turn, the Unix layout first and the
 * DOS layout only when that one does not match. Both are anchored at both ends, so a line that
 * fits neither as a whole gives nothing instead of a half-filled entry.
 */
#include "platform/FtpListing.h"

#include <QRegularExpression>
#include <QStringDecoder>

namespace platform {

namespace {

// -rw-r--r--    1 ftp      ftp          5000 Dec 14 15:19 vendas.lum
// The size is the number right before the month; one blank separates the date from the name.
const QRegularExpression& unixLine()
{
    // The lazy part before the size lets the owner and group columns vary. In the sample, 1 is
    // passed over because no day number follows "ftp", and 5000 is taken.
    static const QRegularExpression re(QStringLiteral(
        R"(^([-dlbcps])[-rwxsStTl+.@]{9,11}\s+.*?(\d+)\s+[A-Za-z]{3}\s+\d{1,2}\s+(?:\d{1,2}:\d{2}|\d{4}) (.+)$)"));
    return re;
}

// 12-14-26  03:19PM                 5000 vendas.lum
// 12-14-2026  15:19       <DIR>          antigos
const QRegularExpression& dosLine()
{
    static const QRegularExpression re(QStringLiteral(
        R"(^\d{2}-\d{2}-\d{2,4}\s+\d{1,2}:\d{2}\s*(?:[AaPp][Mm])?\s+(<DIR>|\d+)\s+(.+)$)"));
    return re;
}

} // namespace

std::optional<FtpListing::Entry> FtpListing::parseLine(const QByteArray& line)
{
    // Stateless makes a character cut off at the end of the line an error instead of the start of
    // a next call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(line);
    if (utf8.hasError())
        return std::nullopt;

    Entry entry;
    if (const auto m = unixLine().match(text); m.hasMatch()) {
        const QChar type = m.captured(1).at(0);
        entry.kind = type == QLatin1Char('-') ? Kind::File
                   : type == QLatin1Char('d') ? Kind::Folder
                   : type == QLatin1Char('l') ? Kind::Link
                                              : Kind::Other;
        bool ok = false;
        entry.size = m.captured(2).toLongLong(&ok);
        // The pattern admits digits only, so this fails just for a number beyond 64 bits.
        if (!ok)
            return std::nullopt;
        entry.name = m.captured(3);
        if (entry.kind == Kind::Link) {
            const int arrow = entry.name.indexOf(QLatin1String(" -> "));
            // "a.lum -> b.lum" becomes "a.lum".
            if (arrow >= 0)
                entry.name.truncate(arrow);
            entry.size = -1; // the size of the link itself, not of its target
        }
    } else if (const auto d = dosLine().match(text); d.hasMatch()) {
        if (d.captured(1) == QLatin1String("<DIR>")) {
            entry.kind = Kind::Folder;
        } else {
            bool ok = false;
            entry.size = d.captured(1).toLongLong(&ok);
            if (!ok)
                return std::nullopt;
            entry.kind = Kind::File;
        }
        entry.name = d.captured(2);
    } else {
        return std::nullopt;
    }
    if (entry.name.isEmpty())
        return std::nullopt;
    return entry;
}

} // namespace platform
