#pragma once

#include <QString>
#include <QtGlobal>

// The area of a field in a pivot layout, as the layout rows of the views (Paineis_Objetos_Config) and the fields of
// the data sources (Fonte_Dados_Campos) store it in Posicao: "1L" row, "2C" column, "3F" page (filter), "4D" data.
// The values are the grid's orientation numbers of the areas (column 1, row 2, data 3, page 4, none 0), so an area
// is the orientation it puts a field in.
enum class AreaCampo : qint32 {
    Nenhuma = 0,
    Coluna = 1,
    Linha = 2,
    Dados = 3,
    Pagina = 4,
};

// The area of a stored code, compared character for character; Nenhuma for a Null, empty or any other text.
AreaCampo AreaDoCodigo(const QString& codigo);
// The stored code of an area; empty for Nenhuma and for a number that is no area.
QString CodigoDaArea(AreaCampo area);
