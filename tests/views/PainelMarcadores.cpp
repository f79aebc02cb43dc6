/*
 * Extends the Vendas fixture with what marker tests need: SetUp stores a third cube file, a fifth
 * view, three texts and two markers on top of the base data, then opens the dashboard again so
 * that they are loaded. Tests then read colours in two ways, from the attributes the view hands
 * out while redrawing and from the pixels its grid painted. The stored marker is read from the
 * repository, apart from both.
 */
#include "views/PainelMarcadores.h"

#include "core/modSistema.h"
#include "pivot/EventArgs.h"
#include "pivot/PivotCube.h"
#include "pivotcontrol/Quadrixtended.h"
#include "pivotgrid/PivotGrid.h"
#include "platform/Color.h"
#include "ui/TiposObjeto.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>

using platform::Variant;

namespace views_test {

using namespace painel;

// The base SetUp calls its own abrir, which is not virtual, so that first dashboard opens without
// the texts and before the rows below exist.
void PainelMarcadoresTest::SetUp()
{
    // Must come first: it opens the repository the inserts go to and sets the password the cube is
    // saved with.
    PainelVendasTest::SetUp();
    {
        pivot::PivotCube cubo;
        const struct {
            const char* nome;
            const char* legenda;
            int area;
        } campos[] = {
            {"Regiao", "Região", pivot::RowArea}, {"Produto", "Produto", pivot::ColumnArea}, {"Valor", "Valor", pivot::DataArea},
            {"Qtd", "Quantidade", pivot::DataArea}, {"Custo", "Custo", pivot::DataArea},
        };
        for (const auto& c : campos)
            cubo.Fields()
                .Add(QString::fromLatin1(c.nome), QString::fromUtf8(c.legenda), c.area)
                .setVarName(QStringLiteral("ID9_") + QString::fromLatin1(c.nome));
        // Values follow the order the fields were added in: Norte, A, Valor 5, Qtd 1, Custo 2.
        // Three rows fill three of the six Regiao and Produto pairs, and the rest stay empty.
        for (const QVariantList& linha : {QVariantList{"Norte", "A", 5, 1, 2}, QVariantList{"Sul", "A", 15, 2, 3},
                                          QVariantList{"Leste", "B", 25, 3, 4}})
            cubo.AddRow(linha);
        cubo.setPassword(modSistema::SenhaCubo);
        int opcoes = 3;
        // A failed save leaves SetUp here, and the test body is then not run.
        ASSERT_TRUE(cubo.Save(QDir(modSistema::PastaTemporaria()).filePath(QStringLiteral("9.cub")), &opcoes));
    }
    sql(QStringLiteral("INSERT INTO Fonte_Dados (ID_Fonte_Dados, Nome, Ativo) VALUES (9, 'Margens', 1)"));
    sql(QStringLiteral("INSERT INTO Paineis_Objetos (ID_Painel_Objeto, ID_Painel, Nome, Posicao_X, Posicao_Y, Largura, "
                       "Altura, ID_Fonte_Dados, Aplicar_Filtros, Ignorar_Filtros_Externos, Ocultar_Totais, ID_Marcador, "
                       "ID_Meta, ID_Painel_Objeto_Base, Visivel, Cor) "
                       "VALUES (14, 1, 'cubCubo', 150, 10800, 9000, 5000, 9, 0, 0, 0, 1, 1, 0, 1, '0')"));
    const struct {
        qint32 id;
        const char* tipo;
        const char* texto;
        const char* cor;
    } textos[] = {
        {Texto, "lblTexto", "15", "0"}, {Palavra, "lblTexto", "abc", "0"}, {Ligacao, "lblTextoLigacao", "15", ""},
    };
    // Tops step by 600 from the id: 10800, 11400 and 12000, which leaves 150 between texts 450
    // high. Their left edge, 9600, is clear of view E, which ends at 150 + 9000 = 9150.
    for (const auto& t : textos)
        sql(QStringLiteral("INSERT INTO Paineis_Objetos (ID_Painel_Objeto, ID_Painel, Nome, Posicao_X, Posicao_Y, Largura, "
                           "Altura, Texto, ID_Marcador, ID_Meta, ID_Painel_Objeto_Base, Visivel, Cor, Fonte, Fonte_Tamanho) "
                           "VALUES (?, 1, ?, 9600, ?, 1500, 450, ?, 1, 1, 0, 1, ?, 'DejaVu Sans', 12)"),
            {Variant(t.id), Variant(QString::fromLatin1(t.tipo)), Variant(10800 + 600 * (t.id - Texto)),
             Variant(QString::fromLatin1(t.texto)), Variant(QString::fromLatin1(t.cor))});
    // Both markers share name and measure and differ in their bounds. Against 10 and 20, the Valor
    // cells 5, 15 and 25 lie below, between and above; against 0 and 5, the 5 lies exactly on the
    // upper bound.
    for (const auto& [id, vermelho, verde] : {std::tuple{2, "10", "20"}, std::tuple{3, "0", "5"}})
        sql(QStringLiteral("INSERT INTO Marcadores (ID_Marcador, Nome, Medida, Valor_Vermelho, Valor_Verde, Cor_Ruim, "
                           "Cor_Regular, Cor_Bom) VALUES (?, 'Margem', 'Valor', ?, ?, ?, ?, ?)"),
            {Variant(id), Variant(QString::fromLatin1(vermelho)), Variant(QString::fromLatin1(verde)), Variant(Ruim),
             Variant(Regular), Variant(Bom)});
    // At 15 twips per pixel view E ends at 15800 / 15, about 1053 pixels down, beyond the 800 the
    // base gives the window.
    abrir().Janela()->resize(1400, 1200);
    QApplication::processEvents();
}

// Hides the base method rather than overriding it. The earlier dashboard is destroyed, so pointers
// to its views or labels must be fetched again after each call.
FakeDashboard& PainelMarcadoresTest::abrir()
{
    FakeDashboard& painel = PainelVendasTest::abrir();
    const struct {
        qint32 id;
        const QString& matriz;
        int indice;
        const char* texto;
        qint32 cor;
    } textos[] = {
        {Texto, TiposObjeto::kTexto, 1, "15", 0},
        {Palavra, TiposObjeto::kTexto, 2, "abc", 0},
        {Ligacao, TiposObjeto::kTextoLigacao, 1, "15", 0x808080},
    };
    for (const auto& t : textos) {
        auto* rotulo = new QLabel(QString::fromLatin1(t.texto));
        QPalette paleta = rotulo->palette();
        paleta.setColor(QPalette::WindowText, platform::Color::fromVb(t.cor));
        rotulo->setPalette(paleta);
        painel.Colocar(t.matriz, t.indice, rotulo, t.id);
        painel.SlotDoControle(rotulo).ID_Marcador = 1;
        rotulo->show();
    }
    return painel;
}

// Relies on the handler running directly during Refresh, so the list is complete when that
// returns.
QList<PainelMarcadoresTest::Celula> PainelMarcadoresTest::redesenhar(pivotcontrol::Quadrixtended* visao)
{
    QList<Celula> celulas;
    // Connected after the window's own handler, so it sees what that one left.
    const QMetaObject::Connection ligacao =
        pivot::connectDirect(visao, &pivotcontrol::Quadrixtended::FetchAttributes, [&](pivot::CellAttributes* a) {
            const qint32 n = a->DataFieldNumber;
            // The number counts from 1 and may be negative: 2 and -2 both give Item(1). With 0 the
            // cell has no data field, and its measure is left empty.
            const pivot::Field campo = n == 0 ? pivot::Field() : visao->DataFields().Item(std::abs(n) - 1);
            celulas.append({a->Text, campo.isNull() ? QString() : campo.Name(), a->BackColor, a->ForeColor});
        });
    visao->Refresh();
    // The handler holds a reference to the local list, so it has to go before the list does.
    QObject::disconnect(ligacao);
    return celulas;
}

// Takes one picture of the viewport and searches row by row, so the cell wanted must be within the
// visible part of the grid.
QColor PainelMarcadoresTest::pintada(pivotcontrol::Quadrixtended* visao, const QString& texto, const char* medida)
{
    pivotgrid::PivotGrid* g = grade(visao);
    const QImage imagem = g->viewport()->grab().toImage();
    for (int r = 0; r < visao->RowCount(); ++r) {
        for (int c = 0; c < visao->ColCount(); ++c) {
            const pivot::Field campo = visao->GetDataFieldFromColumn(c);
            // The text alone would be ambiguous: 2 is the Custo of Norte/A and also the Qtd of
            // Sul/A.
            if (campo.isNull() || campo.Name() != QLatin1String(medida) || visao->TextValue(r, c) != texto)
                continue;
            const QRect celula = g->cellRect(r, c);
            return imagem.pixelColor(celula.left() + 2, celula.center().y());
        }
    }
    // Records the failure without ending the test; the caller gets an invalid colour.
    ADD_FAILURE() << "no cell " << texto.toStdString() << " of " << medida;
    return {};
}

// Expects the object to have a row.
qint32 PainelMarcadoresTest::marcadorGuardado(qint32 idObjeto)
{
    return sql(QStringLiteral("SELECT ID_Marcador FROM Paineis_Objetos WHERE ID_Painel_Objeto = ?"), {Variant(idObjeto)})
        ->value(0)
        .toInt();
}

} // namespace views_test
