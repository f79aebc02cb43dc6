#pragma once

#include "sources/RowReader.h"

#include <QByteArrayView>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>

#include <vector>

struct st_mysql;
struct st_mysql_bind;
struct st_mysql_field;
struct st_mysql_stmt;

namespace sources {
class Session;
}

namespace sources::mariadb {

class MariaDbWire;

// The rows of one statement on a MariaDB session, prepared on the server and streamed as it sends them: each
// column is bound to a buffer chosen from the result's description (whole numbers, the text of decimals and
// texts with their length, dates as parts), so a row is read in place, without a variant per value. value()
// gives what the Qt driver gives for the column's type. The session checked the statement; a failure of the
// run or of the fetch goes through its failure rules. Ended before its last row, the stream reads and drops
// the rest, as the client library must before the connection runs anything else; a stream of a few rows reads them
// through a cursor of the server instead, which sends no more than they and is closed with the stream. The
// connection's wire bounds each wait and each row's bytes while rows come, and the rest's like a reply's.
class MariaDbStream : public RowReader {
public:
    // The bytes the connection's wire allows for the rows: for each row alone (a bulk read, walked as it comes),
    // or for all of them together (a read held whole).
    enum class Budget { EachRow, AllRows };

    // rows: the most rows the stream will be asked for, 0 for all of them.
    MariaDbStream(const Session& session, st_mysql* mysql, const QString& statement, Budget budget = Budget::EachRow,
                  int rows = 0);
    ~MariaDbStream() override;

    // What RowStream reads of a MariaDB session, with the same meanings.
    const QList<Field>& fields() const override { return m_fields; }
    bool next() override;
    Cell cell(int i) const override;
    qint64 integer(int i) const override;
    double real(int i) const override;
    QByteArrayView utf8(int i) const override;
    // As the Qt driver gives it: its type for the column, a null of that type for NULL.
    QVariant value(int i) const override;
    QMetaType type(int i) const;
    // The type the Qt driver gives a column of this description.
    static QMetaType qtType(const st_mysql_field& f);

private:
    enum class Kind { Integer, Real, Text, Bytes, Date, DateTime };
    struct Column;

    [[noreturn]] void fail(const char* what) const;
    void describe();
    void completeTruncated(int i);

    const Session& m_session;
    st_mysql* m_mysql;
    MariaDbWire* m_wire;
    Budget m_budget;
    st_mysql_stmt* m_stmt = nullptr;
    QList<Field> m_fields;
    std::vector<Column> m_columns;
    std::vector<st_mysql_bind> m_binds;
    std::vector<int> m_variable;   // the columns read as bytes, whose value may be longer than their buffer
    std::vector<int> m_reals;      // the columns whose text is a number
    bool m_done = false;
};

} // namespace sources::mariadb
