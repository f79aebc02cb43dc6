/*
 * Exercises updatable recordsets on the Valores table of a test database. Changes go through a
 * recordset opened on the database's own connection, and three of the four tests then read the
 * table through a second connection, so a change held only in the recordset's memory would fail
 * them. The remaining test checks the error numbers raised when a change cannot be written.
 */
#include "platform/ado/AdoTestDatabase.h"
#include "platform/ado/ErrorNumbers.h"
#include "platform/ado/UpdatableRecordset.h"

#include <gtest/gtest.h>

using namespace platform;
using namespace platform::ado;

namespace {
QStringList texts(Connection& c)
{
    QStringList out;
    // The order by ID makes the list comparable with a literal, since SQL promises no row order
    // without it.
    auto rs = c.execute(QStringLiteral("SELECT Texto FROM Valores ORDER BY ID"));
    for (; !rs->isEOF(); rs->MoveNext())
        out << rs->value(0).toString();
    return out;
}
} // namespace

TEST(AdoUpdatableRecordset, EditsAdditionsAndDeletionsReachOtherConnections)
{
    AdoTestDatabase t;
    for (const char* s : {"um", "dois", "três"})
        t.db->execute(QStringLiteral("INSERT INTO Valores (Texto, Inteiro) VALUES (?, 0)"), {Variant(s)});
    auto rs = t.db->openUpdatable(QStringLiteral("SELECT ID, Texto, Inteiro FROM Valores ORDER BY ID"));
    EXPECT_EQ(rs->tableName(), QStringLiteral("Valores"));
    // No MoveFirst is needed: a freshly opened recordset already stands on its first row, "um".
    rs->setValue(QStringLiteral("Texto"), Variant("UM"));
    rs->MoveNext(); // moving on writes the edit
    rs->Delete();   // "dois" goes at once
    rs->AddNew();
    rs->setValue(QStringLiteral("Texto"), Variant("quatro"));
    rs->Update();
    // The three inserts took IDs 1 to 3 and deleting 2 frees nothing, so the new row gets 4, which
    // Update brings back into the current row.
    EXPECT_EQ(rs->value(QStringLiteral("ID")).toInt(), 4);
    rs->Close();

    auto other = t.connect();
    EXPECT_EQ(texts(*other), (QStringList{"UM", "três", "quatro"}));
}

TEST(AdoUpdatableRecordset, AdditionOnAnEmptyRecordsetAndCancelledChanges)
{
    AdoTestDatabase t;
    auto rs = t.db->openUpdatable(QStringLiteral("SELECT ID, Texto, Inteiro FROM Valores WHERE Inteiro = 0"));
    EXPECT_TRUE(rs->isEOF());
    rs->AddNew();
    rs->setValue(QStringLiteral("Texto"), Variant("novo"));
    rs->setValue(QStringLiteral("Inteiro"), Variant(0));
    rs->AddNew(); // the first addition is written before the second starts
    rs->setValue(QStringLiteral("Texto"), Variant("descartado"));
    rs->CancelUpdate();
    rs->MoveFirst();
    rs->setValue(QStringLiteral("Texto"), Variant("também descartado"));
    // Close drops a pending edit, whereas MoveNext and a second AddNew write it.
    rs->Close();
    EXPECT_EQ(texts(*t.connect()), (QStringList{"novo"}));
}

TEST(AdoUpdatableRecordset, RefusesWhatItCannotWrite)
{
    AdoTestDatabase t;
    t.db->execute(QStringLiteral("INSERT INTO Valores (Texto) VALUES ('x')"));
    auto noKey = t.db->openUpdatable(QStringLiteral("SELECT Texto FROM Valores"));
    // Setting the value succeeds even without ID in the query; the refusal comes only at Update.
    noKey->setValue(0, Variant("y"));
    try {
        noKey->Update();
        FAIL() << "an edit without the key was written";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number(), ErrorNumbers::NotUpdatable);
    }
    auto rs = t.db->openUpdatable(QStringLiteral("SELECT ID, Texto FROM Valores"));
    t.db->close();
    rs->setValue(1, Variant("z"));
    try {
        rs->Update();
        FAIL() << "an edit was written over a closed connection";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number(), ErrorNumbers::ConnectionClosed);
    }
}

TEST(AdoUpdatableRecordset, DeleteThenMoveNextWalksEveryRow)
{
    AdoTestDatabase t;
    for (int i = 0; i < 5; ++i)
        t.db->execute(QStringLiteral("INSERT INTO Valores (Inteiro) VALUES (?)"), {Variant(i)});
    // Of the values 0 to 4 the filter leaves 0, 1, 3 and 4, hence four deletions and 2 as the
    // survivor.
    auto rs = t.db->openUpdatable(QStringLiteral("SELECT ID, Inteiro FROM Valores WHERE Inteiro <> 2"));
    int deleted = 0;
    while (!rs->isEOF()) {
        rs->Delete();
        ++deleted;
        EXPECT_THROW(rs->field(1), RuntimeError); // the deleted row has no fields to read
        // Delete stays on the deleted row until this call; if it advanced by itself, every second
        // row would be skipped and the count would be 2.
        rs->MoveNext();
    }
    EXPECT_EQ(deleted, 4);
    EXPECT_EQ(rs->RecordCount(), 0);
    EXPECT_EQ(t.connect()->execute(QStringLiteral("SELECT Inteiro FROM Valores"))->value(0).toInt(), 2);
}
