#pragma once

#include "repository/AreaCampo.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The field rows behind the designer's four layout lists: what a dropped column writes, the
// items the lists show, the order a reorder stores and the removals. Every write goes through
// the shared clsFonte_Dados_Campos instance on the repository connection, so it lies in
// whatever transaction the caller holds open.
class LayoutCampos {
public:
    // Area codes of the four lists.
    static inline const QString Filtros = CodigoDaArea(AreaCampo::Pagina);
    static inline const QString Colunas = CodigoDaArea(AreaCampo::Coluna);
    static inline const QString Linhas = CodigoDaArea(AreaCampo::Linha);
    static inline const QString Dados = CodigoDaArea(AreaCampo::Dados);
    // A list takes at most this many fields.
    static constexpr int MaximoItens = 15;
    // The source whose fields wait for the first save of a new source.
    static constexpr qint32 FonteTemporaria = 1;

    struct Item {
        qint32 id = 0;
        QString posicao;
        QString texto;  // Caption " (" Nome ")"
    };

    // Writes the field of a column placed in the list of that area code, with the list's
    // defaults; ordem is its place (the list's count before the drop plus 1). A calculated field
    // is named Texto::Calculado. False when the repository refused the row.
    static bool Incluir(qint32 idFonte, const QString& posicao, qint32 ordem, const QString& coluna, bool calculado);
    // The source's fields by area code, then place, then key.
    static QList<Item> Listar(qint32 idFonte);
    // Gives the fields their places 1..n in the order given.
    static void GravarOrdem(const QList<qint32>& ids);
    static void Excluir(qint32 id);
    // Removes every field kept under the temporary source.
    static void ExcluirTemporarios();
    // The first field of the source, in the lists' order, that reads a column the statement no longer returns:
    // neither its column nor its formula is one of `colunas` (case aside, as the build matches them). Calculated
    // fields read no column. `colunas` is asked once, and only when some field reads a column; what it throws
    // goes to the caller. None when every field finds its column.
    static std::optional<Item> CampoSemColuna(qint32 idFonte, const std::function<QStringList()>& colunas);
};
