/*
 * Picks the caption of a connection kind by its code: two codes take a text from modSistema, and
 * the others show the kind's own entryText.
 */
#include "datasources/LegendaTipoConexao.h"

#include "core/modSistema.h"

using sources::ConnectionKind;

QString LegendaTipoConexao::Legenda(const ConnectionKind& tipo)
{
    switch (tipo.code) {
    case ConnectionKind::Other: return QLatin1Char('<') + modSistema::ObterTexto(Texto::Outros) + QLatin1Char('>');
    case ConnectionKind::TextFile: return modSistema::ObterTexto(Texto::ArquivoTextoDelimitado);
    default: return tipo.entryText;
    }
}

QString LegendaTipoConexao::Dica()
{
    return modSistema::ObterTexto(Texto::MaisInformacoes) + QStringLiteral(": ")
           + sources::ConnectionKinds::referenceAddress();
}
