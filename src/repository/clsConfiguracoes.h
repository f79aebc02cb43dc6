#pragma once

#include "repository/Entidade.h"

// The file version of the package: row 1 holds the version of the program that saved it last.
class clsConfiguracoes : public Entidade<clsConfiguracoes> {
public:
    static clsConfiguracoes& instance();

    qint32 ID_Configuracao = 0;
    QString Versao_Arquivo;

    bool Incluir();
    bool Excluir();
    bool Alterar();
    bool Consultar();
    platform::ado::RecordsetPtr Listar();

    static const QList<Coluna>& colunas();
    static QString tabela() { return QStringLiteral("Configuracoes"); }
    static QString classe() { return QStringLiteral("clsConfiguracoes"); }

private:
    clsConfiguracoes() = default;
};
