#include "views/CuboVisao.h"

#include "pivotcontrol/Quadrixtended.h"
#include "pivotgrid/PivotGrid.h"

namespace CuboVisao {

pivot::PivotCube* Cubo(pivotcontrol::Quadrixtended* visao)
{
    auto* grade = visao ? qobject_cast<pivotgrid::PivotGrid*>(visao->cubCubo()) : nullptr;
    return grade ? grade->cube() : nullptr;
}

} // namespace CuboVisao
