#pragma once

#include "sources/Recordset.h"

#include <QByteArrayView>
#include <QList>
#include <QVariant>

namespace sources {

// The rows of one bulk read as a provider reads them, for RowStream: forward only, a value's kind and raw form
// read in place where the provider can, without building a QVariant.
class RowReader {
public:
    enum class Cell { Null, Integer, Real, Text, Keyed, Other };

    RowReader() = default;
    virtual ~RowReader();
    RowReader(const RowReader&) = delete;
    RowReader& operator=(const RowReader&) = delete;

    virtual const QList<Field>& fields() const = 0;
    // Moves to the next row; false after the last one. Throws OleDbError on failure.
    virtual bool next() = 0;
    // What RowStream gives of the current row, with the same meanings; a reader that reads nothing in place
    // gives Other for every value, which is then read through value().
    virtual Cell cell(int i) const;
    virtual qint64 integer(int i) const;
    virtual qint64 key(int i) const;
    virtual double real(int i) const;
    virtual QByteArrayView utf8(int i) const;
    // A value as the driver gives it, before its column's declared type is applied.
    virtual QVariant value(int i) const = 0;
};

} // namespace sources
