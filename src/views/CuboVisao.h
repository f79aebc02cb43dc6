#pragma once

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

} // namespace CuboVisao
