/*
 * Runs the schema script from the program's resources in an in-memory SQLite database and turns
 * the result into schema rows to compare, a version mark and triggers to create. Modelo, Marca and
 * Gatilhos each build such a database on their first call and keep only what they took from it,
 * while ModeloApos builds a new one at every call. Linhas works on whatever connection it is
 * given, so the template and a package's repository are described in the same form.
 */
#include "repository/EsquemaModelo.h"

#include "platform/RuntimeError.h"
#include "platform/ado/Connection.h"
#include "repository/AtualizacaoEsquema.h"

#include <QFile>
#include <QRegularExpression>

namespace {

const QString kOrigem = QStringLiteral("EsquemaModelo");

// The template built in memory from its script.
std::shared_ptr<platform::ado::Connection> modeloEmMemoria()
{
    QFile script(QStringLiteral(":/repository.sql"));
    if (!script.open(QIODevice::ReadOnly))
        throw platform::RuntimeError(platform::RuntimeError::FileNotFound,
                                     QStringLiteral("The repository template schema is missing from the program."), kOrigem);
    auto c = platform::ado::Connection::create();
    platform::ado::Connection::Options opcoes;
    opcoes.create = true;
    c->open(QStringLiteral(":memory:"), opcoes);
    c->executeScript(QString::fromUtf8(script.readAll()));
    return c;
}

} // namespace

QStringList EsquemaModelo::Linhas(platform::ado::Connection& c)
{
    static const QRegularExpression brancos(QStringLiteral("\\s+"));
    QStringList linhas;
    auto rs = c.execute(QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_schema"));
    for (; !rs->isEOF(); rs->MoveNext()) {
        // SQLite stores no statement for the indexes it makes itself, so their rows end in an
        // empty field. Elsewhere a line break followed by an indent becomes one blank.
        const QString sql = rs->value(3).isNull() ? QString() : rs->value(3).toString().replace(brancos, QStringLiteral(" ")).trimmed();
        linhas << rs->value(0).toString() + QLatin1Char('|') + rs->value(1).toString() + QLatin1Char('|') +
                      rs->value(2).toString() + QLatin1Char('|') + sql;
    }
    // The query sets no order, and std::set_difference in EsquemaConfere needs both lists sorted
    // alike.
    linhas.sort();
    return linhas;
}

const QStringList& EsquemaModelo::Modelo()
{
    // An exception while building leaves the static unset, so the next call tries again.
    static const QStringList modelo = Linhas(*modeloEmMemoria());
    return modelo;
}

QStringList EsquemaModelo::ModeloApos(const QStringList& instrucoes)
{
    const auto c = modeloEmMemoria();
    for (const QString& instrucao : instrucoes)
        c->executeScript(instrucao);
    return Linhas(*c);
}

int EsquemaModelo::Marca()
{
    static const int marca = AtualizacaoEsquema::Marca(*modeloEmMemoria());
    return marca;
}

const QList<EsquemaModelo::Gatilho>& EsquemaModelo::Gatilhos()
{
    static const QList<Gatilho> gatilhos = [] {
        // Anchored at the start, so the replacement below touches only the head of the statement
        // and not similar text in the trigger's body.
        static const QRegularExpression criar(QStringLiteral("^\\s*CREATE\\s+TRIGGER\\s+"),
                                              QRegularExpression::CaseInsensitiveOption);
        QList<Gatilho> lista;
        auto rs = modeloEmMemoria()->execute(QStringLiteral("SELECT tbl_name, sql FROM sqlite_schema WHERE type = 'trigger' ORDER BY name"));
        for (; !rs->isEOF(); rs->MoveNext()) {
            QString sql = rs->value(1).toString();
            // Without a match the replacement would change nothing, and the statement would not
            // create a TEMP trigger.
            if (!criar.match(sql).hasMatch())
                throw platform::RuntimeError(platform::RuntimeError::FileNotFound,
                                             QStringLiteral("A trigger of the repository template cannot be read."), kOrigem);
            lista.append({rs->value(0).toString(), sql.replace(criar, QStringLiteral("CREATE TEMP TRIGGER "))});
        }
        return lista;
    }();
    return gatilhos;
}
