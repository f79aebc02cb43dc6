#pragma once

#include "pivot/Field.h"
#include "pivot/FieldCollection.h"
#include "pivot/FieldDef.h"
#include "pivot/PivotCube.h"

#include <QHash>
#include <QString>

#include <functional>

namespace platform::ado {
class Recordset;
}

// Puts a pivot view back the way it was stored: its field layout (area, place, shown data fields,
// row ranking) and the items hidden in its row, column and page fields.
namespace RestauracaoVisao {

// Grid orientation of a stored area code ("1L" row 2, "2C" column 1, "3F" page 4, "4D" data 3);
// 0 for any other text.
int OrientacaoDaPosicao(const QString& posicao);

// Applies the stored layout rows (Posicao, Ordem, VarName, Visivel, Ordenacao, by area then
// place) to the view's fields: every area and place first, then the ranking of row fields, so a
// ranking never refers to a data field still on its way. Rows naming no field of the view are
// ignored; fields no row names keep what the cube file gave them.
void RestaurarLayout(const pivot::FieldCollection& campos, platform::ado::Recordset& linhas);

// Key under which an item text is kept: texts that differ only in case share one entry.
QString ChaveItem(const QString& texto);

// The stored states of one field's items: key ChaveItem(Texto_Item), value "S" (shown) or "N"
// (hidden; also for Null). The first row of a text wins.
QHash<QString, QString> LerEstadoItens(qint32 idPainelObjeto, const QString& varName);

// Shows or hides the field's items by their state: "N" hides, "S" and "E" (no entry) show,
// anything else leaves the item. Visibility is written only where it changes.
void AplicarEstadoItens(const pivot::Field& campo, const std::function<QString(const QString&)>& estadoItem);

} // namespace RestauracaoVisao
