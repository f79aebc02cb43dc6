/*
 * Drives the object menu and the links of a real dashboard window, from the click to the stored
 * row. The tests write rows first and then call abrir, which loads them, so a row added later
 * needs another abrir before it has a control. Results are compared in up to three places that
 * must agree: the row in Paineis_Objetos, the slot the window keeps for the object, and the
 * control on the screen. Requests to the desktop and message boxes collect in services, and the
 * link tests clear them before a click so that a case sees just its own.
 */
#include "canvas/DesignFixture.h"
#include "canvas/PictureControl.h"
#include "common/ObservadorModal.h"
#include "core/modSistema.h"
#include "platform/Color.h"
#include "ui/WindowRegistry.h"
#include "views/frmFiltrosRapidos.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QTimer>

namespace {

using platform::Variant;

// Marker colours, &HBBGGRR.
constexpr qint32 Ruim2 = 0x0000C0, Regular2 = 0x00C0C0, Bom2 = 0x00C000;
// Darker shades than those of marker 2, so a colour also tells which of the two markers with the
// same name was applied. The low byte is red: 0x0000C0 and 0x000080 are both reds.
constexpr qint32 Ruim3 = 0x000080, Regular3 = 0x008080, Bom3 = 0x008000;
// The own colour of the texts of these tests.
constexpr qint32 CorPropria = 255;

// Closes the first modal window that shows and keeps its name.
// Dashboard 1 with two markers that share a name (2: red 40, green 60; 3: red 60, green 70) and a
// second dashboard "Metas" (id 12) for the links.
class ObjectCommandsTest : public canvas_test::DesignFixture {
protected:
    void SetUp() override
    {
        // Files an earlier test left in Temp go with it.
        QDir(modSistema::PastaTemporaria()).removeRecursively();
        // The base class opens the repository the inserts below write to, so it has to run before
        // them.
        DesignFixture::SetUp();
        sql("INSERT INTO Marcadores (ID_Marcador, Nome, Medida, Valor_Vermelho, Valor_Verde, Cor_Ruim, Cor_Regular, Cor_Bom) "
            "VALUES (2, 'Margem', 'Valor', '40', '60', ?, ?, ?)",
            {Variant(Ruim2), Variant(Regular2), Variant(Bom2)});
        // The thresholds overlap those of marker 2 on purpose of the checks: 50 is regular for
        // marker 2 and bad for marker 3, and 65 is good for marker 2 and regular for marker 3.
        sql("INSERT INTO Marcadores (ID_Marcador, Nome, Medida, Valor_Vermelho, Valor_Verde, Cor_Ruim, Cor_Regular, Cor_Bom) "
            "VALUES (3, 'Margem', 'Valor', '60', '70', ?, ?, ?)",
            {Variant(Ruim3), Variant(Regular3), Variant(Bom3)});
        sql("INSERT INTO Paineis (ID_Painel, Nome, ID_Categoria, Barra_Horizontal, Barra_Vertical, Exibir_Barras, Cor, "
            "Largura, Altura) VALUES (12, 'Metas', 1, 0, 0, 0, '16777215', 15000, 9000)");
    }
    void TearDown() override
    {
        // A link opens its dashboard in a window of its own, which janela does not point to. Such
        // windows go here, so that the next test does not count them.
        for (QWidget* w : shell::WindowRegistry::instance().windowsOfKind(QStringLiteral("frmPainel"))) {
            if (w != janela.data())
                delete w;
        }
        DesignFixture::TearDown();
    }

    // Selects a constant, since just the presence of a row matters. A null recordset counts as no
    // row.
    static bool existe(qint32 id)
    {
        auto rs = modADO::ExecutaComando(QStringLiteral("SELECT 1 FROM Paineis_Objetos WHERE ID_Painel_Objeto = ?"),
                                         {Variant(id)});
        return rs && !rs->isEOF();
    }
    // A text or link text showing the caption, with its own colour and marker.
    qint32 texto(const char* tipo, const char* legenda, qint32 marcador = 1, const QString& ligacao = {})
    {
        // Marker 1 stands for no marker, the value that "Nenhum" stores. The row must be complete
        // before abrir, as the window colours the text while loading.
        const qint32 id = incluir({QString::fromLatin1(tipo), {300, 300, 1500, 450}, ligacao});
        sql("UPDATE Paineis_Objetos SET Texto = ?, ID_Marcador = ?, Cor = ? WHERE ID_Painel_Objeto = ?",
            {Variant(QString::fromUtf8(legenda)), Variant(marcador), Variant(QString::number(CorPropria)), Variant(id)});
        return id;
    }
    // Looks the slot up by id at each call and returns the window's own object, not a copy. It
    // suits loaded objects only: a deletion sets the slot's ID to 0, so the deletion tests keep
    // the index beforehand instead.
    clsObjetos& slot(qint32 id) const { return janela->PosicaoInicial(janela->IndicePosicaoInicial(id, false)); }
    QAction* item(const char* nome) const { return janela->Menu(QString::fromLatin1(nome)); }
    // Converted to the &HBBGGRR form, so it compares directly with the marker constants and the
    // stored colours.
    static qint32 cor(const QWidget* w) { return platform::Color::toVb(w->palette().color(QPalette::WindowText)); }

    void clicar(QWidget* controle, Qt::MouseButton botao)
    {
        // Press and release share one point, so the gesture is a click and not a drag.
        const QPoint ponto = centro(controle);
        pressionar(controle, ponto, botao);
        soltar(controle, ponto, botao);
        QApplication::processEvents();
    }
    // The object menu of a control, opened by the right button and closed again.
    void abrirMenu(QWidget* controle)
    {
        // Hiding the menu does not reset Controle, so an item triggered afterwards still acts on
        // this object.
        clicar(controle, Qt::RightButton);
        janela->mnuObjeto()->hide();
    }
    QList<platform::ScriptedServices::Request> caixas() const { return services.requestsOf(QStringLiteral("messageBox")); }
    QList<frmPainel*> paineis(const QString& legenda) const
    {
        // Matches by window title. Called with an empty caption it finds dashboard windows left
        // without a title.
        QList<frmPainel*> lista;
        for (QWidget* w : shell::WindowRegistry::instance().windowsOfKind(QStringLiteral("frmPainel"))) {
            if (w->windowTitle() == legenda)
                lista << static_cast<frmPainel*>(w);
        }
        return lista;
    }
    // The quick-filter pane with a mark in it, serving no window: a reload empties it and points it here.
    static frmFiltrosRapidos* marcarFiltrosRapidos()
    {
        frmFiltrosRapidos* filtros = frmFiltrosRapidos::Instancia();
        filtros->FormularioPainel = nullptr;
        // The mark makes a reload visible: if the entry is still there afterwards, the pane was
        // not reloaded.
        filtros->cboDimensao()->addItem(QStringLiteral("marca"));
        return filtros;
    }
};

// What the object menu shows, top-level items as their names and the marker submenu as captions.
QStringList visiveis(const QMenu* menu)
{
    QStringList lista;
    for (const QAction* a : menu->actions()) {
        if (a->isVisible())
            lista << (a->objectName().isEmpty() ? a->text() : a->objectName());
    }
    return lista;
}

// The kinds are opened one after another on the same menu, so each opening has to set the
// visibility of all items anew. The second half opens one menu repeatedly, then without markers,
// and last under conditions where it must stay closed.
TEST_F(ObjectCommandsTest, EachKindShowsItsItemsAndTheMarkersAreRebuiltAtEveryOpening)
{
    const qint32 textoId = texto("lblTexto", "Vendas", 3);
    const qint32 ligacaoId = texto("lblTextoLigacao", "Ir", 1, QStringLiteral("12"));
    const qint32 imagemId = incluir({QStringLiteral("picImagem"), {3000, 300, 1500, 1500}});
    const qint32 formaId = incluir({QStringLiteral("shpForma"), {3000, 3000, 900, 900}});
    abrir();
    // The order matters: visiveis follows the order of the menu's actions and the lists are
    // compared whole.
    const QStringList comMarcadores{QStringLiteral("mnuTipoObjeto"), QStringLiteral("mnu03"), QStringLiteral("mnuMarcador"),
                                    QStringLiteral("mnu08"),         QStringLiteral("mnuPropriedades"),
                                    QStringLiteral("mnu12"),         QStringLiteral("mnuExcluir")};
    const QStringList semMarcadores{QStringLiteral("mnuTipoObjeto"), QStringLiteral("mnu03"), QStringLiteral("mnuPropriedades"),
                                    QStringLiteral("mnu12"), QStringLiteral("mnuExcluir")};
    // The two entries at the end are the options for markers 2 and 3, which share one name as
    // elements of a control array.
    const QStringList submenu{QStringLiteral("mnuConfigurarMarcadores"), QStringLiteral("mnuNenhumMarcador"),
                              QStringLiteral("mnu07"), QStringLiteral("mnuOpcaoMarcador"),
                              QStringLiteral("mnuOpcaoMarcador")};
    const struct {
        qint32 id;
        const char* tipo;
        QStringList itens;
    } casos[] = {
        {textoId, "Texto", comMarcadores},
        {ligacaoId, "Texto de ligação", comMarcadores},
        {imagemId, "Imagem", semMarcadores},
        {formaId, "Forma", semMarcadores},
    };
    // Every item a view shows first, so that nothing of another kind may carry over.
    for (QAction* a : janela->mnuObjeto()->actions())
        a->setVisible(true);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.tipo);
        QWidget* controle = objeto(c.id);
        ASSERT_NE(controle, nullptr);
        clicar(controle, Qt::RightButton);
        EXPECT_TRUE(janela->mnuObjeto()->isVisible());
        // Visibility is read from the actions themselves, so the lists can be compared with the
        // menu closed.
        janela->mnuObjeto()->hide();
        EXPECT_EQ(janela->Controle(), controle);
        EXPECT_EQ(visiveis(janela->mnuObjeto()), c.itens);
        EXPECT_EQ(item("mnuTipoObjeto")->text(), QString::fromUtf8(c.tipo));
        // The first item is a heading that names the kind, hence disabled, yet it is still the
        // default action of the menu.
        EXPECT_FALSE(item("mnuTipoObjeto")->isEnabled());
        EXPECT_EQ(janela->mnuObjeto()->defaultAction(), item("mnuTipoObjeto"));
        for (const char* nome : {"mnuPropriedades", "mnuExcluir"}) {
            EXPECT_TRUE(item(nome)->isEnabled()) << nome;
        }
        // Pictures and shapes do not show the marker item, so their submenu is not compared.
        if (c.itens == comMarcadores) {
            EXPECT_EQ(visiveis(item("mnuMarcador")->menu()), submenu);
        }
    }

    // Three openings with two markers: two options each time, the text's marker checked, "Nenhum" never.
    for (int vez = 0; vez < 3; ++vez) {
        abrirMenu(objeto(textoId));
        // Three elements for two markers: the options 1 and 2 and one that is not shown. If an
        // opening added options without removing the earlier ones, this count would grow with each
        // round.
        ASSERT_EQ(janela->Controles().elements(QStringLiteral("mnuOpcaoMarcador")).size(), 3);
        QStringList marcados;
        for (QAction* a : item("mnuMarcador")->menu()->actions()) {
            // The tag of an option holds the id of its marker, here "3", as both captions read
            // "Margem".
            if (a->isVisible() && a->isChecked())
                marcados << janela->TagDe(a);
        }
        EXPECT_EQ(marcados, QStringList{QStringLiteral("3")});
        EXPECT_FALSE(item("mnuNenhumMarcador")->isChecked());
    }

    // Without markers only the editor and "Nenhum" show, without the separator.
    sql("UPDATE Paineis_Objetos SET ID_Marcador = 1");
    // Marker 1 stays in the table. The update above comes first, so no object is left naming a
    // marker that is gone.
    sql("DELETE FROM Marcadores WHERE ID_Marcador > 1");
    abrirMenu(objeto(ligacaoId));
    EXPECT_EQ(visiveis(item("mnuMarcador")->menu()),
              (QStringList{QStringLiteral("mnuConfigurarMarcadores"), QStringLiteral("mnuNenhumMarcador")}));
    EXPECT_EQ(item("mnuConfigurarMarcadores")->text(), modSistema::ObterTexto(Texto::ConfigurarMarcadoresDesempenho));
    EXPECT_EQ(item("mnuNenhumMarcador")->text(), modSistema::ObterTexto(Texto::Nenhum));

    // Outside design mode a right release opens nothing; in it a left release opens nothing either.
    janela->setControle(nullptr);
    // Controle was set to null just before, so the check at the end shows that none of the clicks
    // below picked an object.
    janela->ModoEdicao(false);
    for (const auto& c : casos) {
        clicar(objeto(c.id), Qt::RightButton);
        EXPECT_FALSE(janela->mnuObjeto()->isVisible()) << c.tipo;
    }
    janela->ModoEdicao(true);
    clicar(objeto(formaId), Qt::LeftButton);
    EXPECT_FALSE(janela->mnuObjeto()->isVisible());
    EXPECT_EQ(janela->Controle(), nullptr);
    EXPECT_TRUE(caixas().isEmpty());
}

// The link text is clicked once for each row of the table, in the same window. The order of the
// rows counts, because the dashboard opened by the first one stays open through all the others.
TEST_F(ObjectCommandsTest, LinksOpenDashboardsAddressesAndFilesOfTempOutsideDesignMode)
{
    const qint32 ligacaoId = texto("lblTextoLigacao", "Ir");
    const qint32 imagemId = incluir({QStringLiteral("picImagem"), {3000, 300, 1500, 1500}});
    QFile relatorio(QDir(modSistema::PastaTemporaria()).filePath(QStringLiteral("relatorio.pdf")));
    ASSERT_TRUE(relatorio.open(QIODevice::WriteOnly));
    relatorio.write("%PDF-1.4");
    relatorio.close();
    // The program is expected to hand over the path with symbolic links resolved.
    // canonicalFilePath returns an empty string for a file that does not exist, so it is called
    // after the file is written.
    const QString caminhoRelatorio = QFileInfo(relatorio.fileName()).canonicalFilePath();
    abrir();
    janela->ModoEdicao(false);

    const struct {
        const char* ligacao;
        QString url;       // what reaches the URL double
        QString arquivo;   // what reaches the file double
        int texto;         // the message shown, 0 for none
        int janelasMetas;  // windows of dashboard 12 afterwards
        bool falhaAbrir = false;
    } casos[] = {
        {"12", {}, {}, 0, 1},
        {"12", {}, {}, 0, 1},
        {"http://example.org", QStringLiteral("http://example.org"), {}, 0, 1},
        {"https://example.org/a?b=1", QStringLiteral("https://example.org/a?b=1"), {}, 0, 1},
        {"https://example.org", QStringLiteral("https://example.org"), {}, 463, 1, true},
        {"HTTP://x", {}, {}, 462, 1},
        {"", {}, {}, 0, 1},
        {"falta.pdf", {}, {}, 336, 1},
        {"relatorio.pdf", {}, caminhoRelatorio, 0, 1},
        {"relatorio.pdf", {}, caminhoRelatorio, 463, 1, true},
        {"999", {}, {}, 459, 1},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.ligacao);
        // The link is changed in the row, as the properties do: the next click follows the new one.
        sql("UPDATE Paineis_Objetos SET ID_Painel_Ligacao = ? WHERE ID_Painel_Objeto = ?",
            {Variant(QString::fromUtf8(c.ligacao)), Variant(ligacaoId)});
        services.requests.clear();
        // A refused opening still reaches the double, so those rows expect both the request and
        // message 463.
        services.openResult = !c.falhaAbrir;
        clicar(objeto(ligacaoId), Qt::LeftButton);
        // The slot still held the former link before the click, so this shows that the click reads
        // the row again.
        EXPECT_EQ(slot(ligacaoId).ID_Painel_Ligacao, QString::fromUtf8(c.ligacao));
        const auto urls = services.requestsOf(QStringLiteral("openUrl"));
        const auto arquivos = services.requestsOf(QStringLiteral("openFile"));
        // Asserted before the element is read, since indexing an empty list is not allowed.
        ASSERT_EQ(urls.size(), c.url.isEmpty() ? 0 : 1);
        if (!c.url.isEmpty()) {
            EXPECT_EQ(urls[0].text, c.url);
        }
        ASSERT_EQ(arquivos.size(), c.arquivo.isEmpty() ? 0 : 1);
        if (!c.arquivo.isEmpty()) {
            EXPECT_EQ(arquivos[0].text, c.arquivo);
        }
        EXPECT_TRUE(services.requestsOf(QStringLiteral("startProcess")).isEmpty());
        ASSERT_EQ(caixas().size(), c.texto ? 1 : 0);
        if (c.texto) {
            EXPECT_EQ(caixas()[0].text, modSistema::ObterTexto(c.texto));
            EXPECT_EQ(caixas()[0].title, modSistema::ObterTexto(Texto::Atencao));
            EXPECT_EQ(caixas()[0].style, platform::vbExclamation | platform::vbOKOnly);
        }
        EXPECT_EQ(paineis(QStringLiteral("Metas")).size(), c.janelasMetas);
        // Opening "999" must not leave behind an empty dashboard window either.
        EXPECT_TRUE(paineis(QString()).isEmpty());
    }
    // Set back here so that the rest does not depend on which row came last in the table.
    services.openResult = true;
    ASSERT_EQ(paineis(QStringLiteral("Metas")).size(), 1);
    EXPECT_EQ(paineis(QStringLiteral("Metas"))[0]->Tag(), QStringLiteral("P12"));

    // A picture follows its link the same way, and its pointer shows whether it has one.
    QWidget* imagem = objeto(imagemId);
    // An empty string starts with the terminator, so *ligacao is false for it: no request and the
    // arrow pointer. The pointer is read after the click, when the link has been taken from the
    // row again.
    for (const char* ligacao : {"http://example.org", ""}) {
        SCOPED_TRACE(ligacao);
        sql("UPDATE Paineis_Objetos SET ID_Painel_Ligacao = ? WHERE ID_Painel_Objeto = ?",
            {Variant(QString::fromUtf8(ligacao)), Variant(imagemId)});
        services.requests.clear();
        clicar(imagem, Qt::LeftButton);
        EXPECT_EQ(services.requestsOf(QStringLiteral("openUrl")).size(), *ligacao ? 1 : 0);
        EXPECT_EQ(imagem->cursor().shape(), *ligacao ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }

    // In design mode a left click follows nothing.
    janela->ModoEdicao(true);
    // All objects get a link that would open, so a missing request can only come from design mode.
    sql("UPDATE Paineis_Objetos SET ID_Painel_Ligacao = 'http://example.org'");
    services.requests.clear();
    clicar(objeto(ligacaoId), Qt::LeftButton);
    clicar(imagem, Qt::LeftButton);
    EXPECT_TRUE(services.requestsOf(QStringLiteral("openUrl")).isEmpty());
    EXPECT_TRUE(caixas().isEmpty());
}

// Each link must end in one message and no request of any kind. The files really exist in Temp, so
// a refusal cannot be mistaken for a missing file, which has message 336.
TEST_F(ObjectCommandsTest, HostileLinksOfAPackageReachNeitherTheDesktopNorAShell)
{
    const QDir temp(modSistema::PastaTemporaria());
    // The lambda returns nothing, as the ASSERT macros require. A failed one leaves the lambda but
    // not the test.
    const auto gravar = [&](const char* nome, const QByteArray& conteudo, QFile::Permissions modo) {
        QFile f(temp.filePath(QString::fromLatin1(nome)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(conteudo);
        f.close();
        ASSERT_TRUE(f.setPermissions(modo));
    };
    // The one file written with execute permission. It is expected to get 462, whereas the three
    // after it, without that permission, get 913.
    gravar("run.sh", "#!/bin/sh\ntouch /tmp/pwned\n", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    gravar("a.desktop", "[Desktop Entry]\nExec=sh -c id\n", QFile::ReadOwner | QFile::WriteOwner);
    gravar("x.py", "import os\n", QFile::ReadOwner | QFile::WriteOwner);
    gravar("atalho.kdelnk", "[KDE Desktop Entry]\nType=Application\nExec=sh -c id\n", QFile::ReadOwner | QFile::WriteOwner);
    // The name lies in Temp but its target does not, and the expected message is the same 462 as
    // for the paths that lead out of the folder.
    ASSERT_TRUE(QFile::link(QStringLiteral("/usr/bin/env"), temp.filePath(QStringLiteral("env"))));
    const qint32 ligacaoId = texto("lblTextoLigacao", "Ir");
    abrir();
    janela->ModoEdicao(false);

    // Three outcomes: 462 for paths outside Temp, for the link to env and for the executable
    // script, 913 for refused file types, and 463 for web addresses with a space in the host or no
    // host. The last row shows that a path after such a host changes nothing.
    const struct {
        const char* ligacao;
        int texto;
    } casos[] = {
        {"../../etc/passwd", 462}, {"/bin/sh", 462}, {"run.sh", 462},     {"a.desktop", 913},
        {"x.py", 913},             {"env", 462},     {"atalho.kdelnk", 913}, {"https://a b", 463},
        {"https://", 463},         {"http://", 463}, {"https://a b/../../bin/sh", 463},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.ligacao);
        sql("UPDATE Paineis_Objetos SET ID_Painel_Ligacao = ? WHERE ID_Painel_Objeto = ?",
            {Variant(QString::fromUtf8(c.ligacao)), Variant(ligacaoId)});
        services.requests.clear();
        clicar(objeto(ligacaoId), Qt::LeftButton);
        // All three ways out to the desktop are checked, so a link that took another one than
        // expected would show too.
        for (const char* pedido : {"openUrl", "openFile", "startProcess"}) {
            EXPECT_TRUE(services.requestsOf(QString::fromLatin1(pedido)).isEmpty()) << pedido;
        }
        ASSERT_EQ(caixas().size(), 1);
        // A file refused for its type is named by the type the desktop would have given it.
        EXPECT_TRUE(c.texto == 913 ? caixas()[0].text.startsWith(modSistema::ObterTexto(c.texto) + QLatin1Char(' '))
                                   : caixas()[0].text == modSistema::ObterTexto(c.texto))
            << caixas()[0].text.toStdString();
        EXPECT_EQ(caixas()[0].title, modSistema::ObterTexto(Texto::Atencao));
    }
}

// The cases share one window and run in sequence, each removing objects for good. The chart comes
// before the plain view, so the view also shows that a chart takes just its own base along.
TEST_F(ObjectCommandsTest, DeletingRemovesRowsSlotsAndControlsAndReloadsTheQuickFiltersForViewsAndCharts)
{
    const qint32 base = incluir({QStringLiteral("cubCubo"), {300, 300, 3000, 3000}});
    const qint32 grafico = incluir({QStringLiteral("crtGrafico"), {300, 300, 3000, 3000}});
    sql("UPDATE Paineis_Objetos SET Visivel = 0 WHERE ID_Painel_Objeto = ?", {Variant(base)});
    // This column is what ties the chart to its view; both ids have to exist before it can be set.
    sql("UPDATE Paineis_Objetos SET ID_Painel_Objeto_Base = ? WHERE ID_Painel_Objeto = ?", {Variant(base), Variant(grafico)});
    const qint32 visao = incluir({QStringLiteral("cubCubo"), {4000, 300, 3000, 3000}});
    const qint32 textoId = texto("lblTexto", "Vendas");
    const qint32 ligacaoId = texto("lblTextoLigacao", "Ir");
    abrir();

    const struct {
        const char* caso;
        QList<qint32> ids;  // the object, then what goes with it
        bool recarrega;
    } casos[] = {
        {"text", {textoId}, false},
        {"chart and its base view", {grafico, base}, true},
        {"view", {visao}, true},
        {"link text", {ligacaoId}, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        QWidget* controle = objeto(c.ids.first());
        ASSERT_NE(controle, nullptr);
        QList<int> posicoes;
        // Taken before the deletion, because afterwards the slot no longer carries the id.
        for (qint32 id : c.ids)
            posicoes << janela->IndicePosicaoInicial(id, false);
        // The object is selected, so its handles show until the deletion.
        if (c.ids.first() == textoId) {
            selecionar(controle);
            ASSERT_TRUE(janela->picHandle(0)->isVisible());
            // One case goes through the selection and a real right click. The others set the
            // target directly, which is all the command needs.
            abrirMenu(controle);
        } else {
            janela->setControle(controle);
        }
        // Counted after the menu was opened, since opening it builds marker options that are
        // controls as well. From here on the count may drop just by the deleted objects: 1 for a
        // text, 2 for the chart with its base.
        const int controles = janela->Controles().count();
        frmFiltrosRapidos* filtros = marcarFiltrosRapidos();
        item("mnuExcluir")->trigger();
        QApplication::processEvents();
        for (int i = 0; i < c.ids.size(); ++i) {
            EXPECT_FALSE(existe(c.ids[i])) << c.ids[i];
            EXPECT_EQ(janela->PosicaoInicial(posicoes[i]).ID, 0);
            EXPECT_EQ(janela->IndiceGeral(c.ids[i]), -1);
        }
        EXPECT_EQ(janela->Controles().count(), controles - c.ids.size());
        EXPECT_EQ(janela->Controle(), nullptr);
        EXPECT_FALSE(janela->picHandle(0)->isVisible());
        // The two sides must agree: a reload points the pane at this window, and without one the
        // null set by marcarFiltrosRapidos remains.
        EXPECT_EQ(filtros->FormularioPainel == janela, c.recarrega);
        EXPECT_EQ(filtros->cboDimensao()->count() == 0, c.recarrega);
        // Removes the mark where no reload did, so the next case starts with one entry again.
        filtros->cboDimensao()->clear();
        EXPECT_TRUE(caixas().isEmpty());
    }

    // With nothing whose menu is open, the command does nothing.
    const int controles = janela->Controles().count();
    // The last deletion left Controle null, so the trigger has no target.
    item("mnuExcluir")->trigger();
    EXPECT_EQ(janela->Controles().count(), controles);
}

// Two situations in which a deletion cannot run its full course. In both, the object asked for
// must still leave the window and its slot must be released.
TEST_F(ObjectCommandsTest, AChartWithoutItsBaseViewsControlAndARefusedDeletionStillLeaveTheWindow)
{
    const qint32 base = incluir({QStringLiteral("cubCubo"), {300, 300, 3000, 3000}});
    const qint32 grafico = incluir({QStringLiteral("crtGrafico"), {300, 300, 3000, 3000}});
    sql("UPDATE Paineis_Objetos SET ID_Painel_Objeto_Base = ? WHERE ID_Painel_Objeto = ?", {Variant(base), Variant(grafico)});
    const qint32 formaId = incluir({QStringLiteral("shpForma"), {4000, 300, 900, 900}});
    abrir();

    // The base view's control went away; its row and slot still go with the chart.
    const int slotBase = janela->IndicePosicaoInicial(base, false);
    // Deletes the control without the command, so the window keeps a slot for the base view with
    // no widget behind it. Its index was read before this line.
    delete objeto(base);
    janela->setControle(objeto(grafico));
    item("mnuExcluir")->trigger();
    EXPECT_FALSE(existe(grafico));
    EXPECT_FALSE(existe(base));
    EXPECT_EQ(janela->PosicaoInicial(slotBase).ID, 0);
    EXPECT_EQ(janela->IndiceGeral(grafico), -1);
    EXPECT_TRUE(caixas().isEmpty());

    // A deletion the database refuses: the row stays, the object leaves the window until it opens again.
    modADO::Conexao->executeScript(QStringLiteral(
        "CREATE TEMP TRIGGER recusa BEFORE DELETE ON Paineis_Objetos BEGIN SELECT RAISE(ABORT, 'recusado'); END"));
    const int slotForma = janela->IndicePosicaoInicial(formaId, false);
    abrirMenu(objeto(formaId));
    item("mnuExcluir")->trigger();
    // RAISE(ABORT) in the trigger makes the DELETE fail, so the row survives although control and
    // slot are released.
    EXPECT_TRUE(existe(formaId));
    EXPECT_EQ(janela->IndiceGeral(formaId), -1);
    EXPECT_EQ(janela->PosicaoInicial(slotForma).ID, 0);
    EXPECT_EQ(caixas().size(), 1);
    // Masked, because the style may combine the icon with button flags.
    EXPECT_EQ(caixas()[0].style & platform::vbCritical, platform::vbCritical);
    EXPECT_FALSE(services.exitCode.has_value());
    // Loading starts again from the rows, so the object that was not deleted returns with a new
    // control.
    abrir();
    EXPECT_NE(objeto(formaId), nullptr);
}

// Follows the marker through the option clicked, the row, the slot's copy and the text colour. The
// cases run on one window, so "Nenhum" really has a marker to take away.
TEST_F(ObjectCommandsTest, MarkerOptionsAreStoredAndColourTextsShowingNumbers)
{
    const qint32 textoId = texto("lblTexto", "50");
    const qint32 ligacaoId = texto("lblTextoLigacao", "65", 2);
    const qint32 palavraId = texto("lblTexto", "abc");
    abrir();
    // Loaded with marker 2: 65 is good.
    EXPECT_EQ(cor(objeto(ligacaoId)), Bom2);

    // Option 1 is marker 2 and option 2 is marker 3. For 50, marker 2 (40 and 60) gives regular
    // and marker 3 (60 and 70) gives bad; for 65, marker 3 gives regular. "abc" is no number: its
    // marker is stored and copied, but the colour stays at 255.
    const struct {
        const char* caso;
        qint32 id;
        int opcao;          // element of mnuOpcaoMarcador, 0 for "Nenhum"
        qint32 marcador;    // stored afterwards
        qint32 corEsperada;
        const char* nome;   // the slot's copy
        float vermelho;
    } casos[] = {
        {"50 takes marker 2's regular colour", textoId, 1, 2, Regular2, "Margem", 40},
        // Both markers are called "Margem": the option's own marker is the one copied.
        {"50 takes marker 3's bad colour", textoId, 2, 3, Ruim3, "Margem", 60},
        {"none: its own colour again", textoId, 0, 1, CorPropria, "", 0},
        {"65 of a link text, marker 3: regular", ligacaoId, 2, 3, Regular3, "Margem", 60},
        {"link text without a marker", ligacaoId, 0, 1, CorPropria, "", 0},
        {"a word keeps its colour", palavraId, 1, 2, CorPropria, "Margem", 40},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // Opening the menu first does two things the trigger relies on: it sets the target and
        // builds the options.
        abrirMenu(objeto(c.id));
        if (c.opcao == 0)
            item("mnuNenhumMarcador")->trigger();
        else
            qobject_cast<QAction*>(janela->Controles().control(QStringLiteral("mnuOpcaoMarcador"), c.opcao))->trigger();
        const clsObjetos& s = slot(c.id);
        EXPECT_EQ(s.ID_Marcador, c.marcador);
        EXPECT_EQ(coluna(c.id, "ID_Marcador").toInt(), c.marcador);
        EXPECT_EQ(s.Marcador_Nome, QString::fromLatin1(c.nome));
        EXPECT_EQ(s.Marcador_Vermelho, c.vermelho);
        // Going back to no marker has to empty the whole copy, or thresholds and colours of the
        // former marker would remain in the slot.
        if (c.marcador == 1) {
            EXPECT_TRUE(s.Marcador_Medida.isEmpty());
            EXPECT_EQ(s.Marcador_Verde, 0);
            EXPECT_EQ(s.Marcador_Cor_Ruim, 0);
            EXPECT_EQ(s.Marcador_Cor_Regular, 0);
            EXPECT_EQ(s.Marcador_Cor_Bom, 0);
        }
        EXPECT_EQ(cor(objeto(c.id)), c.corEsperada);
    }
    EXPECT_TRUE(caixas().isEmpty());

    // A view stores its marker the same way.
    const qint32 visao = incluir({QStringLiteral("cubCubo"), {4000, 300, 3000, 3000}});
    // The view was inserted after the window was loaded, so it has no control until this second
    // opening.
    abrir();
    janela->setControle(objeto(visao));
    // Setting the target opens no menu, so the options are built by a direct call here.
    janela->CarregarOpcoesMarcador(1);
    qobject_cast<QAction*>(janela->Controles().control(QStringLiteral("mnuOpcaoMarcador"), 1))->trigger();
    EXPECT_EQ(slot(visao).ID_Marcador, 2);
    EXPECT_EQ(coluna(visao, "ID_Marcador").toInt(), 2);
    EXPECT_EQ(slot(visao).Marcador_Verde, 60);
}

TEST_F(ObjectCommandsTest, TheMarkerEditorAndTheDesignerOpenModallyAndChangeNothingElse)
{
    const qint32 textoId = texto("lblTexto", "Vendas");
    abrir();
    // Joins all fields of all rows into one string, so a change in any column shows. Sorting by
    // the first column keeps two readings comparable.
    const auto estado = [] {
        QString s;
        auto rs = modADO::ExecutaComando(QStringLiteral("SELECT * FROM Paineis_Objetos ORDER BY 1"));
        for (; rs && !rs->isEOF(); rs->MoveNext()) {
            for (int i = 0; i < rs->fieldCount(); ++i)
                s += rs->value(i).toString() + QLatin1Char('|');
        }
        return s;
    };
    const QString antes = estado();
    abrirMenu(objeto(textoId));
    // Counted after the menu was opened, as building its marker options changes the number of
    // controls.
    const int controles = janela->Controles().count();
    const struct {
        const char* item;
        QString janela;
    } casos[] = {
        {"mnuConfigurarMarcadores", QStringLiteral("frmMarcador")},
        {"mnuAdicionarFonteDados", QStringLiteral("frmFonteDados")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.item);
        // Has to exist before the trigger: the item opens its window modally, so the call does not
        // return until that window is closed.
        testing_support::ObservadorModal observador;
        item(c.item)->trigger();
        EXPECT_EQ(observador.visto, c.janela);
        EXPECT_EQ(estado(), antes);
        EXPECT_EQ(janela->Controles().count(), controles);
        // Closing must also take the window out of the registry, not merely hide it.
        EXPECT_TRUE(shell::WindowRegistry::instance().windowsOfKind(c.janela).isEmpty());
    }
    EXPECT_EQ(item("mnuAdicionarFonteDados")->text(), modSistema::ObterTexto(Texto::AdicionarNovaFonteDados));
}

} // namespace
