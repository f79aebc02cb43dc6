#include "views/TextosGrade.h"

#include "core/modSistema.h"
#include "pivotgrid/FilterPopup.h"

void TextosGrade::Aplicar()
{
    pivotgrid::FilterPopup::Texts textos;
    textos.all = modSistema::ObterTexto(469);
    textos.ok = modSistema::ObterTexto(89);
    textos.cancel = modSistema::ObterTexto(250);
    textos.search = modSistema::ObterTexto(470);
    pivotgrid::FilterPopup::setTexts(textos);
}
