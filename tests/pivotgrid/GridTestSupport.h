/*
 * Gives grid tests a real PivotGrid over a small sales cube, ready to be clicked and read, and a
 * way to turn a thrown error into a number to compare. The SalesGrid constructor does the whole
 * setup: fields, rows, automatic refresh, then showing the grid. Its figures come from a fixed
 * seed, so they are the same on each run.
 */
#pragma once

#include "pivot/PivotError.h"
#include "pivotgrid/PivotGrid.h"
#include "platform/TwipsPerPixel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QStringList>
#include <QTest>

#include <functional>
#include <memory>

// GoogleTest finds PrintTo through the namespace of the argument's type, so it has to stand where
// Qt declares QString.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace grid_test {

inline const QStringList& months()
{
    static const QStringList m{"Jan", "Feb", "Mar", "Apr", "May", "Jun"};
    return m;
}

// Regions and cities on rows, months on columns, Sales (and a hidden Qty) as data fields: a small sales cube
// with totals, laid out in a grid of a fixed size at 15 twips a pixel.
struct SalesGrid {
    // The two references below are bound through owner, so it must stay declared first.
    std::unique_ptr<pivotgrid::PivotGrid> owner = std::make_unique<pivotgrid::PivotGrid>();
    pivotgrid::PivotGrid& grid = *owner;
    pivot::PivotCube& cube = *grid.cube();
    pivot::Field region, city, month, channel, sales, qty;

    explicit SalesGrid(QSize size = QSize(900, 520))
    {
        platform::TwipsPerPixel::setOverride(15);
        region = cube.Fields().Add("Region", "Region", pivot::RowArea);
        city = cube.Fields().Add("City", "City", pivot::RowArea);
        month = cube.Fields().Add("Month", "Month", pivot::ColumnArea);
        channel = cube.Fields().Add("Channel", "Channel", pivot::PageArea);
        sales = cube.Fields().Add("Sales", "Sales", pivot::DataArea);
        qty = cube.Fields().Add("Qty", "Qty", pivot::DataArea);
        month.setDataType(1);
        sales.setNumberFormat("#,##0");
        const QStringList regions{"North", "South", "East"};
        const QStringList cities[] = {{"Oslo", "Bergen"}, {"Rome", "Naples", "Bari"}, {"Tokyo"}};
        QVariantList rows;
        quint32 seed = 7;
        // Six cities, six months and two channels make 72 rows.
        for (int r = 0; r < regions.size(); ++r)
            for (const QString& c : cities[r])
                for (int m = 0; m < months().size(); ++m)
                    for (const char* ch : {"Web", "Store"}) {
                        // Unsigned arithmetic wraps, which keeps the sequence defined and
                        // repeatable.
                        seed = seed * 1664525u + 1013904223u;
                        // Values follow the order in which the fields were added. The month gets a
                        // two-digit number, as in "01 Jan", so that text order is calendar order;
                        // sales run from 500 to 4999, quantities from 1 to 20.
                        rows << QVariant(QVariantList{regions[r], c,
                                                      QString("%1 %2").arg(m + 1, 2, 10, QChar('0')).arg(months()[m]), ch,
                                                      int(500 + (seed >> 8) % 4500), int(1 + (seed >> 4) % 20)});
                    }
        cube.AddRowEx(rows);
        qty.setVisible(false);
        cube.setAutoDataRefresh(true);
        grid.resize(size);
        grid.show();
        QApplication::processEvents();
    }

    // Viewport centre of a rectangle.
    static QPoint mid(const QRect& r) { return r.center(); }
    QWidget* vp() { return grid.viewport(); }
    void click(const QPoint& p, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::mouseClick(vp(), Qt::LeftButton, mods, p);
    }
};

// Returns 0 when nothing was thrown; exceptions other than PivotError pass through to the test.
inline int errorOf(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const pivot::PivotError& e) {
        return e.number();
    }
    return 0;
}

} // namespace grid_test
