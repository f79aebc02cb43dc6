/*
 * Gives each test its own repository working copy and a small outside SQLite database, with two
 * stored sources whose keys are kept in vendas and estoque. SetUp puts the settings in place,
 * builds the files, opens the shared repository connection and only then inserts the sources. The
 * SQL helpers go through that same connection, modADO::Conexao, so they work only between SetUp
 * and TearDown. The list helpers read and select items in the designer's list widgets.
 */
#include "datasources/DesignerFixture.h"

#include "common/TestMain.h"
#include "common/TestPaths.h"
#include "datasources/modTextoConexao.h"
#include "platform/TwipsPerPixel.h"
#include "platform/ado/Connection.h"
#include "repository/clsErro.h"
#include "repository/modADO.h"
#include "shell/modSistema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>

using platform::Variant;

namespace {

const QString kChave = QStringLiteral("Vm2&kHs7Ld4Qz9");

// Starts from no file, so the script's CREATE TABLE statements meet no tables of an earlier run;
// the create option lets open make the file anew. The connection is closed at the end, leaving the
// file free for whoever opens it next.
void createDatabase(const QString& path, const QString& script)
{
    QFile::remove(path);
    auto c = platform::ado::Connection::create();
    platform::ado::Connection::Options options;
    options.create = true;
    c->open(path, options);
    c->executeScript(script);
    c->close();
}

} // namespace

void DesignerTest::SetUp()
{
    services = std::make_unique<platform::ScriptedServices>();
    platform::TwipsPerPixel::setOverride(15);
    modSistema::Idioma = 1;
    // The settings come before the inserts below, which store connection texts passed through
    // CifrarTextoConexao.
    modSistema::ChaveTextoConexao = kChave;
    modSistema::SenhaDesenvolvedor = QStringLiteral("abc");
    modSistema::SenhaCubo = QStringLiteral("Cb3$nR8uYq1W");
    // The error object is shared by the whole process, so a number left by an earlier test is
    // cleared.
    clsErro::instance().setUltimoErro(0);

    const QDir home(testing_support::programFolder());
    QDir().mkpath(home.filePath(QStringLiteral("Temp")));
    // Cube files of earlier tests, and the folders some put in their place.
    for (const QFileInfo& cubo : QDir(home.filePath(QStringLiteral("Temp")))
                                     .entryInfoList({QStringLiteral("*.cub")}, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        // QFile::remove does not delete folders, so a folder is removed together with its
        // contents.
        if (cubo.isDir())
            QDir(cubo.filePath()).removeRecursively();
        else
            QFile::remove(cubo.filePath());
    }
    QFile schema(testing_support::sourcePath(QStringLiteral("resources/repository.sql")));
    // After a fatal failure in SetUp, GoogleTest skips the test body but still runs TearDown.
    ASSERT_TRUE(schema.open(QIODevice::ReadOnly));
    createDatabase(home.filePath(QStringLiteral("Temp/Repository.dat")), QString::fromUtf8(schema.readAll()));
    // Abre_Conexao_ADO takes no path, so the connection string has to point to the working copy
    // before the call.
    modADO::StringConexao = modADO::StringConexaoTemp();
    modADO::Abre_Conexao_ADO();
    ASSERT_TRUE(modADO::ConexaoAberta());

    sourceFile = home.filePath(QStringLiteral("vendas.db"));
    createDatabase(sourceFile,
                   QStringLiteral("CREATE TABLE Vendas (Data DATETIME, Loja TEXT, Valor REAL, Qtd INTEGER);"
                                  "INSERT INTO Vendas VALUES ('2024-01-05 10:00:00', 'Centro', 10.5, 2),"
                                  " ('2024-02-07 11:30:00', 'Norte', 20, 1);"
                                  "CREATE VIEW vw AS SELECT Loja FROM Vendas;"
                                  "CREATE TABLE MSysX (A INTEGER);"
                                  "CREATE TABLE \"Folha$\" (B INTEGER);"));
    connectionText = QStringLiteral("Provider=QSQLITE;Data Source=%1").arg(sourceFile);
    statement = QStringLiteral("SELECT Data, Loja, Valor, Qtd FROM Vendas");

    const QString insert = QStringLiteral(
        "INSERT INTO Fonte_Dados (Nome, Descricao, Fonte_Dados_Origem, Texto_Conexao, Instrucao_SQL, Importar_Dados, "
        "Atualizacao, Ativo) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    run(insert, {Variant(QStringLiteral("Vendas")), Variant(QStringLiteral("Vendas por loja")), Variant(7),
                 Variant(modTextoConexao::CifrarTextoConexao(connectionText)), Variant(statement), Variant(true),
                 Variant(QDateTime(QDate(2024, 3, 4), QTime(5, 6, 7))), Variant(true)});
    // Read before the second insert, because MAX would then return the key of Estoque.
    vendas = scalar(QStringLiteral("SELECT MAX(ID_Fonte_Dados) FROM Fonte_Dados")).toInt();
    // The counterpart of the first source: not imported, its text naming a file that SetUp does
    // not create, and its update time at 1899-12-30 00:00, the zero of OLE dates.
    run(insert, {Variant(QStringLiteral("Estoque")), Variant(QString()), Variant(3),
                 Variant(modTextoConexao::CifrarTextoConexao(QStringLiteral("Provider=QSQLITE;Data Source=/nada.db"))),
                 Variant(QStringLiteral("SELECT * FROM Estoque")), Variant(false),
                 Variant(QDateTime(QDate(1899, 12, 30), QTime(0, 0))), Variant(true)});
    estoque = scalar(QStringLiteral("SELECT MAX(ID_Fonte_Dados) FROM Fonte_Dados")).toInt();
}

void DesignerTest::TearDown()
{
    // Closed first so that the next SetUp can remove and rebuild the file; Windows, for one,
    // refuses to delete a file that is open.
    modADO::Fecha_Conexao_ADO();
    modSistema::ChaveTextoConexao.clear();
    modSistema::SenhaDesenvolvedor.clear();
    modSistema::SenhaCubo.clear();
    platform::TwipsPerPixel::setOverride(0);
    services.reset();
}

Variant DesignerTest::scalar(const QString& sql, const QList<Variant>& values) const
{
    // Takes the first column of the first row without testing for an empty result, so the
    // statement should return a row. An aggregate such as MAX does so even over an empty table,
    // with a null value.
    return modADO::Conexao->execute(sql, values)->value(0);
}

void DesignerTest::run(const QString& sql, const QList<Variant>& values) const
{
    modADO::Conexao->execute(sql, values);
}

QStringList DesignerTest::boxTexts() const
{
    QStringList t;
    // Reads the recorded requests, so a test that clears them starts this list anew.
    for (const auto& b : services->requestsOf(QStringLiteral("messageBox")))
        t << b.text;
    return t;
}

QString DesignerTest::texto(int numero)
{
    return modSistema::ObterTexto(numero);
}

qint32 DesignerTest::addField(qint32 source, const QString& column, const QString& area, int order, bool calculated) const
{
    // The key is worked out ahead because the VarName contains it. In an empty table MAX is null,
    // IFNULL makes it 0 and the result is 1, so the column Loja gets ID1_Loja.
    const qint32 next = scalar(QStringLiteral("SELECT IFNULL(MAX(ID_Fonte_Dados_Campo), 0) + 1 FROM Fonte_Dados_Campos")).toInt();
    // The area decides three values: "4D" gets aggregate 0, format "#,##0" and data type 2, any
    // other area -1, no format and 1. The column name serves as name, caption and formula alike.
    run(QStringLiteral("INSERT INTO Fonte_Dados_Campos (ID_Fonte_Dados, Nome, Posicao, Ordem, Caption, VarName, Name_Formula, "
                       "AggregateFunc, NumberFormat, DataType, GroupFooterCaption, DisplayAs, RankStyle, RankOn, SortType, "
                       "Calculado, GroupFooterType, AgregarPor, GroupFooterExpression) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'Total', 0, 0, -1, 0, ?, 0, '', '')"),
        {Variant(source), Variant(column), Variant(area), Variant(order), Variant(column),
         Variant(QStringLiteral("ID%1_%2").arg(next).arg(column)), Variant(column),
         Variant(area == QLatin1String("4D") ? 0 : -1), Variant(area == QLatin1String("4D") ? QStringLiteral("#,##0") : QString()),
         Variant(area == QLatin1String("4D") ? 2 : 1), Variant(calculated)});
    return scalar(QStringLiteral("SELECT MAX(ID_Fonte_Dados_Campo) FROM Fonte_Dados_Campos")).toInt();
}

QStringList DesignerTest::items(const QListWidget* list)
{
    QStringList t;
    for (int i = 0; i < list->count(); ++i)
        t << list->item(i)->text();
    return t;
}

void DesignerTest::select(QListWidget* list, const QString& text)
{
    const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly);
    // A missing or repeated text fails the test but leaves only this helper, with the list's
    // current item unchanged.
    ASSERT_EQ(found.size(), 1) << text.toStdString();
    list->setCurrentItem(found.first());
}

QPoint DesignerTest::pointOf(const QListWidget* list, int row)
{
    // The point is in the coordinates of the list's viewport, as visualItemRect gives them. The
    // row must exist in the list.
    return list->visualItemRect(list->item(row)).center();
}
