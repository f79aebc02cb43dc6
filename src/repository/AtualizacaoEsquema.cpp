#include "repository/AtualizacaoEsquema.h"

#include "platform/RuntimeError.h"
#include "platform/ado/Connection.h"
#include "repository/EsquemaModelo.h"

#include <stdexcept>

namespace {

// One step for each schema change, oldest first; the template's mark is the version after the last.
const QList<AtualizacaoEsquema::Passo> kPassos = {};

} // namespace

const AtualizacaoEsquema& AtualizacaoEsquema::Programa()
{
    static const AtualizacaoEsquema programa = [] {
        const std::optional<int> versao = VersaoDaMarca(EsquemaModelo::Marca());
        if (!versao)
            throw std::invalid_argument("The repository template carries no schema version.");
        return AtualizacaoEsquema(*versao, kPassos);
    }();
    return programa;
}

AtualizacaoEsquema::AtualizacaoEsquema(int atual, QList<Passo> passos) : m_atual(atual), m_passos(std::move(passos))
{
    if (atual < PrimeiraVersao || atual > VersaoMaxima || m_passos.size() != atual - PrimeiraVersao)
        throw std::invalid_argument("A schema version lacks its upgrade step, or has more than one.");
    for (qsizetype i = 0; i < m_passos.size(); ++i) {
        if (m_passos[i].de != PrimeiraVersao + i)
            throw std::invalid_argument("The schema upgrade steps are not one for each version, in order.");
        if (m_passos[i].desfazer.trimmed().isEmpty())
            throw std::invalid_argument("A schema upgrade step has no way back to the schema it starts from.");
    }
}

QStringList AtualizacaoEsquema::Esquema(int versao) const
{
    QStringList desfazer;
    for (auto passo = m_passos.crbegin(); passo != m_passos.crend(); ++passo)
        if (passo->de >= versao)
            desfazer << passo->desfazer;
    return desfazer.isEmpty() ? EsquemaModelo::Modelo() : EsquemaModelo::ModeloApos(desfazer);
}

std::optional<int> AtualizacaoEsquema::VersaoDaMarca(int marca)
{
    if (marca == 0)
        return PrimeiraVersao;
    if (marca < 0 || marca > VersaoMaxima)
        return std::nullopt;
    return int(marca);
}

int AtualizacaoEsquema::Marca(platform::ado::Connection& c)
{
    return c.execute(QStringLiteral("PRAGMA user_version"))->value(0).toInt();
}

void AtualizacaoEsquema::Atualizar(const QString& caminho, int versao, int milissegundos,
                                   const std::shared_ptr<platform::ado::StatementWatch>& vigia) const
{
    auto c = platform::ado::Connection::create();
    platform::ado::Connection::Options opcoes;
    opcoes.statementMilliseconds = milissegundos;
    opcoes.watch = vigia;
    // A step may copy whole rows (a table rebuilt), whose records pass the length of any one value the check
    // reads: the connection keeps the program's own limit.
    c->open(caminho, opcoes);
    // A failure leaves the transaction open; closing the connection then rolls it back.
    c->beginTransaction();
    for (const Passo& passo : m_passos)
        if (passo.de >= versao)
            c->executeScript(passo.instrucoes);
    c->executeScript(QStringLiteral("PRAGMA user_version = %1").arg(m_atual));
    c->commitTransaction();
    c->close();
}
