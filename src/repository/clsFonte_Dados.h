#pragma once

#include "repository/Entidade.h"

// Data sources: a stored connection text (kept exactly as given, every character code included),
// one SELECT statement and the cube settings. Row 1 is the temporary source of fields being
// defined; Listar leaves it out. Incluir reads the new key back.
class clsFonte_Dados : public Entidade<clsFonte_Dados> {
public:
    static clsFonte_Dados& instance();

    qint32 ID_Fonte_Dados = 0;
    QString Nome;
    QString Descricao;
    qint32 Fonte_Dados_Origem = 0;
    QString Texto_Conexao;
    QString Instrucao_SQL;
    bool Importar_Dados = false;
    QDateTime Atualizacao = QDateTime(QDate(1899, 12, 30), QTime(0, 0));
    bool Ativo = false;

    bool Incluir();
    bool Excluir();
    bool Alterar();
    bool Consultar();
    platform::ado::RecordsetPtr Listar();

    static const QList<Coluna>& colunas();
    static QString tabela() { return QStringLiteral("Fonte_Dados"); }
    static QString classe() { return QStringLiteral("clsFonte_Dados"); }

private:
    clsFonte_Dados() = default;
};
