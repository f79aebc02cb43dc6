#pragma once

#include "platform/ScriptedServices.h"
#include "platform/Variant.h"
#include "repository/modADO.h"

#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <ostream>

// Texts in the failure messages as text.
inline void PrintTo(const QString& texto, std::ostream* saida)
{
    *saida << '"' << texto.toStdString() << '"';
}

class frmPainel;
namespace pivotcontrol {
class Quadrixtended;
}
namespace pivotgrid {
class PivotGrid;
}

namespace views_test {

// The dashboard "Vendas" (id 1) of the view tests. Source 7 (Temp/7.cub, VarNames ID7_...) has
// Regiao on the rows (Norte, Nordeste, Sul, Leste), Produto on the columns (A, B, "<b>&"), Ano on
// the page and the data fields Valor and Qtd. Source 8 (Temp/8.cub) has a field named Regiao too,
// VarName ID8_Regiao, with the items NORTE and Centro, and no Produto. Views, in element order:
// A (id 10) and B (11) apply their filters, C (12) ignores external filters and keeps Sul hidden,
// D (13) over source 8 keeps Centro hidden.
namespace painel {
constexpr qint32 A = 10, B = 11, C = 12, D = 13;

// Writes the two cube files into the folder under the program's cube password.
void gravarCubos(const QString& pasta);
// Writes the dashboard, its sources and fields, its four views and their hidden items into the
// open repository.
void gravarPainel();
// Rows of Itens_Selecionados of a view as "VarName=Texto" in row order.
QStringList ocultos(qint32 idObjeto);
platform::ado::RecordsetPtr sql(const QString& comando, const modADO::Valores& valores = {});
} // namespace painel

// A fresh working repository holding the dashboard, with its window loaded and shown.
class PainelVendasTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds the window afresh from the repository.
    frmPainel* abrir();
    // View A, B, C or D.
    pivotcontrol::Quadrixtended* visao(char letra) const;
    static pivotgrid::PivotGrid* grade(pivotcontrol::Quadrixtended* visao);
    // Shows or hides one item of a view's field, as the program or the user does.
    static void mostrar(pivotcontrol::Quadrixtended* visao, const char* campo, const char* item, bool visivel);
    static bool visivel(pivotcontrol::Quadrixtended* visao, const char* campo, const char* item);
    // A press and release of the button on the view's grid, at a point of its viewport.
    static void clicar(pivotcontrol::Quadrixtended* visao, Qt::MouseButton botao, QPoint ponto = QPoint(2, 2));
    QList<platform::ScriptedServices::Request> caixas() const;

    platform::ScriptedServices services;
    QPointer<frmPainel> janela;
};

} // namespace views_test
