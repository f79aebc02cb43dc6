#pragma once

#include "repository/Entidade.h"

// Goal lines drawn on charts. Row 1 is reserved and means no goal line; Listar leaves it out.
// Valor holds one or more numbers separated by ";", stored in invariant form (NumeroDigitado).
class clsMetas : public Entidade<clsMetas> {
public:
    static clsMetas& instance();

    qint32 ID_Meta = 0;
    QString Nome;
    QString Valor;
    qint32 Cor = 0;
    qint32 Espessura = 0;
    qint32 Estilo = 0;
    QString Eixo;

    bool Incluir();
    bool Excluir();
    bool Alterar();
    bool Consultar();
    // Reads the row whose name equals Nome into the properties, or clears them all.
    bool ConsultarPorNome();
    platform::ado::RecordsetPtr Listar();

    static const QList<Coluna>& colunas();
    static QString tabela() { return QStringLiteral("Metas"); }
    static QString classe() { return QStringLiteral("clsMetas"); }

private:
    clsMetas() = default;
};
