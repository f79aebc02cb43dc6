#pragma once

#include <QString>

namespace pivot {
class PivotCube;
}

// What a click on a chart does to pivot views, without any window: drilling the chart's base view
// down to the clicked item and up again, and filtering a view of a linked dashboard to the clicked
// member. Each runs as one batch of the cube, so a view raises one Filter event for it.
//
// The drill keeps its levels in the view's own layout: a drill-down filters the first row field to
// the item and, while other row fields remain, moves it to the end of the page area; a drill-up
// undoes the last level. A page field that shows all its items is no drilled level and stays where it
// is, so a click that changes no level changes nothing. A chart's labels are its items and captions as a line
// shows them (platform::ShownLine), and are matched so.
namespace DetalheVisao {

void Descer(pivot::PivotCube& cubo, const QString& rotulo);
void Subir(pivot::PivotCube& cubo);

// In every column, row and page field whose caption is the legenda, shows the items named rotulo and
// hides the others; both compare without regard to case.
void FiltrarMembro(pivot::PivotCube& cubo, const QString& legenda, const QString& rotulo);

} // namespace DetalheVisao
