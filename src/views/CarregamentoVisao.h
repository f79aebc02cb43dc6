#pragma once

class CubosRecusados;
class FilterPropagation;
class IDashboardRegistry;

namespace pivotcontrol {
class Quadrixtended;
}
namespace platform::ado {
class Recordset;
}

// The building of a dashboard's pivot view from its repository row: the settings every view starts with, its
// cube file, its stored layout, colours and flags, and its hidden items. The window and the test hosts build
// their views through it.
class CarregamentoVisao {
public:
    // Printing, fonts and the date-part templates of a new view.
    static void Preparar(pivotcontrol::Quadrixtended* visao);
    // Loads the next view element of the dashboard from the row, connected, placed and in its slot. A cube file
    // that is missing leaves the view without fields; one the grid refuses does too, and is noted in recusados
    // to be said when the open is over. The item states of the restored fields pass through propagacao.
    static pivotcontrol::Quadrixtended* Carregar(IDashboardRegistry& janela, FilterPropagation& propagacao,
                                                 const platform::ado::Recordset& linha, CubosRecusados& recusados);

private:
    // Per row, column and page field the stored item states become the propagation's and are applied.
    static void RestaurarItensOcultos(const IDashboardRegistry& janela, FilterPropagation& propagacao,
                                      pivotcontrol::Quadrixtended* visao);
};
