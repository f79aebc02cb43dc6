/*
 * Creates a temporary home folder, builds an empty repository database in it from the schema
 * script, and opens the shared modADO connection on it. addSource then writes a source and its
 * five fields through that connection and returns the ID that a cube build takes. The environment
 * variable, the modSistema values and the connection belong to the whole process, so two instances
 * must not be alive at once.
 */
#pragma once

// The program folder of a cube-build benchmark (LUMETRA_HOME), with its Temp and the repository open there, and
// the stored rows of a source whose cube modCubo::GerarCubo builds as Save runs it.

#include "datasources/modTextoConexao.h"
#include "platform/Variant.h"
#include "platform/ado/Connection.h"
#include "repository/modADO.h"
#include "shell/modSistema.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <stdexcept>

namespace bench_datasources {

// The program folder of the run (LUMETRA_HOME), with its Temp and the repository open there.
struct Workplace {
    QTemporaryDir home;
    // Runs on across sources, so that no VarName repeats: the first source gets ID1_region to
    // ID5_amount, and the second starts at ID6_region.
    qint32 nextField = 1;

    Workplace()
    {
        qputenv("LUMETRA_HOME", home.path().toUtf8());
        // The folder has to exist before the database file can be created inside it.
        QDir(home.path()).mkpath(QStringLiteral("Temp"));
        modSistema::SenhaCubo = QStringLiteral("Cb3$nR8uYq1W");
        modSistema::ChaveTextoConexao = QStringLiteral("Vm2&kHs7Ld4Qz9");
        modSistema::SenhaDesenvolvedor.clear();
        // The path is fixed at compile time, so the source tree must still be there at run time.
        QFile schema(QStringLiteral(LUMETRA_SOURCE_DIR "/resources/repository.sql"));
        if (!schema.open(QIODevice::ReadOnly))
            throw std::runtime_error("resources/repository.sql not found");
        auto c = platform::ado::Connection::create();
        platform::ado::Connection::Options options;
        options.create = true;
        c->open(QDir(home.path()).filePath(QStringLiteral("Temp/Repository.dat")), options);
        c->executeScript(QString::fromUtf8(schema.readAll()));
        // This connection only creates the file and its tables; it is closed before the shared one
        // opens.
        c->close();
        modADO::StringConexao = modADO::StringConexaoTemp();
        modADO::Abre_Conexao_ADO();
    }
    // The body runs before the members are destroyed, so the repository is closed before `home`
    // deletes its folder.
    ~Workplace() { modADO::Fecha_Conexao_ADO(); }

    // A source that imports its rows: region and product on rows, month on columns, two sums.
    qint32 addSource(const QString& connection, const QString& statement)
    {
        using platform::Variant;
        modADO::ExecutaGravacao(
            QStringLiteral("INSERT INTO Fonte_Dados (Nome, Descricao, Fonte_Dados_Origem, Texto_Conexao, Instrucao_SQL, "
                           "Importar_Dados, Atualizacao, Ativo) VALUES ('Sales', '', 7, ?, ?, 1, ?, 1)"),
            {Variant(modTextoConexao::CifrarTextoConexao(connection)), Variant(statement),
             Variant(QDateTime(QDate(1899, 12, 30), QTime(0, 0)))});
        // Takes the highest ID as that of the row just inserted, which holds while IDs grow and
        // nothing else adds sources in between.
        const qint32 id = modADO::Conexao->execute(QStringLiteral("SELECT MAX(ID_Fonte_Dados) FROM Fonte_Dados"))->value(0).toInt();
        // The order counts from 1 within each area. The column names must match those the
        // statement returns.
        const struct {
            const char* area;
            int order;
            const char* column;
            int dataType;
            int aggregate;
        } fields[] = {{"1L", 1, "region", 1, -1}, {"1L", 2, "product", 1, -1}, {"2C", 1, "month", 1, -1},
                      {"4D", 1, "quantity", 2, 0}, {"4D", 2, "amount", 2, 0}};
        for (const auto& f : fields) {
            const QString column = QString::fromLatin1(f.column);
            modADO::ExecutaGravacao(
                QStringLiteral("INSERT INTO Fonte_Dados_Campos (ID_Fonte_Dados, Nome, Posicao, Ordem, Caption, VarName, "
                               "Name_Formula, AggregateFunc, NumberFormat, DataType, GroupFooterCaption, DisplayAs, RankStyle, "
                               "RankOn, SortType, Calculado, GroupFooterType, AgregarPor, GroupFooterExpression) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, '', ?, 'Total', 0, 0, -1, 0, 0, 0, '', '')"),
                {Variant(id), Variant(column), Variant(QString::fromLatin1(f.area)), Variant(f.order), Variant(column),
                 Variant(QStringLiteral("ID%1_%2").arg(nextField++).arg(column)), Variant(column), Variant(f.aggregate),
                 Variant(f.dataType)});
        }
        return id;
    }
};

} // namespace bench_datasources
