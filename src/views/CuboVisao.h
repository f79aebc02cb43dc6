#pragma once

#include "views/FilterPropagation.h"

#include <QList>

class IDashboardRegistry;
namespace pivot {
class PivotCube;
}
namespace pivotcontrol {
class Quadrixtended;
}

// The engine behind a pivot view, for the code that works on a view's data rather than on the view.
namespace CuboVisao {

// The cube the view's grid draws; null for no view or a view without a grid.
pivot::PivotCube* Cubo(pivotcontrol::Quadrixtended* visao);

// The views of the window in window order (templates aside), each with its cube and whether it
// ignores external filters; a view whose slot cannot be read is left out.
QList<FilterPropagation::Visao> Visoes(IDashboardRegistry& janela);

} // namespace CuboVisao
