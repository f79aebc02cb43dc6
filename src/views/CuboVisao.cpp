#include "views/CuboVisao.h"

#include "pivotcontrol/Quadrixtended.h"
#include "pivotgrid/PivotGrid.h"
#include "ui/IDashboardRegistry.h"
#include "ui/TiposObjeto.h"

#include <exception>

namespace CuboVisao {

pivot::PivotCube* Cubo(pivotcontrol::Quadrixtended* visao)
{
    auto* grade = visao ? qobject_cast<pivotgrid::PivotGrid*>(visao->cubCubo()) : nullptr;
    return grade ? grade->cube() : nullptr;
}

QList<FilterPropagation::Visao> Visoes(IDashboardRegistry& janela)
{
    QList<FilterPropagation::Visao> visoes;
    const ControlRegistry& controles = janela.Controles();
    for (int i = 0; i < controles.count(); ++i) {
        const ControlRegistry::Entry& e = controles.at(i);
        if (e.menu || e.name != TiposObjeto::kVisao || e.index == 0)
            continue;
        pivot::PivotCube* cubo = Cubo(qobject_cast<pivotcontrol::Quadrixtended*>(e.object.data()));
        if (!cubo)
            continue;
        try {
            const int slot = janela.IndicePosicaoInicial(e.tag.toInt(), false);
            visoes.append({e.index, cubo, janela.IgnorarFiltrosExternos(slot)});
        } catch (const std::exception&) {
            // A view whose slot cannot be read is left alone.
        }
    }
    return visoes;
}

} // namespace CuboVisao
