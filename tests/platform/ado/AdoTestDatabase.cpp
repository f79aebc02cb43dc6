/*
 * Creates a database file with one table through db, then lets connect() open further connections
 * to it; those use default options, without create, so the constructor must have made the file.
 */
#include "platform/ado/AdoTestDatabase.h"

AdoTestDatabase::AdoTestDatabase()
{
    platform::ado::Connection::Options options;
    options.create = true;
    db = platform::ado::Connection::create();
    db->open(path(), options);
    db->executeScript(QStringLiteral(
        "CREATE TABLE Valores (ID INTEGER PRIMARY KEY AUTOINCREMENT, Inteiro INTEGER, Real DOUBLE, Texto TEXT,"
        " Nome TEXT COLLATE NOCASE, Sim BOOLEAN, Data DATETIME, Simples SINGLE);"));
}

std::shared_ptr<platform::ado::Connection> AdoTestDatabase::connect() const
{
    auto other = platform::ado::Connection::create();
    other->open(path());
    return other;
}
