/*
 * Stores which fields a pivot view shows, in which area and place, and how its row fields are
 * sorted. The sort setting is one text per row: AtualizarOrdenacao writes it to a view's rows,
 * ListarEx returns it with the layout, and LerOrdenacao turns it back into numbers. Writer and
 * reader count the position differently, so change them only together.
 */
#include "repository/clsPaineis_Objetos_Config.h"

#include "repository/AreaCampo.h"

using platform::Variant;

clsPaineis_Objetos_Config& clsPaineis_Objetos_Config::instance()
{
    static clsPaineis_Objetos_Config instancia;
    return instancia;
}

const QList<clsPaineis_Objetos_Config::Coluna>& clsPaineis_Objetos_Config::colunas()
{
    static const QList<Coluna> c = {
        {QStringLiteral("ID_Painel_Objeto_Config"), &clsPaineis_Objetos_Config::ID_Painel_Objeto_Config},
        {QStringLiteral("ID_Fonte_Dados_Campo"), &clsPaineis_Objetos_Config::ID_Fonte_Dados_Campo},
        {QStringLiteral("ID_Painel_Objeto"), &clsPaineis_Objetos_Config::ID_Painel_Objeto},
        {QStringLiteral("Posicao"), &clsPaineis_Objetos_Config::Posicao},
        {QStringLiteral("Ordem"), &clsPaineis_Objetos_Config::Ordem},
        {QStringLiteral("Visivel"), &clsPaineis_Objetos_Config::Visivel},
        {QStringLiteral("Ordenacao"), &clsPaineis_Objetos_Config::Ordenacao},
    };
    return c;
}

bool clsPaineis_Objetos_Config::Incluir() { return gravar("Incluir", sqlIncluir(), valores(false)); }
bool clsPaineis_Objetos_Config::Excluir() { return gravar("Excluir", sqlExcluir(), {valorChave()}); }

bool clsPaineis_Objetos_Config::ExcluirPorIDPainelObjeto(qint32 pID_Painel_Objeto)
{
    // Clears the layout of one view by its object id; the key held in the instance plays no part.
    return gravar("ExcluirPorIDPainelObjeto", QStringLiteral("DELETE FROM Paineis_Objetos_Config WHERE ID_Painel_Objeto = ?"),
                  {Variant(pID_Painel_Objeto)});
}

bool clsPaineis_Objetos_Config::Alterar() { return gravar("Alterar", sqlAlterar(), valores(true)); }
bool clsPaineis_Objetos_Config::Consultar() { return consultar("Consultar", sqlConsultar(), {valorChave()}); }
platform::ado::RecordsetPtr clsPaineis_Objetos_Config::Listar() { return listar("Listar", sqlSelecionar()); }

bool clsPaineis_Objetos_Config::AtualizarOrdenacao(qint32 pID_Painel_Objeto, qint32 pPosicao, qint32 pOrdenacao)
{
    return protegido<bool>("AtualizarOrdenacao", false, [&] {
        m_sql = sqlSelecionar() + QStringLiteral(" WHERE ID_Painel_Objeto = ?");
        // An updatable recordset is needed because the area code is judged in code, row by row. A
        // view without layout rows passes the loop untouched and still gives True.
        auto rs = modADO::ExecutaComandoRS(m_sql, {Variant(pID_Painel_Objeto)});
        // pPosicao is stored as given, so it must already be one more than the position meant: 2
        // and 1 give "2,1", which LerOrdenacao reads as position 1, order 1.
        const Variant texto(QString::number(pPosicao) + QLatin1Char(',') + QString::number(pOrdenacao));
        for (; !rs->isEOF(); rs->MoveNext()) {
            const Variant posicao = rs->value(QStringLiteral("Posicao"));
            // A Null area code is tested first and counts as no row field.
            const bool linha = !posicao.isNull() && AreaDoCodigo(posicao.toString()) == AreaCampo::Linha;
            // Writing Null to the other rows also removes a sort text left from when the field was
            // in the row area.
            rs->setValue(QStringLiteral("Ordenacao"), linha ? texto : Variant::null());
            rs->Update();
        }
        return true;
    });
}

platform::ado::RecordsetPtr clsPaineis_Objetos_Config::ListarEx(qint32 pID_Painel_Objeto)
{
    // Posicao sorts as text, and its leading digit puts rows ("1L") before columns ("2C"), pages
    // ("3F") and data ("4D").
    return listar("ListarEx",
                  QStringLiteral("SELECT p.Posicao, p.Ordem, f.VarName, p.Visivel, p.Ordenacao FROM Paineis_Objetos_Config p "
                                 "INNER JOIN Fonte_Dados_Campos f ON p.ID_Fonte_Dados_Campo = f.ID_Fonte_Dados_Campo "
                                 "WHERE p.ID_Painel_Objeto = ? ORDER BY p.Posicao, p.Ordem"),
                  {Variant(pID_Painel_Objeto)});
}

std::optional<clsPaineis_Objetos_Config::Ordenacao_t> clsPaineis_Objetos_Config::LerOrdenacao(const Variant& texto)
{
    if (texto.isNull() || texto.isEmpty())
        return std::nullopt;
    // Trimming lets "2, 1" and "2,1" read alike, and parts after the second are ignored. "2" has
    // too few parts and "x,1" fails the conversion, so both give nothing.
    const QStringList partes = texto.toString().split(QLatin1Char(','));
    if (partes.size() < 2)
        return std::nullopt;
    bool ok1 = false, ok2 = false;
    const int posicao = partes[0].trimmed().toInt(&ok1);
    const int ordem = partes[1].trimmed().toInt(&ok2);
    if (!ok1 || !ok2)
        return std::nullopt;
    // Takes off the 1 that the stored position carries; a stored "0,1" therefore gives position
    // -1.
    return Ordenacao_t{posicao - 1, ordem};
}
