#pragma once

#include "platform/ScriptedServices.h"
#include "platform/Variant.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Readable texts in failure messages.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

class QListWidget;
class QPoint;

// A package working copy for each test (Temp/Repository.dat built from the schema, the repository
// connection open on it), the desktop answered by a script, and an outside SQLite source
// vendas.db: table Vendas (Data DATETIME, Loja TEXT, Valor REAL, Qtd INTEGER) with two rows, a
// view vw, a table MSysX and a sheet-like table Folha$. Two stored sources: "Vendas" (kind 7,
// reading vendas.db) and "Estoque" (kind 3), both saved under the developer password "abc",
// which the run then has.
class DesignerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    platform::Variant scalar(const QString& sql, const QList<platform::Variant>& values = {}) const;
    void run(const QString& sql, const QList<platform::Variant>& values = {}) const;
    int count(const QString& sql, const QList<platform::Variant>& values = {}) const { return scalar(sql, values).toInt(); }
    // The texts of the message boxes shown so far, and their text numbers' wording.
    QStringList boxTexts() const;
    static QString texto(int numero);
    // A field row written straight into the repository; its key.
    qint32 addField(qint32 source, const QString& column, const QString& area, int order, bool calculated = false) const;
    static QStringList items(const QListWidget* list);
    // Selects the item of that text.
    static void select(QListWidget* list, const QString& text);
    static QPoint pointOf(const QListWidget* list, int row);

    std::unique_ptr<platform::ScriptedServices> services;
    QString sourceFile;
    QString connectionText;
    QString statement;
    qint32 vendas = 0;
    qint32 estoque = 0;
};
