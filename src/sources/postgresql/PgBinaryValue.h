#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QTime>

namespace sources::postgresql {

// PostgreSQL's binary forms of the types read in place, turned into the values their text forms read as
// (ISO dates, the shortest float4 text, a numeric's digits up to its shown decimals), without writing that text.
// Every function takes bytes that fits() accepted for the type.
class PgBinaryValue {
public:
    // Type numbers of pg_type.
    enum Type : unsigned int {
        Bool = 16,
        Bytea = 17,
        Name = 19,
        Int8 = 20,
        Int2 = 21,
        Int4 = 23,
        Text = 25,
        Oid = 26,
        Float4 = 700,
        Float8 = 701,
        Bpchar = 1042,
        Varchar = 1043,
        Date = 1082,
        Time = 1083,
        Timestamp = 1114,
        TimestampTz = 1184,
        TimeTz = 1266,
        Numeric = 1700,
    };

    // The bytes of a type's binary value when they are fixed, else 0.
    static int fixedSize(unsigned int type);
    // Whether a value of `length` bytes has the form of its type (its length, the parts of a numeric), so that
    // reading it reads nothing beyond its bytes.
    static bool fits(unsigned int type, const char* data, int length);

    // A big-endian whole number of `length` bytes (2, 4 or 8).
    static qint64 integer(const char* data, int length);
    static double float8(const char* data);
    // The double of the shortest text that reads back as the float4.
    static double float4(const char* data);

    // A decimal text read by the C rules whatever the process's locale, rounded as the C library rounds.
    static double decimal(const char* text);
    // Whether a numeric's text (the server's: NaN and the infinities spelt out) reads as a double of its own: not
    // past the largest double, nor, when it is not 0, rounded to 0.
    static bool decimalFitsDouble(const char* text);
    // A numeric's double, as its text form (digits up to its shown decimals) reads: NaN and the infinities too. Its
    // digits are read as whole numbers; past a double's exact reach only its first 800 shown digits are written out,
    // with an exponent, so the work is bounded whatever its weight and scale.
    static double numeric(const char* data);
    // decimalFitsDouble() of a numeric's binary form, told from its weight and first shown digit, reading its
    // digits only at the very edges of the doubles' range.
    static bool numericFitsDouble(const char* data);
    static bool isNumericNaN(const char* data);
    // The text the server writes for a numeric.
    static QByteArray numericText(const char* data);

    // Dates and times: the infinite ones are invalid values, as their texts read.
    static QDate date(const char* data);
    static QTime time(const char* data);
    // A timestamp without zone is a local time; one with zone the local time of its instant.
    static QDateTime timestamp(const char* data);
    static QDateTime timestampTz(const char* data);
};

} // namespace sources::postgresql
