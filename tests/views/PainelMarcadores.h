#pragma once

#include "views/PainelVendas.h"

#include <QColor>
#include <QList>

namespace pivot {
struct CellAttributes;
}

namespace views_test {

// The "Vendas" dashboard with performance markers. Besides views A to D it holds view E (id 14,
// element 5) over source 9 (Temp/9.cub): Regiao on the rows (Norte, Sul, Leste), Produto on the
// columns (A, B), the data fields Valor, Qtd and Custo, with Valor 5 in Norte/A, 15 in Sul/A, 25 in
// Leste/B and the other cells empty. Texts: "15" (id 20, lblTexto 1, colour 0), "abc" (id 21,
// lblTexto 2, colour 0) and the link text "15" (id 22, lblTextoLigacao 1, colour empty). Markers: 2
// "Margem" (Medida Valor, red 10, green 20, the editor's default colours) and 3 "Margem" (red 0,
// green 5, the same colours). Every object starts without a marker. The texts are the window's to load; here
// they are placed on the fake dashboard with their caption, colour and tag as the window shows them.
class PainelMarcadoresTest : public PainelVendasTest {
protected:
    static constexpr qint32 E = 14, Texto = 20, Palavra = 21, Ligacao = 22;
    static constexpr qint32 Ruim = 0x2B30C4, Regular = 0x5EDAFA, Bom = 0x71B33C;

    void SetUp() override;
    // Builds the dashboard afresh and places its texts.
    FakeDashboard& abrir();

    // A cell of a view as its last redraw coloured it.
    struct Celula {
        QString texto;
        QString medida; // Name of the cell's data field
        qint32 fundo = 0;
        qint32 frente = 0;
    };
    // Redraws the view and collects what every cell drawn ends with.
    static QList<Celula> redesenhar(pivotcontrol::Quadrixtended* visao);
    // The colour the grid painted at the left edge of the first cell of that text and measure.
    static QColor pintada(pivotcontrol::Quadrixtended* visao, const QString& texto, const char* medida);
    // The stored marker of an object.
    static qint32 marcadorGuardado(qint32 idObjeto);
};

} // namespace views_test
