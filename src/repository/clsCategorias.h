#pragma once

#include "repository/Entidade.h"

// Business areas: the groups of dashboards in the tree. Row 1 is the first area of every package.
class clsCategorias : public Entidade<clsCategorias> {
public:
    static clsCategorias& instance();

    qint32 ID_Categoria = 0;
    QString Nome;

    qint32 ProximoID();
    bool Incluir();
    bool Excluir();
    bool Alterar();
    bool Consultar();
    // True when an area of that name exists, compared without regard to case; properties untouched.
    bool ConsultarPorNome(const QString& pNome);
    platform::ado::RecordsetPtr Listar();

    static const QList<Coluna>& colunas();
    static QString tabela() { return QStringLiteral("Categorias"); }
    static QString classe() { return QStringLiteral("clsCategorias"); }

private:
    clsCategorias() = default;
};
