#pragma once

#include "platform/RuntimeError.h"

#include <QString>

struct sqlite3;

namespace platform::ado {

// Error numbers of the ADO world that callers key their handling on. SQLite failures are
// translated to these so that the reporting code can tell an integrity refusal, a wrong
// database and a lost database file apart.
namespace ErrorNumbers {
constexpr int Integrity = -2147467259;          // 0x80004005: unique or primary key refused
constexpr int IntegrityViolation = -2147217873; // 0x80040E2F: foreign key, check, not null, trigger
constexpr int InvalidPassword = -2147217843;    // 0x80040E4D: the file is not a database
constexpr int SyntaxError = -2147217900;        // 0x80040E14: the statement could not be prepared
constexpr int MissingParameter = -2147217904;   // 0x80040E10: values do not match the marks
constexpr int Timeout = -2147217871;            // 0x80040E31: the statement ran past its time limit
constexpr int ConnectionLost = 3617;            // the database file is gone or unreadable
constexpr int Damaged = 3049;                   // the database file is damaged (a page, an index)
constexpr int ConnectionClosed = 3709;          // statement on a closed connection
constexpr int NoCurrentRecord = 3021;           // BOF or EOF, or the row was deleted
constexpr int ItemNotFound = 3265;              // no field of that name or index
constexpr int NotUpdatable = 3251;              // the recordset cannot write this change
} // namespace ErrorNumbers

// The ADO error number for an SQLite extended result code.
int numberForSqlite(int extendedCode);

// A RuntimeError for the last failure on db, with the ADO number and SQLite's message.
RuntimeError sqliteError(sqlite3* db, int extendedCode, const QString& source);

} // namespace platform::ado
