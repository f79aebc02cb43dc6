// The temporary files SQLite writes for one source read (the sorter's runs, DISTINCT's table) share a budget: a
// statement that needs more fails with a message that says so, instead of filling the disk.
#include "pivot/PivotCube.h"
#include "pivot/PivotError.h"
#include "sources/sqlite/SqliteGuard.h"

#include <QSqlDatabase>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pivot;
using sources::sqlite::SqliteGuard;

TEST(FetchTempSpace, ADistinctPastTheBudgetFailsWithItsReasonAndOneWithinItBuilds)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("leer.db"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("temp-space-file"));
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        db.exec(QStringLiteral("CREATE TABLE t (x INTEGER)"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("temp-space-file"));

    // Three million distinct texts of 40 bytes sorted: far more than 8 MB of the sorter's temporary files.
    const auto statement = [](int rows) {
        return QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < %1) "
                              "SELECT DISTINCT printf('%08d-and-some-padding-to-be-long', x) AS k FROM c ORDER BY k DESC")
            .arg(rows);
    };
    const struct {
        int rows;
        bool fits;
    } cases[] = {{3000000, false}, {1000, true}};
    SqliteGuard::setTempLimit(qint64(8) << 20);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows);
        PivotCube cube;
        cube.setDCConnect(QStringLiteral("Provider=QSQLITE;Data Source=%1").arg(path));
        cube.setDCRecordSource(statement(c.rows));
        cube.Fields().Add(QStringLiteral("k"), QStringLiteral("K"), RowArea);
        QString failure;
        try {
            cube.RefreshData();
        } catch (const PivotError& e) {
            failure = e.description();
        }
        if (c.fits) {
            EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
            EXPECT_EQ(cube.factRowCount(), c.rows);
        } else {
            EXPECT_TRUE(failure.contains(QStringLiteral("more than the 8 MB of temporary files"))) << failure.toStdString();
        }
    }
    SqliteGuard::setTempLimit(0);
}
