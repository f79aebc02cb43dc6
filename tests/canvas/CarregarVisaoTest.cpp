/*
 * Checks that a dashboard window turns stored rows into pivot views: the control must open the
 * cube file of its data source, take over the stored layout, hidden items, colours and place, and
 * get a slot among the window's initial positions. The fixture opens an empty repository and saves
 * one dashboard. The tests then add cube files and object rows, load a window and read the
 * resulting controls back. Files and rows have to exist before the window loads, because nothing
 * is read again later in these tests. Password, twips override and load limit are process-wide
 * settings, so they are put back afterwards.
 */
#include "canvas/RepositorioTeste.h"
#include "canvas/frmPainel.h"
#include "common/TestMain.h"
#include "core/modSistema.h"
#include "pivot/PivotCube.h"
#include "pivotcontrol/Quadrixtended.h"
#include "platform/ScriptedServices.h"
#include "platform/TwipsPerPixel.h"
#include "platform/Variant.h"
#include "repository/clsPaineis.h"
#include "repository/clsPaineis_Objetos.h"
#include "shell/frmPrincipal.h"
#include "ui/WindowRegistry.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>

#include <functional>
#include <optional>

#include <gtest/gtest.h>

namespace {

using platform::TwipsPerPixel;
using platform::Variant;

// Used both as the program's password and to write the readable cube files, so a file written
// under other text is one the loader must refuse.
const QString kSenha = QStringLiteral("senha-dos-cubos");

// Dashboard 1 with one pivot view over data source 7, in a fresh working repository; the cube
// file Temp/7.cub is written by the engine under the program's cube password.
class ViewLoaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fixed 15 twips a pixel keeps the expected rectangles independent of the screen: 300
        // twips are 20 pixels on any machine.
        TwipsPerPixel::setOverride(15);
        modSistema::Idioma = 1;
        modSistema::SenhaCubo = kSenha;
        // The repository must be open before the dashboard record below can be inserted into it.
        canvas_test::abrirRepositorioVazio();
        auto& p = clsPaineis::instance();
        p.Nome = QStringLiteral("Vendas");
        p.ID_Categoria = 1;
        p.Cor = QStringLiteral("16777215");
        p.Exibir_Barras = true;
        p.Largura = 15000;
        p.Altura = 9000;
        // The tests load dashboard 1 and store objects under ID_Painel 1, which relies on this
        // being the first row of an empty repository.
        ASSERT_TRUE(p.Incluir());
        // The id is given explicitly because it is also the name of the cube file, 7.cub, and the
        // source id of the stored views.
        sql("INSERT INTO Fonte_Dados (ID_Fonte_Dados, Nome, Ativo) VALUES (7, 'Vendas', 1)");
        // Sumido gets a field row here but is not among the fields gravarCubo adds, which lets a
        // stored layout refer to a field the cube lacks.
        for (const char* varName : {"Regiao", "Produto", "Canal", "Vendas", "Custo", "Sumido"})
            sql("INSERT INTO Fonte_Dados_Campos (ID_Fonte_Dados, Nome, Caption, VarName) VALUES (7, ?, ?, ?)",
                {Variant(QString::fromLatin1(varName)), Variant(QString::fromLatin1(varName)),
                 Variant(QString::fromLatin1(varName))});
    }
    void TearDown() override
    {
        // The window goes first and pending events run while the repository is still open; only
        // then is the connection closed. A test that already deleted its window leaves the
        // QPointer null, and deleting null does nothing.
        delete janela.data();
        QApplication::processEvents();
        modADO::Fecha_Conexao_ADO();
        TwipsPerPixel::setOverride(0);
        modSistema::SenhaCubo.clear();
    }

    // Values are bound to the question marks in order, so their sequence must match the statement.
    static platform::ado::RecordsetPtr sql(const char* comando, const modADO::Valores& valores = {})
    {
        return modADO::ExecutaComando(QString::fromLatin1(comando), valores);
    }

    static QString arquivoCubo() { return QDir(modSistema::PastaTemporaria()).filePath(QStringLiteral("7.cub")); }

    // Regions across products and channels; the file itself holds "Leste" hidden and the
    // footers shown, so the restore has something to undo.
    static void gravarCubo(const QString& senha)
    {
        pivot::PivotCube cubo;
        // The order is binding: AddRow takes its values by position, so a row reads region,
        // product, channel, sales, cost.
        const std::pair<const char*, int> campos[] = {{"Regiao", pivot::RowArea},   {"Produto", pivot::ColumnArea},
                                                      {"Canal", pivot::PageArea},   {"Vendas", pivot::DataArea},
                                                      {"Custo", pivot::DataArea}};
        // The var name is set on its own because the tests and the stored layout identify fields
        // by it.
        for (const auto& [nome, area] : campos)
            cubo.Fields().Add(QString::fromLatin1(nome), QString::fromLatin1(nome), area).setVarName(QString::fromLatin1(nome));
        const QVariantList linhas[] = {
            {"NORTE", "A", "Web", 10, 4}, {"NORTE", "B", "Loja", 20, 8}, {"Sul", "A", "Loja", 30, 9},
            {"Sul", "B", "Web", 5, 1},    {"Leste", "A", "Web", 7, 2},
        };
        for (const QVariantList& linha : linhas)
            cubo.AddRow(linha);
        cubo.RecalcData();
        cubo.Fields().Item(QStringLiteral("Regiao")).DataItems().Item(QStringLiteral("Leste")).setVisible(false);
        // The password has to be set before Save for the file to be written under it.
        cubo.setPassword(senha);
        int opcoes = 3;
        // A failed ASSERT leaves only this helper, not the calling test, which would go on and
        // then fail on an empty view.
        ASSERT_TRUE(cubo.Save(arquivoCubo(), &opcoes));
    }

    static qint32 incluirVisao(bool ocultarTotais)
    {
        // The record object is a single shared instance that keeps values between calls, so the
        // fields the tests read back are assigned anew here, after the query for id 0 and before
        // the insert.
        auto& o = clsPaineis_Objetos::instance();
        o.ID_Painel_Objeto = 0;
        o.Consultar();
        o.ID_Painel = 1;
        o.Nome = QStringLiteral("cubCubo");
        o.Posicao_X = 300;
        o.Posicao_Y = 600;
        o.Largura = 9000;
        o.Altura = 4500;
        o.ID_Fonte_Dados = 7;
        o.Visivel = true;
        o.Aplicar_Filtros = true;
        o.Ocultar_Totais = ocultarTotais;
        o.ID_Marcador = 1;
        o.ID_Meta = 1;
        // Colours are stored as decimal text, and no two of them are alike, so a loader that
        // swapped two colour columns would fail the comparison.
        o.Cor = QStringLiteral("0");
        o.BackColor = QStringLiteral("16777215");
        o.CubeBackColor = QStringLiteral("15790320");
        o.FieldsBackColor = QStringLiteral("12632256");
        o.HeadingsBackColor = QStringLiteral("14737632");
        o.TotalsBackColor = QStringLiteral("13434828");
        o.FilteredFieldBackColor = QStringLiteral("8421631");
        o.FieldsForeColor = QStringLiteral("128");
        o.HeadingsForeColor = QStringLiteral("32768");
        o.FilteredFieldForeColor = QStringLiteral("8388608");
        o.GridColor = QStringLiteral("8421504");
        // EXPECT is used because ASSERT needs a function without a return value, and this one
        // returns the new id.
        EXPECT_TRUE(o.Incluir());
        const qint32 id = o.ID_Painel_Objeto;
        // The marker is set to Null directly in the table so that loading meets a real Null: the
        // slot must then show 0 for it, while ID_Meta keeps its stored 1.
        sql("UPDATE Paineis_Objetos SET ID_Marcador = NULL WHERE ID_Painel_Objeto = ?", {Variant(id)});
        return id;
    }

    static void guardarLayout(qint32 id, const char* varName, const char* posicao, int ordem, bool visivel,
                              const Variant& ordenacao)
    {
        // The field's id is looked up by var name within the insert, so a name without a row in
        // Fonte_Dados_Campos adds nothing and raises no error. The first five values fill the
        // select list and the var name comes last. The tests expect 1L to become the row area, 2C
        // the column area, 3F the page area and 4D the data area.
        sql("INSERT INTO Paineis_Objetos_Config (ID_Fonte_Dados_Campo, ID_Painel_Objeto, Posicao, Ordem, Visivel, "
            "Ordenacao) SELECT ID_Fonte_Dados_Campo, ?, ?, ?, ?, ? FROM Fonte_Dados_Campos WHERE VarName = ?",
            {Variant(id), Variant(QString::fromLatin1(posicao)), Variant(ordem), Variant(visivel), ordenacao,
             Variant(QString::fromLatin1(varName))});
    }

    static void guardarItem(qint32 id, const char* varName, const char* texto, const Variant& selecionado)
    {
        // The state is a Variant so that a test can store Null besides true and false. Caption
        // receives the var name, which works because SetUp stores the same text for both.
        sql("INSERT INTO Itens_Selecionados (ID_Painel_Objeto, Caption, Texto_Item, Selecionado) VALUES (?, ?, ?, ?)",
            {Variant(id), Variant(QString::fromLatin1(varName)), Variant(QString::fromLatin1(texto)), selecionado});
    }

    // A stored layout that turns the file's layout around, with a row for a field the cube lacks.
    static qint32 visaoGuardada()
    {
        // Against the file, Produto moves from columns to rows and Regiao from rows to columns,
        // while Canal stays a page field. Regiao and Canal are stored as not visible, which must
        // not matter, since only data fields take their visibility from the row.
        const qint32 id = incluirVisao(true);
        guardarLayout(id, "Produto", "1L", 0, true, Variant(QStringLiteral("2, 1")));
        guardarLayout(id, "Regiao", "2C", 0, false, Variant(QString()));
        guardarLayout(id, "Canal", "3F", 0, false, Variant(QString()));
        guardarLayout(id, "Vendas", "4D", 0, true, Variant(QString()));
        guardarLayout(id, "Custo", "4D", 1, false, Variant(QString()));
        guardarLayout(id, "Sumido", "1L", 1, true, Variant(QStringLiteral("1,0")));
        guardarItem(id, "Regiao", "norte", Variant(false));
        guardarItem(id, "Regiao", "Sul", Variant(true));
        // The same text in other letters: the first stored state stands.
        guardarItem(id, "Regiao", "SUL", Variant(false));
        // An item stored for a data field; the test still expects Vendas itself to be visible.
        guardarItem(id, "Vendas", "10", Variant(false));
        return id;
    }

    frmPainel* carregar()
    {
        // The pointer is overwritten, so a test that loads several windows has to delete the
        // previous one first or it would outlive the test.
        janela = new frmPainel();
        janela->CarregarObjetos(1);
        return janela;
    }

    // Multiplies by the 15 set in SetUp. The result equals the stored twips only for whole pixels,
    // which holds for the sizes used here: 9000 is 600 pixels and 4500 is 300.
    static QRect twips(const QWidget* w) { return QRect(w->x() * 15, w->y() * 15, w->width() * 15, w->height() * 15); }

    // Message boxes are recorded here instead of waiting for a user, and the tests count and read
    // them.
    platform::ScriptedServices services;
    // Turns null by itself when the window is destroyed, which makes the delete in TearDown
    // harmless after a test's own delete.
    QPointer<frmPainel> janela;
};

TEST_F(ViewLoaderTest, TheTemplateIsAHiddenViewWithThePrintingAndFontSettings)
{
    frmPainel* f = carregar();
    // Index 0 is the template and loaded views start at 1. No object row is stored in this test,
    // so the template must exist without one.
    pivotcontrol::Quadrixtended* modelo = f->cubCubo(0);
    ASSERT_NE(modelo, nullptr);
    EXPECT_TRUE(modelo->isHidden());
    EXPECT_EQ(twips(modelo), QRect(240, 240, 2175, 1575));
    EXPECT_EQ(modelo->PrinterJobName(), QStringLiteral("Lumetra Dorodado Zarodoriruzo"));
    EXPECT_TRUE(modelo->PrinterSizeToFit());
    EXPECT_FLOAT_EQ(modelo->LeftMargin(), 0.75f);
    EXPECT_FLOAT_EQ(modelo->HeaderMargin(), 0.49f);
    EXPECT_EQ(modelo->HeadingsFont()->Name(), QStringLiteral("MS Sans Serif"));
    EXPECT_DOUBLE_EQ(modelo->TotalsFont()->Size(), 8.25);
    EXPECT_EQ(modelo->FooterBackColor(), -1);
    EXPECT_EQ(modelo->SQLWeekPart(), QStringLiteral("datepart(\"ww\",<field>)"));
}

TEST_F(ViewLoaderTest, AViewGetsItsCubeStoredLayoutHiddenItemsColoursPlaceAndSlot)
{
    gravarCubo(kSenha);
    const qint32 id = visaoGuardada();
    frmPainel* f = carregar();
    pivotcontrol::Quadrixtended* v = f->cubCubo(1);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(f->cubCubo(2), nullptr);
    EXPECT_EQ(twips(v), QRect(300, 600, 9000, 4500));
    EXPECT_EQ(f->TagDe(v), QString::number(id));
    EXPECT_FALSE(v->isHidden());
    EXPECT_EQ(v->Password(), kSenha);
    EXPECT_TRUE(v->AutoDataRefresh());
    // These three are off straight after loading; the switch to view or design mode sets them
    // later.
    EXPECT_FALSE(v->AllowFiltering());
    EXPECT_FALSE(v->AllowSplitters());
    EXPECT_FALSE(v->AllowUserPivotFields());

    // Layout: areas and places as stored, the hidden data field, the ranking of the row field.
    const pivot::FieldCollection campos = v->Fields();
    // Five and not six: the stored row for Sumido must be skipped without creating a field.
    ASSERT_EQ(campos.Count(), 5);
    // Positions count from 0 within an area, so Produto, Regiao, Canal and Vendas are all first in
    // theirs and only Custo is second.
    const struct {
        const char* varName;
        int orientacao;
        int posicao;
    } layout[] = {{"Produto", pivot::RowArea, 0}, {"Regiao", pivot::ColumnArea, 0}, {"Canal", pivot::PageArea, 0},
                  {"Vendas", pivot::DataArea, 0},  {"Custo", pivot::DataArea, 1}};
    for (const auto& esperado : layout) {
        SCOPED_TRACE(esperado.varName);
        const pivot::Field campo = v->GetFieldbyVarName(QString::fromLatin1(esperado.varName));
        ASSERT_FALSE(campo.isNull());
        EXPECT_EQ(campo.Orientation(), esperado.orientacao);
        EXPECT_EQ(campo.Position(), esperado.posicao);
        // Footers of every non-data field are hidden by the view's option.
        if (esperado.orientacao != pivot::DataArea) {
            EXPECT_FALSE(campo.GroupFooterVisible());
        }
    }
    EXPECT_TRUE(v->GetFieldbyVarName(QStringLiteral("Vendas")).Visible());
    EXPECT_FALSE(v->GetFieldbyVarName(QStringLiteral("Custo")).Visible());
    // The stored text "2, 1" gives 1 for both properties, just as "3, 2" gives 2 for both in the
    // next test, so the first stored number is not taken over as it stands.
    EXPECT_EQ(v->GetFieldbyVarName(QStringLiteral("Produto")).RankOn(), 1);
    EXPECT_EQ(v->GetFieldbyVarName(QStringLiteral("Produto")).RankStyle(), 1);

    // Hidden items: the stored "norte" hides NORTE, "Sul" stays shown and "Leste", hidden in
    // the file but not stored, is shown again.
    const pivot::ItemCollection regioes = v->GetFieldbyVarName(QStringLiteral("Regiao")).DataItems();
    EXPECT_FALSE(regioes.Item(QStringLiteral("NORTE")).Visible());
    EXPECT_TRUE(regioes.Item(QStringLiteral("Sul")).Visible());
    EXPECT_TRUE(regioes.Item(QStringLiteral("Leste")).Visible());
    // The collection keeps the states of the last field restored, the page field without rows.
    EXPECT_EQ(f->EstadoItem(QStringLiteral("Norte")), QStringLiteral("E"));

    const std::pair<qint32, qint32> cores[] = {
        {v->BackColor(), 16777215},          {v->CubeBackColor(), 15790320},        {v->FieldsBackColor(), 12632256},
        {v->HeadingsBackColor(), 14737632},  {v->TotalsBackColor(), 13434828},      {v->FilteredFieldBackColor(), 8421631},
        {v->FieldsForeColor(), 128},         {v->HeadingsForeColor(), 32768},       {v->FilteredFieldForeColor(), 8388608},
        {v->GridColor(), 8421504},
    };
    // No message is needed: the expected values differ, so the printed number tells which colour
    // failed.
    for (const auto& [lida, guardada] : cores)
        EXPECT_EQ(lida, guardada);

    // One stored view gives one slot, counted from 1; the template has none.
    ASSERT_EQ(f->PosicaoInicialLimite(), 1);
    const clsObjetos& slot = f->PosicaoInicial(1);
    EXPECT_EQ(slot.ID, id);
    EXPECT_EQ(slot.X_Inicial, 300);
    EXPECT_EQ(slot.Y_Inicial, 600);
    EXPECT_TRUE(slot.Aplicar_Filtros);
    EXPECT_TRUE(slot.Ocultar_Totais);
    EXPECT_TRUE(slot.Visivel);
    EXPECT_EQ(slot.ID_Marcador, 0);
    EXPECT_EQ(slot.ID_Meta, 1);
}

// Rankings in both stored forms, Null or empty rankings, visibility only from data rows and
// Null selections.
TEST_F(ViewLoaderTest, RankingsVisibilityAndItemStatesFollowOnlyTheRowsThatCarryThem)
{
    gravarCubo(kSenha);
    // The file is opened in a bare control, outside any window, to learn its own ranking and
    // footer state. Those are the expected values wherever a stored row must change nothing. The
    // password has to be set before Load.
    pivotcontrol::Quadrixtended arquivo;
    arquivo.setPassword(kSenha);
    ASSERT_TRUE(arquivo.Load(arquivoCubo()));
    const pivot::Field regiaoArquivo = arquivo.GetFieldbyVarName(QStringLiteral("Regiao"));
    const int rankOnArquivo = regiaoArquivo.RankOn();
    const int rankStyleArquivo = regiaoArquivo.RankStyle();
    const bool rodapeArquivo = regiaoArquivo.GroupFooterVisible();

    // The two filled texts differ in the blank after the comma, which must not matter: "3, 2"
    // gives 2 and 2, "1,0" gives 0 and 0. Empty and Null leave the ranking as the file has it.
    const struct {
        const char* caso;
        Variant ordenacao;
        int rankOn;
        int rankStyle;
    } casos[] = {
        {"comma and blank", Variant(QStringLiteral("3, 2")), 2, 2},
        {"comma alone", Variant(QStringLiteral("1,0")), 0, 0},
        {"empty", Variant(QString()), rankOnArquivo, rankStyleArquivo},
        {"null", Variant::null(), rankOnArquivo, rankStyleArquivo},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // Item and layout rows go before the views they refer to, and the old view must be gone so
        // that index 1 is the view of this case.
        sql("DELETE FROM Itens_Selecionados");
        sql("DELETE FROM Paineis_Objetos_Config");
        sql("DELETE FROM Paineis_Objetos");
        const qint32 id = incluirVisao(false);
        guardarLayout(id, "Regiao", "1L", 0, false, c.ordenacao);
        guardarLayout(id, "Vendas", "4D", 0, false, Variant(QString()));
        // Produto has an item row but no layout row, so item states must be restored even for a
        // field whose layout was not stored.
        guardarItem(id, "Produto", "A", Variant::null());
        frmPainel* f = carregar();
        pivotcontrol::Quadrixtended* v = f->cubCubo(1);
        ASSERT_NE(v, nullptr);
        const pivot::Field regiao = v->GetFieldbyVarName(QStringLiteral("Regiao"));
        EXPECT_EQ(regiao.RankOn(), c.rankOn);
        EXPECT_EQ(regiao.RankStyle(), c.rankStyle);
        // A row field's stored visibility is not applied; a data field's is.
        EXPECT_TRUE(regiao.Visible());
        EXPECT_FALSE(v->GetFieldbyVarName(QStringLiteral("Vendas")).Visible());
        // Without the view's option the footers stay as the file has them.
        EXPECT_EQ(regiao.GroupFooterVisible(), rodapeArquivo);
        // A Null selection hides.
        const pivot::ItemCollection produtos = v->GetFieldbyVarName(QStringLiteral("Produto")).DataItems();
        EXPECT_FALSE(produtos.Item(QStringLiteral("A")).Visible());
        EXPECT_TRUE(produtos.Item(QStringLiteral("B")).Visible());
        delete janela.data();
    }
}

// A cube file that cannot be read gives an empty view that is still placed, coloured and slotted. A
// refused file is named once, with its cause, after the last object; a missing one is no refusal.
TEST_F(ViewLoaderTest, AMissingOrUnreadableCubeGivesAnEmptyViewNeverAFailure)
{
    // An empty cause means that no message box is expected. The preparation runs after the
    // previous case's file was removed.
    const struct {
        const char* caso;
        std::function<void()> preparar;
        std::optional<Texto> causa;
    } casos[] = {
        {"missing", [] {}, std::nullopt},
        {"not a cube", [] {
             QFile arquivo(arquivoCubo());
             ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
             arquivo.write("isto nao e um cubo");
         }, Texto::CuboDanificado},
        {"other password", [] { gravarCubo(QStringLiteral("outra")); }, Texto::CuboDanificado},
        {"cut short", [] {
             gravarCubo(kSenha);
             QFile arquivo(arquivoCubo());
             ASSERT_TRUE(arquivo.resize(arquivo.size() / 2));
         }, Texto::CuboDanificado},
        {"past the load limit", [] {
             gravarCubo(kSenha);
             // The dashboard's own limit, whose default is the load's, still holds its views.
             pivot::PivotCube::setLoadMemoryLimit(1);
             modSistema::GravarIni(QStringLiteral("Dashboard Memory Limit MB"), QStringLiteral("64"));
         }, Texto::CuboGrandeDemais},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        QFile::remove(arquivoCubo());
        sql("DELETE FROM Paineis_Objetos");
        // Drops the boxes of earlier cases, so the count below belongs to this case alone.
        services.requests.clear();
        c.preparar();
        // Two views of one file: one refusal.
        incluirVisao(false);
        const qint32 id = visaoGuardada();
        frmPainel* f = carregar();
        // Both limits are put back right after loading, before an ASSERT can leave the test,
        // because they would otherwise reach later cases and tests.
        pivot::PivotCube::setLoadMemoryLimit(0);
        modSistema::GravarIni(QStringLiteral("Dashboard Memory Limit MB"), QString());
        for (int i : {1, 2}) {
            pivotcontrol::Quadrixtended* v = f->cubCubo(i);
            ASSERT_NE(v, nullptr);
            // The second view has stored layout rows, but with no fields to apply them to it must
            // stay empty like the first.
            EXPECT_EQ(v->Fields().Count(), 0);
            EXPECT_EQ(twips(v), QRect(300, 600, 9000, 4500));
            EXPECT_EQ(v->GridColor(), 8421504);
            EXPECT_FALSE(v->isHidden());
        }
        // The last slot belongs to the second view, which shows that loading went on after the
        // first one found no usable cube.
        EXPECT_EQ(f->PosicaoInicial(f->PosicaoInicialLimite()).ID, id);
        const QList<platform::ScriptedServices::Request> caixas = services.requestsOf(QStringLiteral("messageBox"));
        if (!c.causa) {
            EXPECT_TRUE(caixas.isEmpty());
        } else {
            // Stops here on an empty list, since first() below needs an element.
            ASSERT_EQ(caixas.size(), 1);
            EXPECT_EQ(caixas.first().text, modSistema::ObterTexto(Texto::FalhaCarregarCubos) + QStringLiteral("\n\n7.cub: ")
                                               + modSistema::ObterTexto(*c.causa));
        }
        delete janela.data();
    }
}

TEST_F(ViewLoaderTest, AnOpenedDashboardShowsItsView)
{
    gravarCubo(kSenha);
    visaoGuardada();
    modSistema::LinhaComando = QStringLiteral("%1");
    QPointer<frmPrincipal> principal = new frmPrincipal();
    principal->resize(1000, 700);
    principal->show();
    QApplication::processEvents();
    ASSERT_TRUE(frmPainel::AbrirPainel(QStringLiteral("Vendas"), 1));
    QApplication::processEvents();
    frmPainel* aberto = nullptr;
    // The registry hands out plain widgets; the cast relies on the kind asked for.
    for (QWidget* w : shell::WindowRegistry::instance().windowsOfKind(QStringLiteral("frmPainel")))
        aberto = static_cast<frmPainel*>(w);
    ASSERT_NE(aberto, nullptr);
    pivotcontrol::Quadrixtended* v = aberto->cubCubo(1);
    ASSERT_NE(v, nullptr);
    // Stricter than the isHidden checks above: isVisible also needs the windows around the view to
    // be shown.
    EXPECT_TRUE(v->isVisible());
    const QImage tela = aberto->grab().toImage();
    const QString arquivo = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("canvas-dashboard-view.png"));
    ASSERT_TRUE(tela.save(arquivo));
    // The grid draws inside the view's rectangle: not all of it is the window's white.
    const QRect area = v->geometry();
    // Samples every fourth pixel both ways. At the stored 600 by 300 pixels that is 150 times 75,
    // or 11250 points, of which more than 50 must differ from white.
    int pintados = 0;
    for (int y = area.top(); y < area.bottom(); y += 4)
        for (int x = area.left(); x < area.right(); x += 4)
            pintados += tela.pixelColor(x, y) != QColor(Qt::white);
    EXPECT_GT(pintados, 50);
    // The main window and its pending events are finished before TearDown closes the connection.
    delete principal.data();
    QApplication::processEvents();
    modSistema::LinhaComando.clear();
}

} // namespace
