#include "charts/DetalheVisao.h"

#include "pivot/PivotCube.h"
#include "pivot/UpdateBatch.h"
#include "platform/ShownLine.h"

namespace DetalheVisao {

namespace {

void mostrarTodos(const pivot::Field& campo)
{
    const pivot::ItemCollection itens = campo.DataItems();
    for (int i = 0; i < itens.Count(); ++i)
        itens.Item(i).setVisible(true);
}

// A level a drill-down left: a field reduced to one item (or none, for a label that matched nothing).
bool nivelDetalhado(const pivot::Field& campo)
{
    return campo.HiddenItems().Count() >= 1 && campo.VisibleItems().Count() <= 1;
}

// The last page field back to the row area, in front, with all its items shown; only when it is a
// drilled level. A page field the view was laid out with, all its items shown, is no level: taking
// it back would change what the chart charts under its title with nothing to show for the click.
// Showing a drilled field's items is what makes the view raise its Filter event, which stores the
// new layout and refills the chart in the same step.
void devolverUltimaPagina(pivot::PivotCube& cubo, bool mostrarAntes)
{
    const pivot::FieldCollection paginas = cubo.PageFields();
    const pivot::Field campo = paginas.ItemByPosition(paginas.Count() - 1);
    if (!nivelDetalhado(campo))
        return;
    if (mostrarAntes)
        mostrarTodos(campo);
    campo.setOrientation(pivot::RowArea);
    campo.setPosition(-1);
    if (!mostrarAntes)
        mostrarTodos(campo);
}

} // namespace

void Descer(pivot::PivotCube& cubo, const QString& rotulo)
{
    if (cubo.RowFields().Count() == 0)
        return;
    const pivot::UpdateBatch lote(&cubo);
    const pivot::Field campo = cubo.RowFields().ItemByPosition(0);
    const pivot::ItemCollection itens = campo.DataItems();
    for (int i = 0; i < itens.Count(); ++i) {
        const pivot::DataItem item = itens.Item(i);
        item.setVisible(platform::ShownLine::cut(item.Name()) == rotulo);
    }
    if (cubo.RowFields().Count() > 1) {
        campo.setOrientation(pivot::PageArea);
        campo.setPosition(cubo.PageFields().Count() - 1);
    }
}

void Subir(pivot::PivotCube& cubo)
{
    const pivot::UpdateBatch lote(&cubo);
    const int linhas = cubo.RowFields().Count();
    const int paginas = cubo.PageFields().Count();
    if (linhas == 1) {
        const pivot::Field campo = cubo.RowFields().ItemByPosition(0);
        const int visiveis = campo.VisibleItems().Count();
        const int ocultos = campo.HiddenItems().Count();
        if (ocultos >= 1 && visiveis == 1)
            mostrarTodos(campo);
        else if (ocultos == 0 && visiveis > 0 && paginas > 0)
            devolverUltimaPagina(cubo, false);
    } else if (linhas > 1 && paginas > 0) {
        devolverUltimaPagina(cubo, true);
    }
}

void FiltrarMembro(pivot::PivotCube& cubo, const QString& legenda, const QString& rotulo)
{
    const QString campoProcurado = legenda.toUpper();
    const QString itemProcurado = rotulo.toUpper();
    const pivot::UpdateBatch lote(&cubo);
    const pivot::FieldCollection campos = cubo.Fields();
    for (int j = 0; j < campos.Count(); ++j) {
        const pivot::Field campo = campos.Item(j);
        const int orientacao = campo.Orientation();
        if (orientacao != pivot::ColumnArea && orientacao != pivot::RowArea && orientacao != pivot::PageArea)
            continue;
        if (platform::ShownLine::cut(campo.Caption()).toUpper() != campoProcurado)
            continue;
        const pivot::ItemCollection itens = campo.DataItems();
        for (int i = 0; i < itens.Count(); ++i) {
            const pivot::DataItem item = itens.Item(i);
            const bool querido = platform::ShownLine::cut(item.Name()).toUpper() == itemProcurado;
            if (item.Visible() != querido)
                item.setVisible(querido);
        }
    }
}

} // namespace DetalheVisao
