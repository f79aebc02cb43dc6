#pragma once

#include "PivotTestSupport.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QDate>
#include <QStringList>
#include <QVariantList>

#include <cmath>
#include <functional>

namespace pivot_test {

// The fetch fixture: sales rows whose shop names hold quotes, ";" and comment marks, a column named like a
// reserved word and dates spread over three years. Generated the same way for every database.
struct SalesRow {
    int id;
    QString loja;
    QString order;
    QString data;   // yyyy-MM-dd
    double valor;
    int qtd;
};

inline QList<SalesRow> salesRows(int count)
{
    static const QStringList shops = {
        QStringLiteral("Centro"), QStringLiteral("O'Brien; DROP TABLE vendas; --"), QStringLiteral("Ana \"Bia\""),
        QStringLiteral("[x]) lumetra_src; /*"), QStringLiteral("S\u00e3o Jo\u00e3o"), QStringLiteral("Norte"),
    };
    QList<SalesRow> rows;
    quint32 seed = 42;
    const auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int i = 0; i < count; ++i) {
        SalesRow r;
        r.id = i + 1;
        r.loja = shops[int(next() % quint32(shops.size()))];
        r.order = QStringLiteral("P%1").arg(next() % 4);
        r.data = QDate(2022, 1, 1).addDays(int(next() % 1000)).toString(QStringLiteral("yyyy-MM-dd"));
        r.valor = double(next() % 100000) / 100.0;
        r.qtd = int(next() % 50) + 1;
        rows << r;
    }
    return rows;
}

// Runs statements on an administrator's connection of its own (never the one under test).
class AdminDb {
public:
    AdminDb(const QString& driver, const QString& name, const std::function<void(QSqlDatabase&)>& setup)
        : m_name(name)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(driver, m_name);
        setup(db);
        if (!db.open())
            ADD_FAILURE() << db.lastError().text().toStdString();
    }
    ~AdminDb()
    {
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }
    void exec(const QString& sql)
    {
        QSqlQuery q(db());
        if (!q.exec(sql))
            ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
    }
    QList<QVariantList> rows(const QString& sql)
    {
        QSqlQuery q(db());
        QList<QVariantList> out;
        if (!q.exec(sql)) {
            ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
            return out;
        }
        while (q.next()) {
            QVariantList r;
            for (int i = 0; i < q.record().count(); ++i)
                r << q.value(i);
            out << r;
        }
        return out;
    }
    // Creates table vendas and fills it with the rows; orderName is the reserved column name, quoted.
    void makeSales(const QString& table, const QString& orderName, const QString& doubleType, const QList<SalesRow>& rows)
    {
        exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(table));
        exec(QStringLiteral("CREATE TABLE %1 (id INTEGER, loja VARCHAR(60), %2 VARCHAR(10), data DATE, valor %3, qtd INTEGER)")
                 .arg(table, orderName, doubleType));
        QSqlDatabase d = db();
        d.transaction();
        QSqlQuery q(d);
        q.prepare(QStringLiteral("INSERT INTO %1 VALUES (?, ?, ?, ?, ?, ?)").arg(table));
        QVariantList ids, lojas, orders, datas, valores, qtds;
        for (const SalesRow& r : rows) {
            ids << r.id;
            lojas << r.loja;
            orders << r.order;
            datas << r.data;
            valores << r.valor;
            qtds << r.qtd;
        }
        for (const QVariantList& column : {ids, lojas, orders, datas, valores, qtds})
            q.addBindValue(column);
        if (!q.execBatch())
            ADD_FAILURE() << q.lastError().text().toStdString();
        d.commit();
    }

private:
    QString m_name;
};

// The cube's cells by (row item name, column item name) for a cube with one row and one column field and
// no totals; the value of data field 0.
inline QHash<QString, double> cellsByName(pivot::PivotCube& cube)
{
    QHash<QString, double> out;
    for (int r = 0; r < cube.RowCount(); ++r) {
        const QString row = cube.RowHeading(r, 1).value<pivot::DataItem>().Name();
        for (int c = 0; c < cube.ColCount(); ++c) {
            if (cube.IsNull(r, c))
                continue;
            const QString col = cube.ColHeading(c, 1).value<pivot::DataItem>().Name();
            out.insert(row + QLatin1Char('|') + col, cube.DataValue(r, c));
        }
    }
    return out;
}

// Rows (key, key, value) of a GROUP BY, in the same shape.
inline QHash<QString, double> cellsOfQuery(const QList<QVariantList>& rows)
{
    QHash<QString, double> out;
    for (const QVariantList& r : rows) {
        QString col = r[1].toString();
        bool isNumber = false;
        const double n = r[1].toDouble(&isNumber);
        if (isNumber && n == std::floor(n))
            col = QString::number(qint64(n));
        out.insert(r[0].toString() + QLatin1Char('|') + col, r[2].toDouble());
    }
    return out;
}

inline void expectSameCells(const QHash<QString, double>& got, const QHash<QString, double>& want)
{
    EXPECT_EQ(got.size(), want.size());
    for (auto it = want.constBegin(); it != want.constEnd(); ++it) {
        ASSERT_TRUE(got.contains(it.key())) << it.key().toStdString();
        EXPECT_NEAR(got.value(it.key()), it.value(), 1e-6 * std::max(1.0, std::abs(it.value()))) << it.key().toStdString();
    }
}

} // namespace pivot_test
