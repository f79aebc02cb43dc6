#pragma once

#include "repository/Entidade.h"

// Variable loads: a stored connection text (kept exactly as given) and whether the batch run
// runs the load. Incluir reads the new key back; the statements are in clsCarga_Variaveis_Detalhe.
class clsCarga_Variaveis : public Entidade<clsCarga_Variaveis> {
public:
    static clsCarga_Variaveis& instance();

    qint32 ID_Carga_Variavel = 0;
    QString Descricao;
    QString Texto_Conexao;
    bool Ativo = false;

    bool Incluir();
    bool Excluir();
    bool Alterar();
    bool Consultar();
    platform::ado::RecordsetPtr Listar();

    static const QList<Coluna>& colunas();
    static QString tabela() { return QStringLiteral("Carga_Variaveis"); }
    static QString classe() { return QStringLiteral("clsCarga_Variaveis"); }

private:
    clsCarga_Variaveis() = default;
};
