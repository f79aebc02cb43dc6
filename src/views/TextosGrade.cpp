/*
 * Looks up four words in the text table and hands them to FilterPopup as one set, not to a single
 * popup.
 */
#include "views/TextosGrade.h"

#include "core/modSistema.h"
#include "pivotgrid/FilterPopup.h"

void TextosGrade::Aplicar()
{
    pivotgrid::FilterPopup::Texts textos;
    textos.all = modSistema::ObterTexto(Texto::Todos);
    textos.ok = modSistema::ObterTexto(Texto::OK);
    textos.cancel = modSistema::ObterTexto(Texto::Cancelar);
    textos.search = modSistema::ObterTexto(Texto::Pesquisar);
    pivotgrid::FilterPopup::setTexts(textos);
}
