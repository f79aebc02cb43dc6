#pragma once

#include "pivot/PivotCube.h"
#include "pivot/PivotError.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>
#include <vector>

// Readable QString in test failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace pivot_test {

// Restores the default locale after a test that changes it.
struct LocaleScope {
    QLocale saved;
    explicit LocaleScope(const char* name) { QLocale::setDefault(QLocale(QString::fromLatin1(name))); }
    ~LocaleScope() { QLocale::setDefault(saved); }
};

// Runs fn and returns the PivotError number it throws, or 0 when it throws nothing.
inline int errorOf(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const pivot::PivotError& e) {
        return e.number();
    }
    return 0;
}

// Names of the fields of a collection in index order.
inline QStringList names(const pivot::FieldCollection& c)
{
    QStringList out;
    for (int i = 0; i < c.Count(); ++i)
        out << c.Item(i).Name();
    return out;
}

// Names of the items of a collection in index order.
inline QStringList names(const pivot::ItemCollection& c)
{
    QStringList out;
    for (int i = 0; i < c.Count(); ++i)
        out << c.Item(i).Name();
    return out;
}

// The item names that a line fixes, level by level (none for a grand total); a total line's own level is read from
// the line before it, the last one it totals.
inline QStringList lineKey(pivot::PivotCube& cube, bool rows, int i)
{
    QStringList key;
    int dataFields = 0;
    for (int d = 0; d < cube.DataFields().Count(); ++d)
        dataFields += cube.DataFields().Item(d).Visible();
    const int depth = rows ? cube.GetRowDepth(i) : cube.GetColDepth(i) - (dataFields > 1 ? 1 : 0);
    const bool total = rows ? cube.IsRowHasTotal(i) : cube.IsColumnHasTotal(i);
    for (int level = 1; level <= depth; ++level) {
        int from = i;
        if (total && level == depth)
            from = rows ? i - 1 : i - std::max(dataFields, 1);
        const QVariant h = rows ? cube.RowHeading(from, level) : cube.ColHeading(from, level);
        key << h.value<pivot::DataItem>().Name();
    }
    return key;
}

// The line and column counts, then the cells of every rowStep-th line as bits, an empty cell as a NaN that no value
// has: two results that compare equal are the same bits.
inline std::vector<std::uint64_t> cellBits(pivot::PivotCube& cube, int rowStep = 1)
{
    const int rows = cube.RowCount(), cols = cube.ColCount();
    std::vector<std::uint64_t> bits{std::uint64_t(rows), std::uint64_t(cols)};
    for (int r = 0; r < rows; r += rowStep)
        for (int c = 0; c < cols; ++c)
            bits.push_back(cube.IsNull(r, c) ? ~std::uint64_t(0) : std::bit_cast<std::uint64_t>(cube.DataValue(r, c)));
    return bits;
}

} // namespace pivot_test
