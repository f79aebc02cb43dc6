#pragma once

#include "pivot/PivotCube.h"
#include "pivot/PivotError.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <functional>

// Readable QString in test failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace pivot_test {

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

} // namespace pivot_test
