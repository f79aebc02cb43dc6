#pragma once

#include <QString>

class CubosRecusados;
class FilterPropagation;
class IDashboardRegistry;
class MemoriaPainel;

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
    // that is missing leaves the view without fields; one the grid refuses does too, and so do a file whose load,
    // and a view whose result, would pass what the open's objects may take together (memoria), the view admitted
    // with its layout restored and before it computes: each is noted in recusados to be said when the open is over. The item states of the restored fields pass through propagacao. The load yields to the event
    // loop twice; null when the view (and so the window it belongs to) was gone after a yield, and nothing of the
    // window is touched then.
    static pivotcontrol::Quadrixtended* Carregar(IDashboardRegistry& janela, FilterPropagation& propagacao,
                                                 const platform::ado::Recordset& linha, CubosRecusados& recusados,
                                                 MemoriaPainel& memoria);

private:
    // The stored layout of a view as one text: views of one file with the same text may take the same memory.
    static QString AssinaturaLayout(platform::ado::Recordset& linhas);
    // Per row, column and page field the stored item states become the propagation's and are applied.
    static void RestaurarItensOcultos(const IDashboardRegistry& janela, FilterPropagation& propagacao,
                                      pivotcontrol::Quadrixtended* visao);
};
