/*
 * Stores named variables, with one shared instance as the buffer for whole rows. Two ways of
 * reading exist side by side: Consultar and ConsultarPorNome work through the instance, while
 * ProcurarPorNome and LerValor return a single result and leave its properties alone. A caller can
 * thus find an id by name and then read only the start of a long value.
 */
#include "repository/clsVariaveis.h"

#include <limits>

using platform::Variant;

clsVariaveis& clsVariaveis::instance()
{
    static clsVariaveis instancia;
    return instancia;
}

const QList<clsVariaveis::Coluna>& clsVariaveis::colunas()
{
    static const QList<Coluna> c = {
        {QStringLiteral("ID_Variavel"), &clsVariaveis::ID_Variavel},
        {QStringLiteral("Nome"), &clsVariaveis::Nome},
        {QStringLiteral("Valor"), &clsVariaveis::Valor},
        {QStringLiteral("Ind_Gerado"), &clsVariaveis::Ind_Gerado},
        {QStringLiteral("Atualizacao"), &clsVariaveis::Atualizacao},
    };
    return c;
}

bool clsVariaveis::Incluir() { return gravar("Incluir", sqlIncluir(), valores(false)); }
bool clsVariaveis::Excluir() { return gravar("Excluir", sqlExcluir(), {valorChave()}); }
bool clsVariaveis::Alterar() { return gravar("Alterar", sqlAlterar(), valores(true)); }
bool clsVariaveis::Consultar() { return consultar("Consultar", sqlConsultar(), {valorChave()}); }

bool clsVariaveis::ConsultarPorNome()
{
    // Nome is the search key here, so set it before the call; the key ID_Variavel is not used.
    return consultar("ConsultarPorNome", sqlSelecionar() + QStringLiteral(" WHERE Nome = ?"), {Variant(Nome)});
}

std::shared_ptr<platform::ado::UpdatableRecordset> clsVariaveis::Listar()
{
    // A null pointer stands for a failed read, so test it before use; an empty table gives a
    // recordset at its end.
    return protegido<std::shared_ptr<platform::ado::UpdatableRecordset>>("Listar", nullptr, [&] {
        m_sql = sqlSelecionar() + QStringLiteral(" ORDER BY Nome");
        return modADO::ExecutaComandoRS(m_sql);
    });
}

qint32 clsVariaveis::ProcurarPorNome(const QString& nome)
{
    // The name's collation is the connection's Unicode NOCASE: one row at most.
    const auto rs = listar("ProcurarPorNome", QStringLiteral("SELECT ID_Variavel FROM Variaveis WHERE Nome = ?"), {Variant(nome)});
    if (!rs)
        throw platform::RuntimeError(91, QStringLiteral("The variables could not be read."), QStringLiteral("clsVariaveis.ProcurarPorNome"));
    // 0 means that no variable has this name. A failed read has already thrown above, so the two
    // cannot be confused.
    const qint32 id = rs->isEOF() ? 0 : rs->value(0).toInt();
    rs->Close();
    return id;
}

QString clsVariaveis::LerValor(qint32 id, qsizetype maximo)
{
    // The length is limited to 0 up to 2147483647 before narrowing, so a huge maximo cannot wrap
    // round to a small or negative one.
    const auto rs = listar("LerValor", QStringLiteral("SELECT substr(Valor, 1, ?) FROM Variaveis WHERE ID_Variavel = ?"),
                           {Variant(qint32(qBound(qsizetype(0), maximo, qsizetype(std::numeric_limits<qint32>::max())))), Variant(id)});
    if (!rs)
        throw platform::RuntimeError(91, QStringLiteral("The variables could not be read."), QStringLiteral("clsVariaveis.LerValor"));
    // An unknown id, a Null and an empty value all end as ""; look the id up first if the
    // difference matters.
    const Variant valor = rs->isEOF() ? Variant() : rs->value(0);
    rs->Close();
    return valor.isNull() || valor.isEmpty() ? QString() : valor.toString();
}
