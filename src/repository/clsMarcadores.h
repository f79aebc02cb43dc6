#pragma once

#include "repository/Entidade.h"

// Performance markers: two thresholds and three colours. Row 1 is reserved and means no marker;
// Listar leaves it out. The thresholds hold what they were given (the editor's text, stored in
// invariant form through NumeroDigitado) and bind by the type they hold.
class clsMarcadores : public Entidade<clsMarcadores> {
public:
    static clsMarcadores& instance();

    qint32 ID_Marcador = 0;
    QString Nome;
    QString Medida;
    platform::Variant Valor_Vermelho;
    platform::Variant Valor_Verde;
    qint32 Cor_Ruim = 0;
    qint32 Cor_Regular = 0;
    qint32 Cor_Bom = 0;

    bool Incluir();
    bool Excluir();
    bool Alterar();
    bool Consultar();
    platform::ado::RecordsetPtr Listar();
    // Reads the first marker named Nome into the properties, or clears them all; True either
    // way. Reports nothing of its own: a failure returns False with the properties as they stood.
    bool ConsultarPorNome();

    static const QList<Coluna>& colunas();
    static QString tabela() { return QStringLiteral("Marcadores"); }
    static QString classe() { return QStringLiteral("clsMarcadores"); }

private:
    clsMarcadores() = default;
};
