// What the dashboard window itself adds to its views, on the "Vendas" dashboard of the view tests: the
// object menu it builds, the loading of its texts with their markers, and being the dashboard the user
// works in. The views' own behaviour is tested on the fake dashboard in tests/views.

#include "views/PainelVendasDados.h"

#include "canvas/frmPainel.h"
#include "core/modSistema.h"
#include "pivotcontrol/Quadrixtended.h"
#include "pivotgrid/PivotGrid.h"
#include "platform/Color.h"
#include "platform/ScriptedServices.h"
#include "platform/TwipsPerPixel.h"
#include "views/frmMarcador.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace canvas_test {
namespace {

using namespace views_test::painel;

class JanelaVisoesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::TwipsPerPixel::setOverride(15);
        modSistema::Idioma = 1;
        modSistema::SenhaCubo = QStringLiteral("senha-dos-cubos");
        abrirRepositorioVazio();
        gravarCubos(modSistema::PastaTemporaria());
        gravarPainel();
    }
    void TearDown() override
    {
        delete janela.data();
        QApplication::processEvents();
        modADO::Fecha_Conexao_ADO();
        platform::TwipsPerPixel::setOverride(0);
        modSistema::SenhaCubo.clear();
    }

    frmPainel* abrir()
    {
        janela = new frmPainel();
        janela->setCaption(QStringLiteral("Vendas"));
        janela->CarregarObjetos(1);
        janela->resize(1200, 800);
        janela->show();
        QApplication::processEvents();
        return janela;
    }

    platform::ScriptedServices services;
    QPointer<frmPainel> janela;
};

// The object menu a view opens starts on the item that names the kind of object.
TEST_F(JanelaVisoesTest, TheViewMenuHasTheObjectKindAsItsDefaultItem)
{
    abrir();
    pivotcontrol::Quadrixtended* a = janela->cubCubo(1);
    auto* grade = qobject_cast<pivotgrid::PivotGrid*>(a->cubCubo());
    QTest::mouseClick(grade->viewport(), Qt::RightButton, Qt::NoModifier, QPoint(2, 2));
    EXPECT_EQ(janela->Controle(), a);
    EXPECT_TRUE(janela->mnuObjeto()->isVisible());
    EXPECT_EQ(janela->mnuObjeto()->defaultAction(), janela->Menu(QStringLiteral("mnuTipoObjeto")));
    janela->mnuObjeto()->hide();
}

// A text whose row names a marker gets the marker's copy, thresholds read in invariant form, and is
// coloured by its number when the dashboard opens.
TEST_F(JanelaVisoesTest, AStoredMarkerIsCopiedIntoATextAndColoursItWhenTheDashboardOpens)
{
    constexpr qint32 kBom = 0x71B33C;
    sql(QStringLiteral("INSERT INTO Marcadores (ID_Marcador, Nome, Medida, Valor_Vermelho, Valor_Verde, Cor_Ruim, "
                       "Cor_Regular, Cor_Bom) VALUES (3, 'Margem', 'Valor', '10.5', '5', 2830532, 6216442, ?)"),
        {platform::Variant(kBom)});
    sql(QStringLiteral("INSERT INTO Paineis_Objetos (ID_Painel_Objeto, ID_Painel, Nome, Posicao_X, Posicao_Y, Largura, "
                       "Altura, Texto, ID_Marcador, ID_Meta, ID_Painel_Objeto_Base, Visivel, Cor, Fonte, Fonte_Tamanho) "
                       "VALUES (20, 1, 'lblTexto', 9600, 10800, 1500, 450, '15', 3, 1, 0, 1, '0', 'DejaVu Sans', 12)"));
    abrir();
    const clsObjetos& slot = janela->PosicaoInicial(janela->IndicePosicaoInicial(20, false));
    EXPECT_EQ(slot.ID_Marcador, 3);
    EXPECT_EQ(slot.Marcador_Vermelho, 10.5f);
    EXPECT_EQ(slot.Marcador_Verde, 5);
    ASSERT_NE(janela->lblTexto(1), nullptr);
    EXPECT_EQ(platform::Color::toVb(janela->lblTexto(1)->palette().color(QPalette::WindowText)), kBom);
}

// From the settings menu the marker editor offers the measures of the dashboard the user works in,
// whatever was clicked on it.
TEST_F(JanelaVisoesTest, TheMarkerEditorFromTheSettingsMenuOffersTheActiveDashboardsMeasures)
{
    abrir();
    janela->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(janela));
    janela->setControle(nullptr);
    QStringList medidas, campos;
    QTimer::singleShot(0, [&medidas, &campos] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* d = qobject_cast<frmMarcador*>(w); d && d->isVisible()) {
                for (int i = 0; i < d->cboMedida()->count(); ++i) {
                    medidas << d->cboMedida()->itemText(i);
                    campos << d->cboMedida()->itemData(i).toString();
                }
                d->cmdFechar()->click();
            }
        }
    });
    frmMarcador::Mostrar();
    // Listed by the captions the views show, each standing for its field.
    EXPECT_EQ(medidas, QStringList({"Valor", "Quantidade"}));
    EXPECT_EQ(campos, QStringList({"Valor", "Qtd"}));
}

} // namespace
} // namespace canvas_test
