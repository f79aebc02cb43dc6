/*
 * Refreshes a grid from a real SQLite file and checks that the rows arrive through the cube the
 * grid hands out. A helper first writes the file and closes its own connection; the test then
 * gives the cube a connection string, a query and three fields, and counts signals, rows and
 * columns. A second refresh that fails must leave the row count alone.
 */
#include "common/TestMain.h"
#include "pivot/PivotCube.h"
#include "pivot/PivotError.h"
#include "pivotgrid/PivotGrid.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

// A small SQLite source with two stores and three years.
QString makeSource()
{
    const QString path = QDir(testing_support::programFolder()).filePath(QStringLiteral("grid-source.db"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("grid-source"));
        db.setDatabaseName(path);
        EXPECT_TRUE(db.open());
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec(QStringLiteral("CREATE TABLE vendas (loja TEXT, ano INTEGER, valor REAL)")));
        EXPECT_TRUE(q.exec(QStringLiteral("INSERT INTO vendas VALUES ('Centro', 2024, 10), ('Centro', 2025, 20), "
                                          "('Norte', 2024, 5), ('Norte', 2026, 7)")));
    }
    // The inner block has ended, so db and q are already destroyed; Qt requires that before a
    // connection is removed by name.
    QSqlDatabase::removeDatabase(QStringLiteral("grid-source"));
    return path;
}

TEST(PivotGridFetch, RefreshDataFetchesThroughTheCube)
{
    const QString path = makeSource();
    pivotgrid::PivotGrid grid;
    pivot::PivotCube& cube = *grid.cube();
    cube.setDCConnect(QStringLiteral("Provider=QSQLITE;Data Source=%1").arg(path));
    cube.setDCRecordSource(QStringLiteral("SELECT * FROM vendas"));
    cube.Fields().Add(QStringLiteral("loja"), QStringLiteral("Loja"), pivot::RowArea).setGroupFooterVisible(false);
    cube.Fields().Add(QStringLiteral("ano"), QStringLiteral("Ano"), pivot::ColumnArea).setGroupFooterVisible(false);
    cube.Fields().Add(QStringLiteral("valor"), QStringLiteral("Valor"), pivot::DataArea);

    int completed = 0;
    QObject::connect(&grid, &pivotgrid::PivotGrid::LoadCompleted, &grid, [&] { ++completed; }, Qt::DirectConnection);
    grid.RefreshData();
    cube.RecalcData();
    EXPECT_EQ(completed, 1);
    // Centro and Norte make two rows; 2024, 2025 and 2026 make three columns. The group footers
    // are off, so no total lines add to either count.
    EXPECT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(grid.ColCount(), 3);

    // A source that cannot be read keeps what the grid showed.
    cube.setDCRecordSource(QStringLiteral("SELECT * FROM missing_table"));
    EXPECT_THROW(grid.RefreshData(), pivot::PivotError);
    EXPECT_EQ(grid.RowCount(), 2);
}

} // namespace
