/*
 * Turns a double or an exact decimal into text under a format of up to four sections, and works
 * out how many decimals such a format shows. Both format overloads go through formatValue, which
 * splits the format, picks a section by the sign of the value and hands it to general, formatDate
 * or formatNumber; formatNumber passes fractions on to formatFraction. A number section is read
 * twice: once to count its placeholders, so the value can be rounded as decimal digits, and once
 * more to set those digits among the literals. Number and fraction text is built from the
 * magnitude, and formatValue adds the minus afterwards. No state is kept between calls.
 */
#include "platform/VbFormat.h"

#include "platform/VbCompat.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QStringList>

#include <cmath>
#include <limits>
#include <vector>

namespace platform::VbFormat {

namespace {

// Splits a format into its sections; false when a quote is not closed or there are more than four.
bool splitSections(const QString& fmt, QStringList* out)
{
    // Quotes and backslashes are copied into the sections unchanged, because the later parsers
    // read them again to tell literals from placeholders.
    QString cur;
    bool quoted = false;
    for (qsizetype i = 0; i < fmt.size(); ++i) {
        const QChar c = fmt[i];
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (!quoted && c == QLatin1Char('\\') && i + 1 < fmt.size()) {
            // The escaped character is taken together with its backslash, so that \; does not end
            // a section and \" does not open a quote.
            cur += c;
            cur += fmt[++i];
            continue;
        } else if (!quoted && c == QLatin1Char(';')) {
            out->append(cur);
            cur.clear();
            continue;
        }
        cur += c;
    }
    // The last section is added even when empty: "0;" gives "0" and "". formatValue treats an
    // empty section as not given.
    out->append(cur);
    // On false the list is filled all the same, so callers must test the result before they use a
    // section.
    return !quoted && out->size() <= 4;
}

QString general(double v, const QLocale& locale)
{
    // Negative zero compares equal to 0 and is replaced by plain 0.0, so no sign can reach the
    // text.
    return VbCompat::CStr(v == 0 ? 0.0 : v, locale);
}

// Literal text of a section: quoted text and escaped characters without their marks, everything else as is.
QString literalText(const QString& s)
{
    QString out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == QLatin1Char('"'))
            continue;
        // A backslash at the very end has nothing to escape and is kept as an ordinary character.
        if (c == QLatin1Char('\\') && i + 1 < s.size()) {
            out += s[++i];
            continue;
        }
        out += c;
    }
    return out;
}

// One unquoted, unescaped date letter in either case is enough: 0 "days" is a number section, but
// 0 days is a date. The letter e is not in the list, so "0.00E+00" stays a number.
bool isDateSection(const QString& s)
{
    bool quoted = false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            continue;
        }
        if (quoted)
            continue;
        // Skips the escaped character, so \d does not turn a number section into a date.
        if (c == QLatin1Char('\\')) {
            ++i;
            continue;
        }
        switch (c.toLower().unicode()) {
        case 'd': case 'm': case 'y': case 'h': case 'n': case 's': return true;
        default: break;
        }
    }
    return false;
}

// A magnitude as decimal digits: the whole number `digits` (no sign; "" for 0) times 10^exponent.
struct Digits {
    // roundDigits counts positions in this string, so it must hold nothing but digits.
    QString digits;
    int exponent = 0;
};

// |v| taken to 15 significant digits, all that a double holds of any decimal.
Digits digitsOf(double v)
{
    v = std::fabs(v);
    // Empty digits stand for zero; roundDigits then leaves the integer part empty and the fraction
    // all zeros.
    if (v == 0 || !std::isfinite(v))
        return {};
    const QString e = QString::number(v, 'e', 14);   // d.dddddddddddddde±XX
    // The point is cut out and the exponent lowered by the 14 digits behind it: 1234.5 prints as
    // 1.23450000000000e+03 and becomes "123450000000000" with exponent 3 - 14 = -11.
    return {e.left(1) + e.mid(2, 14), e.mid(e.indexOf(QLatin1Char('e')) + 1).toInt() - 14};
}

// An exact decimal's magnitude with every digit it has, times 10^shift.
Digits digitsOf(const Decimal& x, int shift)
{
    char text[48];
    char* end = text + sizeof text;
    const char* at = x.writeDigits(end);
    // The digits run from the returned pointer up to end. Percents and scaling commas come in
    // through shift, so they move only the exponent and cause no rounding.
    return {QString::fromLatin1(at, end - at), shift - x.places()};
}

// The digits rounded half away from zero at `decimals` places, as digit strings: the integer part without leading
// zeros ("" for 0) and exactly `decimals` fraction digits.
void roundDigits(Digits d, int decimals, QString* intPart, QString* fracPart)
{
    // Both results are set to zero first, so the early returns below already leave a valid answer.
    intPart->clear();
    *fracPart = QString(decimals, QLatin1Char('0'));
    QString& digits = d.digits;
    if (digits.isEmpty())
        return;
    // For 2.675 at 2 decimals the digits are "267500000000000" with exponent -14, so keep is 15 -
    // 14 + 2 = 3. The fourth digit, 5, rounds "267" up to "268", which is split into "2" and "68".
    int keep = int(digits.size()) + d.exponent + decimals;   // digits that stay
    // The first digit lies at least two places below the last shown one, so the value is under
    // half a unit: 0.004 at 1 decimal gives keep -1 and stays zero. With keep 0 the first digit
    // still decides, and 0.05 becomes 0.1.
    if (keep < 0)
        return;
    if (keep < digits.size()) {
        const bool up = digits[keep] >= QLatin1Char('5');
        digits.truncate(keep);
        if (up) {
            int i = keep - 1;
            // A carry runs left through the nines: 9.99 at 1 decimal keeps "99", which turns to
            // "00".
            while (i >= 0 && digits[i] == QLatin1Char('9')) {
                digits[i] = QLatin1Char('0');
                --i;
            }
            if (i >= 0)
                digits[i] = QChar(digits[i].unicode() + 1);
            else {
                // The carry ran out of digits, so a new leading 1 is needed: "00" becomes "100",
                // read as 10.0.
                digits.prepend(QLatin1Char('1'));
                ++keep;
            }
        }
    } else {
        // The value has fewer digits than the format shows, so zeros fill the places down to the
        // last decimal.
        digits += QString(keep - digits.size(), QLatin1Char('0'));
    }
    // digits now holds the value times 10^decimals as an integer (keep digits long).
    if (digits.size() < decimals)
        digits.prepend(QString(decimals - digits.size(), QLatin1Char('0')));
    *intPart = digits.left(digits.size() - decimals);
    *fracPart = digits.right(decimals);
    // Without this, 0.5 could carry a "0" as its integer part. Callers take an empty integer part
    // to mean zero, and '#' shows nothing for it.
    int lead = 0;
    while (lead < intPart->size() && intPart->at(lead) == QLatin1Char('0'))
        ++lead;
    intPart->remove(0, lead);
}

// |v| rounded half away from zero at `decimals` places after first taking it to 15 significant digits.
void decimalDigits(double v, int decimals, QString* intPart, QString* fracPart)
{
    // Going through 15 digits first makes 2.675 round as the decimal it is written as, not as the
    // slightly smaller binary value behind it.
    roundDigits(digitsOf(v), decimals, intPart, fracPart);
}

QString group(const QString& digits, const QString& sep)
{
    QString out;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        // A separator goes in where the digits still to come are a multiple of three: with seven
        // digits that is before the second and the fifth, as in 1,234,567.
        if (i > 0 && (n - i) % 3 == 0)
            out += sep;
        out += digits[i];
    }
    return out;
}

// Digit covers the three placeholders 0, # and ?, which are told apart by the token's ch.
enum class Tok { Digit, Point, Comma, Percent, Exp, Slash, Literal, Text };

struct Token {
    Tok type;
    QChar ch;        // the placeholder, or the exponent sign
    // For Exp this is the letter as written, so that formatNumber prints e or E as the format has
    // it.
    QString text;    // literal text
};

// Reads the section from left to right. Quotes and escapes are tested before the placeholders, so
// a quoted 0 or % stays plain text.
std::vector<Token> tokenizeNumber(const QString& s)
{
    std::vector<Token> out;
    bool seenExp = false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == QLatin1Char('"')) {
            const qsizetype end = s.indexOf(QLatin1Char('"'), i + 1);
            // The whole quoted run becomes one token without its marks. The section comes from
            // splitSections, which has already rejected a quote left open.
            out.push_back({Tok::Literal, QChar(), s.mid(i + 1, (end < 0 ? s.size() : end) - i - 1)});
            i = end < 0 ? s.size() : end;
        } else if (c == QLatin1Char('\\') && i + 1 < s.size()) {
            out.push_back({Tok::Literal, QChar(), QString(s[++i])});
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#') || c == QLatin1Char('?')) {
            out.push_back({Tok::Digit, c, {}});
        } else if (c == QLatin1Char('.')) {
            out.push_back({Tok::Point, c, {}});
        } else if (c == QLatin1Char(',')) {
            out.push_back({Tok::Comma, c, {}});
        } else if (c == QLatin1Char('%')) {
            out.push_back({Tok::Percent, c, {}});
        } else if ((c == QLatin1Char('E') || c == QLatin1Char('e')) && !seenExp && i + 1 < s.size()
                   && (s[i + 1] == QLatin1Char('+') || s[i + 1] == QLatin1Char('-'))) {
            // Only the first E directly followed by a sign is an exponent; any other E falls
            // through to a literal. The sign is consumed here with it.
            out.push_back({Tok::Exp, s[i + 1], QString(c)});
            seenExp = true;
            ++i;
        } else if (c == QLatin1Char('/') && i + 1 < s.size()
                   && (s[i + 1] == QLatin1Char('?') || s[i + 1] == QLatin1Char('#') || s[i + 1].isDigit())) {
            // A slash marks a fraction only when a placeholder or digit follows; otherwise it is a
            // literal slash.
            out.push_back({Tok::Slash, c, {}});
        } else if (c == QLatin1Char('@')) {
            out.push_back({Tok::Text, c, {}});
        } else if (c == QLatin1Char('_') && i + 1 < s.size()) {
            out.push_back({Tok::Literal, QChar(), QStringLiteral(" ")});   // space as wide as the next char
            ++i;
        } else if (c == QLatin1Char('*') && i + 1 < s.size()) {
            ++i;   // fill character: no fixed width here
        } else {
            // Whatever has no meaning of its own stands for itself, including the digits 1 to 9
            // and a backslash at the end.
            out.push_back({Tok::Literal, QChar(), QString(c)});
        }
    }
    return out;
}

// Placeholders of the integer part, of the fraction part and of the exponent; thousands grouping, scaling
// commas and percents of a number section.
struct NumberLayout {
    QString intPh, fracPh, expPh;
    bool thousands = false;
    // Each scaling comma divides by 1000 and each percent multiplies by 100.
    int scale = 0, percents = 0;
};

// The part only moves forward, from integer to fraction to exponent, so a placeholder's role
// depends on what stands before it.
NumberLayout numberLayout(const std::vector<Token>& toks)
{
    NumberLayout l;
    int part = 0;   // 0 integer, 1 fraction, 2 exponent
    for (std::size_t i = 0; i < toks.size(); ++i) {
        const Token& t = toks[i];
        if (t.type == Tok::Digit)
            (part == 0 ? l.intPh : part == 1 ? l.fracPh : l.expPh) += t.ch;
        else if (t.type == Tok::Point && part == 0)
            part = 1;
        else if (t.type == Tok::Exp)
            part = 2;
        else if (t.type == Tok::Percent)
            ++l.percents;
        else if (t.type == Tok::Comma && part == 0) {
            // A comma followed by another integer placeholder groups thousands; one before the point or the
            // end of the number scales by 1000.
            bool digitFollows = false;
            // Further commas are skipped, while any other token ends the search. In "#,##0," the
            // first comma groups and the last one scales; "0,," scales twice. A comma before the
            // first placeholder does nothing.
            for (std::size_t j = i + 1; j < toks.size(); ++j) {
                if (toks[j].type == Tok::Digit) {
                    digitFollows = true;
                    break;
                }
                if (toks[j].type != Tok::Comma)
                    break;
            }
            if (digitFollows && !l.intPh.isEmpty())
                l.thousands = true;
            else if (!l.intPh.isEmpty())
                ++l.scale;
        }
    }
    return l;
}

// Fills integer placeholders (in order) with the digits; extra digits go before the first placeholder.
QString fillInteger(const QString& digits, const QString& placeholders, bool thousands, const QLocale& locale)
{
    QString out;
    const qsizetype n = placeholders.size();
    // A number longer than its placeholders is never cut: 1234567 under "#,##0" has four
    // placeholders, so "123" goes in front of "4567".
    const qsizetype extra = digits.size() > n ? digits.size() - n : 0;
    QString lead = digits.left(extra);
    QString rest = digits.mid(extra);
    // Null characters mark the places without a digit. A '0' turns them into zero, '?' into a
    // blank, and '#' drops them, so 7 under "000" gives 007.
    rest.prepend(QString(n - rest.size(), QChar()));   // align right
    QString filled;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar d = rest[i];
        const QChar p = placeholders[i];
        if (!d.isNull())
            filled += d;
        else if (p == QLatin1Char('0'))
            filled += QLatin1Char('0');
        else if (p == QLatin1Char('?'))
            filled += QLatin1Char(' ');
    }
    out = lead + filled;
    if (thousands) {
        // Group the digit run; leading blanks from '?' stay in front.
        qsizetype firstDigit = 0;
        while (firstDigit < out.size() && out[firstDigit] == QLatin1Char(' '))
            ++firstDigit;
        // Grouping comes after filling, so padding zeros are grouped too: 5 under "0,000" gives
        // 0,005.
        out = out.left(firstDigit) + group(out.mid(firstDigit), locale.groupSeparator());
    }
    return out;
}

QString fractionDigits(const QString& digits, const QString& placeholders)
{
    // '#' drops trailing zeros, '?' shows them as blanks, '0' keeps them.
    QString out = digits;
    // Indexes both strings alike, so digits must be as long as placeholders; formatNumber ensures
    // this by rounding to fracPh.size() decimals. It stops at the first digit that must stay:
    // "500" under "0##" becomes "5".
    for (qsizetype i = out.size() - 1; i >= 0; --i) {
        if (out[i] != QLatin1Char('0') || placeholders[i] == QLatin1Char('0'))
            break;
        if (placeholders[i] == QLatin1Char('#'))
            out.chop(1);
        else
            out[i] = QLatin1Char(' ');
    }
    return out;
}

// Finds the closest fraction by trying each denominator the placeholders have room for. It works
// on the magnitude and reports through allZero whether anything but zero is shown, so that
// formatValue can decide on the minus.
QString formatFraction(double v, const std::vector<Token>& toks, const QLocale& locale, bool* allZero)
{
    // Layout: [integer placeholders] literals [numerator placeholders] / [denominator placeholders]
    QString intPh, numPh, denPh, mid, prefix, suffix;
    int stage = 0;   // 0 before integer, 1 integer, 2 between, 3 numerator, 4 denominator, 5 after
    for (const Token& t : toks) {
        if (t.type == Tok::Digit) {
            if (stage <= 1) stage = 1, intPh += t.ch;
            else if (stage == 2 || stage == 3) stage = 3, numPh += t.ch;
            else if (stage == 4) denPh += t.ch;
            else suffix += t.ch;
        } else if (t.type == Tok::Slash) {
            if (stage == 1 && numPh.isEmpty()) {   // no integer part: what we read was the numerator
                // With "?/?" the placeholders before the slash were collected as an integer part.
                // Moving them over leaves the whole number inside the fraction, so 1.75 shows as
                // 7/4, where "# ?/?" gives 1 3/4.
                numPh = intPh;
                intPh.clear();
            }
            stage = 4;
        } else {
            const QString text = t.type == Tok::Literal ? t.text : QString(t.ch);
            if (stage == 0) prefix += text;
            else if (stage == 1 || stage == 2) stage = 2, mid += text;
            else suffix += text, stage = stage == 4 ? 5 : stage;
        }
    }
    v = std::fabs(v);
    double whole = intPh.isEmpty() ? 0 : std::floor(v);
    const double frac = v - whole;
    // One denominator placeholder allows up to 9, two allow up to 99.
    const int maxDen = int(std::pow(10, std::max<qsizetype>(1, denPh.size()))) - 1;
    int bestN = 0, bestD = 1;
    // The search starts from 0/1, whose error is the fraction itself, so a value too small for any
    // denominator stays at zero.
    double bestErr = frac;
    for (int d = 1; d <= maxDen; ++d) {
        const int n = int(std::lround(frac * d));
        const double err = std::fabs(frac - double(n) / d);
        // The small margin keeps rounding noise from replacing an equal fraction found earlier, so
        // 3/4 is not replaced by 6/8.
        if (err < bestErr - 1e-12) {
            bestErr = err;
            bestN = n;
            bestD = d;
        }
    }
    // The fraction rounded up to a whole: 1.96 under "# ?/?" is closest to 1 + 1/1 and is shown as
    // 2.
    if (bestN == bestD && !intPh.isEmpty()) {
        whole += 1;
        bestN = 0;
    }
    *allZero = whole == 0 && bestN == 0;
    QString intDigits, unused;
    decimalDigits(whole, 0, &intDigits, &unused);
    QString out = prefix;
    if (!intPh.isEmpty()) {
        // A zero whole part before a real fraction is not printed; '?' and '0' leave a blank each
        // and '#' leaves nothing.
        if (whole == 0 && bestN != 0)
            out += QString(intPh.count(QLatin1Char('?')) + intPh.count(QLatin1Char('0')), QLatin1Char(' '));
        else
            out += fillInteger(intDigits.isEmpty() ? QStringLiteral("0") : intDigits,
                               QString(intPh).replace(QLatin1Char('#'), QLatin1Char('0')).left(1)
                                   + intPh.mid(1).replace(QLatin1Char('0'), QLatin1Char('#')),
                               false, locale);
    }
    if (bestN == 0 && !intPh.isEmpty()) {
        // Blanks as wide as the missing fraction, counting one for the slash, keep whole numbers
        // lined up with fractions in a column.
        out += QString(mid.size() + numPh.size() + 1 + denPh.size(), QLatin1Char(' '));
    } else {
        out += mid;
        const QString n = QString::number(bestN);
        const QString d = QString::number(bestD);
        // The numerator is padded on its left and the denominator on its right, so the slashes
        // line up.
        out += QString(std::max<qsizetype>(0, numPh.size() - n.size()), QLatin1Char(' ')) + n;
        out += QLatin1Char('/') + d + QString(std::max<qsizetype>(0, denPh.size() - d.size()), QLatin1Char(' '));
    }
    return out + suffix;
}

// v in a number section; the digits of a format of fixed decimals come from `exact` when it is given.
QString formatNumber(double v, const Decimal* exact, const QString& section, const QLocale& locale, bool* allZero)
{
    // Sections are chosen by formatValue, so what arrives here is a single section and v may still
    // be negative; the digits below are taken from its magnitude.
    const std::vector<Token> toks = tokenizeNumber(section);
    *allZero = false;
    bool hasSlash = false, hasExp = false, hasDigit = false;
    for (const Token& t : toks) {
        hasSlash |= t.type == Tok::Slash;
        hasExp |= t.type == Tok::Exp;
        hasDigit |= t.type == Tok::Digit;
        if (t.type == Tok::Text)
            return general(v, locale);
    }
    // A section without placeholders is pure text. allZero is set so that formatValue puts no
    // minus before it: -5 under "n/a" in quotes shows just n/a.
    if (!hasDigit) {
        *allZero = true;
        QString out;
        for (const Token& t : toks)
            out += t.type == Tok::Literal ? t.text : QString(t.ch);
        return out;
    }
    if (hasSlash)
        return formatFraction(v, toks, locale, allZero);

    const NumberLayout layout = numberLayout(toks);
    const QString& intPh = layout.intPh;
    const QString& fracPh = layout.fracPh;
    const QString& expPh = layout.expPh;
    const bool thousands = layout.thousands;
    const int scale = layout.scale, percents = layout.percents;
    double x = v;
    // This scales only the double. The exact decimal gets the same factors as a shift of its
    // exponent further down.
    for (int i = 0; i < percents; ++i)
        x *= 100;
    for (int i = 0; i < scale; ++i)
        x /= 1000;

    QString intText, fracText, expText;
    if (hasExp) {
        const int intCount = std::max<int>(1, int(intPh.size()));
        // Several integer placeholders with a '#' among them keep the exponent a multiple of their
        // count: 12345 under "##0.0E+0" gives 12.3E+3.
        const bool engineering = intPh.contains(QLatin1Char('#')) && intPh.size() > 1;
        int exp = 0;
        double mant = 0;
        const int decimals = int(fracPh.size());
        if (x != 0) {
            const QString e = QString::number(std::fabs(x), 'e', 14);
            const int e10 = e.mid(e.indexOf(QLatin1Char('e')) + 1).toInt();
            // floor is needed for negative exponents: 0.012 has e10 = -2, and with three
            // placeholders -2/3 must go down to -1, giving exponent -3 and mantissa 12. Integer
            // division would give 0.
            exp = engineering ? int(std::floor(double(e10) / intCount)) * intCount : e10 - (intCount - 1);
            // The second pass handles a carry: 9.996 under "0.00E+00" first rounds to 10.00, one
            // digit too many, so the exponent goes up to 1 and the mantissa is rounded afresh to
            // 1.00.
            for (int attempt = 0; attempt < 2; ++attempt) {
                mant = std::fabs(x) / std::pow(10.0, exp);
                decimalDigits(mant, decimals, &intText, &fracText);
                if (intText.size() <= intCount)
                    break;
                exp += engineering ? intCount : 1;   // rounding carried into one more digit
            }
        } else {
            decimalDigits(0, decimals, &intText, &fracText);
        }
        QChar expSign;
        QString expMark;
        for (const Token& t : toks)
            if (t.type == Tok::Exp)
                expSign = t.ch, expMark = t.text;
        QString ed = QString::number(std::abs(exp));
        // Only '0' placeholders set a least width for the exponent, so 4 under "E+00" becomes 04.
        if (ed.size() < expPh.count(QLatin1Char('0')))
            ed.prepend(QString(expPh.count(QLatin1Char('0')) - ed.size(), QLatin1Char('0')));
        // A negative exponent always shows its minus; a plus appears only when the format was
        // written with E+.
        expText = expMark + (exp < 0 ? QStringLiteral("-") : expSign == QLatin1Char('+') ? QStringLiteral("+") : QString())
            + ed;
        *allZero = intText.isEmpty() && !fracText.contains(QRegularExpression(QStringLiteral("[1-9]")));
    } else {
        // The exact digits are used only here. Exponent and fraction layouts work from the double
        // even when a decimal was given.
        if (exact)
            roundDigits(digitsOf(*exact, 2 * percents - 3 * scale), int(fracPh.size()), &intText, &fracText);
        else
            decimalDigits(x, int(fracPh.size()), &intText, &fracText);
        *allZero = intText.isEmpty() && !fracText.contains(QRegularExpression(QStringLiteral("[1-9]")));
    }

    QString out;
    bool intDone = false, expDone = false;
    qsizetype fracIndex = 0;
    int part2 = 0;
    // This can be shorter than fracPh, because '#' drops trailing zeros.
    const QString fracShown = fractionDigits(fracText, fracPh);
    for (const Token& t : toks) {
        switch (t.type) {
        case Tok::Digit:
            if (part2 == 0 && !intDone) {
                // The first integer placeholder writes the whole integer part, since padding and
                // grouping need all its digits together; the later ones write nothing.
                out += fillInteger(intText, intPh, thousands, locale);
                intDone = true;
            } else if (part2 == 1) {
                if (fracIndex < fracShown.size())
                    out += fracShown[fracIndex];
                // Counts on even when nothing was written, so that each fraction placeholder stays
                // matched to its own digit.
                ++fracIndex;
            } else if (part2 == 2 && !expDone) {
                out += expText;
                expDone = true;
            }
            break;
        case Tok::Point:
            if (part2 == 0) {
                // A format such as ".00" has no integer placeholder, so the integer digits are
                // written here: 12.5 gives 12.50, while 0.5 gives .50.
                if (!intDone) {
                    out += fillInteger(intText, intPh, thousands, locale);
                    intDone = true;
                }
                // The point is written even when no fraction digit follows, so 3 under "0.##"
                // shows as "3.".
                out += locale.decimalPoint();
                part2 = 1;
            } else {
                out += t.ch;
            }
            break;
        case Tok::Exp:
            // Nothing is written yet: the mark and sign are already part of expText, which goes
            // out at the first exponent placeholder.
            part2 = 2;
            break;
        case Tok::Percent:
            out += QLatin1Char('%');
            break;
        // Commas were already counted by numberLayout and leave no text of their own.
        case Tok::Comma:
            break;
        case Tok::Literal:
            out += t.text;
            break;
        default:
            break;
        }
    }
    return out;
}

// ---- dates ------------------------------------------------------------------------------------

QChar dateSeparator(const QLocale& locale)
{
    // The first character of the locale's short date pattern that is not a letter is the
    // separator, for example the dot in dd.MM.yyyy.
    for (const QChar c : locale.dateFormat(QLocale::ShortFormat))
        if (!c.isLetter())
            return c;
    return QLatin1Char('/');
}

QChar timeSeparator(const QLocale& locale)
{
    for (const QChar c : locale.timeFormat(QLocale::ShortFormat))
        if (!c.isLetter() && c != QLatin1Char(' '))
            return c;
    return QLatin1Char(':');
}

QString shortName(QString name)
{
    // Some locales end their abbreviated names with a dot; it is removed so that the format alone
    // decides the punctuation.
    if (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    return name;
}

struct DateTok {
    // Month also holds each "m" run at first; a second pass turns some of them into Minute.
    enum Kind { Lit, Day, Month, Minute, Year, Hour, Second, Fraction, AmPm, ElapsedH, ElapsedM, ElapsedS } kind;
    // The length of the letter run, which chooses the form: number, padded number, short name or
    // full name.
    int width = 0;
    QString text;   // literal, or the AM/PM spelling
};

// Works in three steps: split into tokens, settle which "m" means minutes, then round the value
// once and write each token from that one result. withSign is true when the section was not chosen
// for the sign, and only elapsed parts make use of it.
QString formatDate(double v, const QString& section, const QLocale& locale, bool withSign)
{
    std::vector<DateTok> toks;
    bool ampm = false;
    int fractionDigits = 0;
    for (qsizetype i = 0; i < section.size();) {
        const QChar c = section[i];
        const QChar lc = c.toLower();
        // Counts the same letter in either case from i and moves i past the run, so the branches
        // that call it must not advance i themselves.
        const auto run = [&](QChar ch) {
            qsizetype j = i;
            while (j < section.size() && section[j].toLower() == ch)
                ++j;
            const int n = int(j - i);
            i = j;
            return n;
        };
        if (c == QLatin1Char('"')) {
            const qsizetype end = section.indexOf(QLatin1Char('"'), i + 1);
            toks.push_back({DateTok::Lit, 0, section.mid(i + 1, (end < 0 ? section.size() : end) - i - 1)});
            i = end < 0 ? section.size() : end + 1;
        } else if (c == QLatin1Char('\\') && i + 1 < section.size()) {
            toks.push_back({DateTok::Lit, 0, QString(section[i + 1])});
            i += 2;
        } else if (c == QLatin1Char('[')) {
            const qsizetype end = section.indexOf(QLatin1Char(']'), i);
            const QString inner = section.mid(i + 1, end - i - 1).toLower();
            // Only one repeated letter h, m or s makes an elapsed part. Otherwise the bracket
            // alone becomes text and reading goes on just behind it. The test of end also covers a
            // bracket that is never closed.
            if (end > 0 && !inner.isEmpty() && inner.count(inner[0]) == inner.size()
                && (inner[0] == QLatin1Char('h') || inner[0] == QLatin1Char('m') || inner[0] == QLatin1Char('s'))) {
                const auto kind = inner[0] == QLatin1Char('h') ? DateTok::ElapsedH
                    : inner[0] == QLatin1Char('m')             ? DateTok::ElapsedM
                                                               : DateTok::ElapsedS;
                toks.push_back({kind, int(inner.size()), {}});
                i = end + 1;
            } else {
                toks.push_back({DateTok::Lit, 0, QString(c)});
                ++i;
            }
        } else if (section.mid(i, 5).compare(QLatin1String("AM/PM"), Qt::CaseInsensitive) == 0) {
            // Tested before the single letters, or the M would be read as a month. The spelling is
            // kept because its case decides the case of the output.
            toks.push_back({DateTok::AmPm, 5, section.mid(i, 5)});
            // Applies to the whole section, so an hour standing before the mark also uses the
            // 12-hour clock.
            ampm = true;
            i += 5;
        } else if (section.mid(i, 3).compare(QLatin1String("A/P"), Qt::CaseInsensitive) == 0) {
            toks.push_back({DateTok::AmPm, 3, section.mid(i, 3)});
            ampm = true;
            i += 3;
        } else if (lc == QLatin1Char('d')) {
            toks.push_back({DateTok::Day, run(lc), {}});
        } else if (lc == QLatin1Char('m')) {
            toks.push_back({DateTok::Month, run(lc), {}});
        } else if (lc == QLatin1Char('y')) {
            toks.push_back({DateTok::Year, run(lc), {}});
        } else if (lc == QLatin1Char('h')) {
            toks.push_back({DateTok::Hour, run(lc), {}});
        } else if (lc == QLatin1Char('n')) {
            toks.push_back({DateTok::Minute, run(lc), {}});
        } else if (lc == QLatin1Char('s')) {
            toks.push_back({DateTok::Second, run(lc), {}});
        } else if (c == QLatin1Char('.') && i + 1 < section.size() && section[i + 1] == QLatin1Char('0')) {
            ++i;
            const int n = run(QLatin1Char('0'));
            toks.push_back({DateTok::Fraction, n, {}});
            // The widest fraction in the section sets the precision to which the whole value is
            // rounded.
            fractionDigits = std::max(fractionDigits, n);
        } else if (c == QLatin1Char('/')) {
            toks.push_back({DateTok::Lit, 0, QString(dateSeparator(locale))});
            ++i;
        } else if (c == QLatin1Char(':')) {
            toks.push_back({DateTok::Lit, 0, QString(timeSeparator(locale))});
            ++i;
        } else {
            toks.push_back({DateTok::Lit, 0, QString(c)});
            ++i;
        }
    }
    // "m" means minutes right after an hour or right before a second (literals between do not count).
    for (std::size_t k = 0; k < toks.size(); ++k) {
        // Three or more letters always mean a month name, even next to an hour.
        if (toks[k].kind != DateTok::Month || toks[k].width > 2)
            continue;
        std::size_t p = k;
        while (p > 0 && toks[p - 1].kind == DateTok::Lit)
            --p;
        std::size_t n = k + 1;
        while (n < toks.size() && toks[n].kind == DateTok::Lit)
            ++n;
        // In "d/m/yy h:mm" the first m has a day before it and a year after it and stays a month,
        // while mm follows the hour and becomes minutes.
        if ((p > 0 && (toks[p - 1].kind == DateTok::Hour || toks[p - 1].kind == DateTok::ElapsedH))
            || (n < toks.size() && (toks[n].kind == DateTok::Second || toks[n].kind == DateTok::ElapsedS)))
            toks[k].kind = DateTok::Minute;
    }

    // Rounded to the shown precision of seconds.
    const double unit = 86400.0 * std::pow(10.0, fractionDigits);
    const double rounded = std::round(v * unit) / unit;
    const QDateTime dt = VbCompat::serialToDate(rounded);
    const QDate d = dt.date();
    const QTime t = dt.time();
    // The small addend keeps floor from losing a second when the division left the product just
    // below a whole number.
    const double totalSeconds = std::floor(std::fabs(rounded) * 86400.0 + 1e-6);

    QString out;
    const auto pad = [](qint64 n, int w) { return QString::number(n).rightJustified(w, QLatin1Char('0')); };
    for (const DateTok& k : toks) {
        switch (k.kind) {
        case DateTok::Lit: out += k.text; break;
        case DateTok::Day:
            if (k.width <= 2) out += pad(d.day(), k.width);
            else if (k.width == 3) out += shortName(locale.dayName(d.dayOfWeek(), QLocale::ShortFormat));
            else out += locale.dayName(d.dayOfWeek(), QLocale::LongFormat);
            break;
        case DateTok::Month:
            if (k.width <= 2) out += pad(d.month(), k.width);
            else if (k.width == 3) out += shortName(locale.monthName(d.month(), QLocale::ShortFormat));
            else if (k.width == 4) out += locale.monthName(d.month(), QLocale::LongFormat);
            else out += locale.monthName(d.month(), QLocale::LongFormat).left(1);
            break;
        case DateTok::Year:
            // A single y is the day of the year, two give the last two digits of the year, and
            // three or more give four digits.
            if (k.width <= 2) out += k.width == 1 ? QString::number(d.dayOfYear()) : pad(d.year() % 100, 2);
            else out += pad(d.year(), 4);
            break;
        case DateTok::Hour: {
            int h = t.hour();
            if (ampm) {
                // Hours 0 and 12 both leave 0 here and are shown as 12; 13 becomes 1.
                h %= 12;
                if (h == 0)
                    h = 12;
            }
            out += pad(h, std::min(k.width, 2));
            break;
        }
        case DateTok::Minute: out += pad(t.minute(), std::min(k.width, 2)); break;
        case DateTok::Second: out += pad(t.second(), std::min(k.width, 2)); break;
        case DateTok::Fraction:
            // The value was already rounded to the widest fraction, so this only cuts. At most
            // three digits appear, however wide the run.
            out += locale.decimalPoint() + pad(t.msec(), 3).left(k.width);
            break;
        case DateTok::AmPm: {
            // Taken from the 24-hour value, so noon itself is already PM.
            const bool pm = t.hour() >= 12;
            if (k.width == 5)
                out += k.text.at(0).isLower() ? (pm ? QStringLiteral("pm") : QStringLiteral("am"))
                                              : (pm ? QStringLiteral("PM") : QStringLiteral("AM"));
            else
                out += k.text.at(0).isLower() ? QString(pm ? QLatin1Char('p') : QLatin1Char('a'))
                                              : QString(pm ? QLatin1Char('P') : QLatin1Char('A'));
            break;
        }
        case DateTok::ElapsedH:
        case DateTok::ElapsedM:
        case DateTok::ElapsedS: {
            // A negative duration keeps its sign before its first elapsed part.
            if (withSign && rounded < 0 && totalSeconds > 0) {
                out += QLatin1Char('-');
                // Cleared so that a second elapsed part does not repeat the sign. The test for
                // totalSeconds keeps a duration under one second from showing as minus zero.
                withSign = false;
            }
            const double per = k.kind == DateTok::ElapsedH ? 3600 : k.kind == DateTok::ElapsedM ? 60 : 1;
            // Each elapsed part shows the whole duration in its own unit, not the rest left by a
            // larger one: 1.5 days is 36 under [h] and 2160 under [m].
            out += pad(qint64(totalSeconds / per), k.width);
            break;
        }
        }
    }
    return out;
}

// value as fmt shows it, with the exact decimal it stands for when there is one.
QString formatValue(double value, const Decimal* exact, const QString& fmt, const QLocale& locale)
{
    // Not a number has no text, whatever the format; this also keeps it away from the comparisons
    // below.
    if (std::isnan(value))
        return QString();
    QStringList sections;
    // The order matters: splitSections must have succeeded before sections[0] is read, and it then
    // holds at least one entry.
    if (fmt.isEmpty() || !splitSections(fmt, &sections) || fmt.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0)
        return general(value, locale);
    QString section = sections[0];
    bool ownSign = false;
    if (value < 0 && sections.size() >= 2 && !sections[1].isEmpty()) {
        section = sections[1];
        // The section brings its own sign, so no minus is added: -1234.5 under
        // "#,##0.00;(#,##0.00)" gives (1,234.50). With an empty second section the first one is
        // used and the minus stays.
        ownSign = true;
    } else if (value == 0 && sections.size() >= 3 && !sections[2].isEmpty()) {
        // The test is on the value itself, not on what is shown: 0.001 under "0.00" keeps the
        // first section and shows 0.00.
        section = sections[2];
        ownSign = true;
    }
    if (section.trimmed() == QLatin1String("@"))
        return general(value, locale);
    // Dates are tested before numbers because formatNumber would take the date letters as literal
    // text.
    if (isDateSection(section))
        return formatDate(value, section, locale, !ownSign);
    bool allZero = false;
    const QString text = formatNumber(value, exact, section, locale, &allZero);
    // allZero prevents a minus before a number that rounded away: -0.001 under "0.00" shows 0.00.
    if (value < 0 && !ownSign && !allZero)
        return QLatin1Char('-') + text;
    return text;
}

} // namespace

QString format(double value, const QString& fmt, const QLocale& locale)
{
    return formatValue(value, nullptr, fmt, locale);
}

QString format(const Decimal& value, const QString& fmt, const QLocale& locale)
{
    // The double chooses the section, the sign and any date; the decimal itself supplies the
    // digits only where the number of decimals is fixed.
    return formatValue(value.toDouble(), &value, fmt, locale);
}

int shownDecimals(const QString& fmt)
{
    QStringList sections;
    if (fmt.isEmpty() || !splitSections(fmt, &sections) || fmt.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0)
        return GeneralDecimals;
    // The first section alone decides, even if the negative or zero section shows another number
    // of decimals.
    const QString& section = sections[0];
    if (section.trimmed() == QLatin1String("@") || isDateSection(section))
        return GeneralDecimals;
    const std::vector<Token> toks = tokenizeNumber(section);
    bool digits = false;
    for (const Token& t : toks) {
        if (t.type == Tok::Text || t.type == Tok::Slash || t.type == Tok::Exp)
            return GeneralDecimals;
        digits |= t.type == Tok::Digit;
    }
    // A section of text alone shows no digits of the value, so there is no number of decimals to
    // report.
    if (!digits)
        return GeneralDecimals;
    const NumberLayout layout = numberLayout(toks);
    // "0.0%" gives 1 + 2 = 3, since 0.125 shows as 12.5%; "#,##0," gives 0 - 3 = -3, that is,
    // whole thousands.
    return int(layout.fracPh.size()) + 2 * layout.percents - 3 * layout.scale;
}

double roundShown(double value, int decimals)
{
    // Zero must leave here, because log10 below has no finite result for it.
    if (!std::isfinite(value) || value == 0)
        return value;
    // Powers of ten up to 1e22 are exact doubles: an exact integer times or over one is rounded once.
    constexpr int exactPowers = 22;
    constexpr double exactIntegers = 9007199254740992.0;   // 2^53
    const bool general = decimals == GeneralDecimals;
    // For 15 significant digits the places depend on the size of the value: 1234.5 has its first
    // digit at 10^3, so 14 - 3 = 11 places.
    const int places = general ? 14 - int(std::floor(std::log10(std::fabs(value)))) : decimals;
    // Outside the exact powers, 15 digits are still reached by way of text, while a fixed number
    // of decimals leaves the value as it is.
    if (places > exactPowers || places < -exactPowers)
        return general ? QString::number(value, 'g', 15).toDouble() : value;
    // Built by repeated multiplication, as every step up to 1e22 is exact; a power with an error
    // of its own would add a second rounding.
    double power = 1;
    for (int i = 0; i < std::abs(places); ++i)
        power *= 10;
    const double scaled = places >= 0 ? value * power : value / power;
    if (std::fabs(scaled) >= exactIntegers)
        return value;   // finer than the double holds already
    const double whole = std::round(scaled);
    // Whole and power are both exact, so this is the only rounding in the result: 0.1 + 0.2 at 2
    // decimals becomes 30 / 100, the double nearest to 0.3. At -3 decimals 1234567 becomes 1235 *
    // 1000.
    return places >= 0 ? whole / power : whole * power;
}

QString formatEmpty(const QString& fmt, const QString& fallback, const QLocale& locale)
{
    Q_UNUSED(locale);
    QStringList sections;
    // An existing but empty fourth section does not lead to the fallback: "0;0;0;" shows an empty
    // value as empty text.
    if (fmt.isEmpty() || !splitSections(fmt, &sections) || sections.size() < 4)
        return fallback;
    // There is no value to fill in, so placeholders in this section come out as plain characters.
    return literalText(sections[3]);
}

} // namespace platform::VbFormat
