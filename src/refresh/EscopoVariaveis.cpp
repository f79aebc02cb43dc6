/*
 * Makes a variable scope the current one of its thread for as long as the object lives, with a
 * substitution that reads from the variable repository.
 */
#include "refresh/EscopoVariaveis.h"

#include "core/modSistema.h"
#include "repository/clsVariaveis.h"

thread_local EscopoVariaveis* EscopoVariaveis::s_atual = nullptr;

namespace {

SubstituicaoVariaveis::Fonte fonteDoRepositorio()
{
    return {[](const QString& nome) -> std::optional<qint32> {
                const qint32 id = clsVariaveis::instance().ProcurarPorNome(nome);
                // An id of 0 means that no variable has that name.
                return id != 0 ? std::optional<qint32>(id) : std::nullopt;
            },
            [](qint32 id, qsizetype maximo) { return clsVariaveis::instance().LerValor(id, maximo); }};
}

} // namespace

qsizetype EscopoVariaveis::OrcamentoConfigurado()
{
    bool ok = false;
    const qint64 n = modSistema::LerIni(QStringLiteral("Dashboard Variable Limit")).trimmed().toLongLong(&ok);
    // Missing, unreadable, zero or negative settings all give the default.
    return ok && n > 0 ? qsizetype(n) : OrcamentoPadrao;
}

EscopoVariaveis::EscopoVariaveis(qsizetype orcamento)
    : m_orcamento(orcamento), m_substituicao(fonteDoRepositorio(), orcamento), m_anterior(s_atual)
{
    s_atual = this;
}

EscopoVariaveis::~EscopoVariaveis()
{
    // Scopes must end in the reverse order of their creation, or this brings back the wrong one.
    s_atual = m_anterior;
}
