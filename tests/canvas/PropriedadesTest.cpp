/*
 * Drives the properties dialog of the dashboard designer and checks that its fields, the stored
 * row and the live object on the canvas agree. A test stores rows with objeto(), opens the design
 * window with abrir(), opens the dialog with abrirDialogo(), edits its widgets and then saves or
 * closes. The outcome is read back from the database with coluna() or estado(), from the live
 * widgets and from the Temp folder. Rows whose live widget a test looks at are stored before
 * abrir(). Message boxes and pickers go through services, which records each request and hands out
 * queued answers, so tests clear the requests before counting boxes. The copied marker is static
 * state of frmPropriedades and outlives a dialog.
 */
#include "canvas/CopiaTemp.h"
#include "canvas/DesignFixture.h"
#include "canvas/GravacaoPropriedades.h"
#include "canvas/ObjetoPainel.h"
#include "canvas/PictureControl.h"
#include "canvas/frmPropriedades.h"
#include "charts/chartcontrol/ChartControl.h"
#include "pivotcontrol/Quadrixtended.h"
#include "platform/Color.h"
#include "ui/BotaoCor.h"

#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

namespace {

using platform::Variant;
using Entradas = GravacaoPropriedades::Entradas;

// Dashboard 1 "Vendas" open in design mode, with the dashboards "vendas" (2) and "Metas" (12) for
// the link lists, and a properties dialog of the test's own over it.
class PropriedadesTest : public canvas_test::DesignFixture {
protected:
    // Gives each test an empty Temp folder, two more dashboards and no copied marker.
    void SetUp() override
    {
        // Several tests compare what lies in Temp, so files of an earlier test must not be there.
        // Removing the folder before the base SetUp means that nothing the base puts there is
        // lost.
        QDir(modSistema::PastaTemporaria()).removeRecursively();
        DesignFixture::SetUp();
        // The name differs from the open dashboard's "Vendas" in case alone, so a list that left
        // out the open dashboard by a caseless name match would lose this one too.
        sql("INSERT INTO Paineis (ID_Painel, Nome, ID_Categoria, Barra_Horizontal, Barra_Vertical, Exibir_Barras, Cor, "
            "Largura, Altura) VALUES (2, 'vendas', 1, 0, 0, 0, '16777215', 15000, 9000)");
        sql("INSERT INTO Paineis (ID_Painel, Nome, ID_Categoria, Barra_Horizontal, Barra_Vertical, Exibir_Barras, Cor, "
            "Largura, Altura) VALUES (12, 'Metas', 1, 0, 0, 0, '16777215', 15000, 9000)");
        // The marker is static and would carry over from one test to the next. The name alone is
        // cleared here; the limits and colours keep their last values.
        frmPropriedades::MarcadorAtualNome.clear();
    }
    // The dialog was loaded with janela, so it is destroyed before the base fixture takes its own
    // state down.
    void TearDown() override
    {
        dialogo.reset();
        DesignFixture::TearDown();
    }

    // Every row of the objects table, for "nothing was written".
    static QString estado()
    {
        // Joins every cell of both tables into one string, ordered by the first column so that two
        // calls on unchanged tables give equal text. The Paineis rows are included, so a write to
        // a dashboard shows as well. A query that yields no recordset adds nothing.
        QString s;
        for (const char* tabela : {"Paineis_Objetos", "Paineis"}) {
            auto rs = modADO::ExecutaComando(QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(QLatin1String(tabela)));
            for (; rs && !rs->isEOF(); rs->MoveNext()) {
                for (int i = 0; i < rs->fieldCount(); ++i)
                    s += rs->value(i).toString() + QLatin1Char('|');
            }
        }
        return s;
    }
    // An object of the kind with its own columns, stored.
    static qint32 objeto(const char* tipo, const char* colunas = nullptr, const modADO::Valores& valores = {})
    {
        // The row is inserted with its kind and rectangle first, and the kind's own columns are
        // set by a second statement, so colunas may be any SET list, with literals or with ? for
        // the entries of valores.
        const qint32 id = incluir({QString::fromLatin1(tipo), {300, 300, 1500, 450}});
        if (colunas) {
            // The id goes last because the ? of the WHERE clause comes after those of the SET
            // list. valores must hold one value for each ? in colunas, in the same order.
            modADO::Valores todos = valores;
            todos.append(Variant(id));
            modADO::ExecutaComando(
                QStringLiteral("UPDATE Paineis_Objetos SET %1 WHERE ID_Painel_Objeto = ?").arg(QLatin1String(colunas)), todos);
        }
        return id;
    }
    // The dialog opened as the object menu opens it, on the object's control when it has one.
    frmPropriedades& abrirDialogo(qint32 idPainel, qint32 idObjeto)
    {
        // A row stored after abrir() may have no live widget. The window then keeps whatever
        // control was set before, and a test that needs one sets it itself.
        if (idObjeto != 0 && objeto(idObjeto))
            janela->setControle(objeto(idObjeto));
        // The assignment destroys the dialog of the previous call, so a reference returned earlier
        // is dangling from here on. Tests finish with one dialog before they open the next.
        dialogo = std::make_unique<frmPropriedades>();
        // The ids are set before Form_Load because they decide what is loaded: (1, 0) opens the
        // dashboard's page, (0, id) the page of that object.
        dialogo->ID_Painel = idPainel;
        dialogo->ID_Painel_Objeto = idObjeto;
        dialogo->Form_Load(janela);
        dialogo->show();
        return *dialogo;
    }
    // The static objeto() above hides the base's function of the same name, so this overload
    // brings the lookup by id back into scope.
    QWidget* objeto(qint32 id) const { return DesignFixture::objeto(id); }
    // Lists the entries as "text=data", for example "Metas=12", so one comparison covers order,
    // wording and the value behind each entry.
    static QStringList itens(const QComboBox* combo)
    {
        QStringList lista;
        for (int i = 0; i < combo->count(); ++i)
            lista << combo->itemText(i) + QLatin1Char('=') + combo->itemData(i).toString();
        return lista;
    }
    // Hidden tabs keep their index, so the numbers returned are the fixed page numbers whatever
    // else is hidden.
    static QList<int> paginasVisiveis(const QTabWidget* abas)
    {
        QList<int> lista;
        for (int i = 0; i < abas->count(); ++i) {
            if (abas->isTabVisible(i))
                lista << i;
        }
        return lista;
    }
    // The message boxes asked for since services.requests was last cleared, oldest first.
    QList<platform::ScriptedServices::Request> caixas() const { return services.requestsOf(QStringLiteral("messageBox")); }
    static QString temp(const QString& nome) { return QDir(modSistema::PastaTemporaria()).filePath(nome); }
    // The assertion leaves this helper alone, not the calling test. The file is closed when f goes
    // out of scope, so its bytes are on disk when the call returns.
    static void escrever(const QString& caminho, const QByteArray& dados)
    {
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(dados);
    }
    // A missing file and an empty one both give an empty array, so a before and after comparison
    // also holds for a file that exists at neither time.
    static QByteArray ler(const QString& caminho)
    {
        QFile f(caminho);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // A small PNG of one colour.
    static QByteArray png(QRgb cor)
    {
        // PNG loses nothing, so a pixel reads back as exactly cor, and encoding the same image
        // twice gives the same bytes. Tests rely on the latter to compare a copied file with png()
        // of its colour.
        QImage imagem(4, 3, QImage::Format_RGB32);
        imagem.fill(cor);
        QByteArray dados;
        QBuffer buffer(&dados);
        buffer.open(QIODevice::WriteOnly);
        imagem.save(&buffer, "PNG");
        return dados;
    }

    // The dialog of the latest abrirDialogo(). It is separate from frmPropriedades::Instancia(),
    // the one checked after the menus have run.
    std::unique_ptr<frmPropriedades> dialogo;
};

// The kind stored in the row picks the single page shown. A kind without a page and an id without
// a row leave all seven visible and unfilled.
TEST_F(PropriedadesTest, EachKindShowsItsOwnPageAndAnUnknownOrMissingRowShowsThemAll)
{
    // Page 4 is absent because it belongs to the dashboard, which has no object row; it is checked
    // after the loop.
    const struct {
        const char* tipo;
        int pagina;
    } casos[] = {
        {"lblTexto", 0}, {"lblTextoLigacao", 1}, {"picImagem", 2}, {"shpForma", 3}, {"cubCubo", 5}, {"crtGrafico", 6},
    };
    abrir();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.tipo);
        frmPropriedades& d = abrirDialogo(0, objeto(c.tipo));
        EXPECT_EQ(paginasVisiveis(d.tabOpcoes()), QList<int>{c.pagina});
        EXPECT_EQ(d.tabOpcoes()->currentIndex(), c.pagina);
        EXPECT_EQ(d.lblTitulo()->text(), modSistema::ObterTexto(Texto::PropriedadesObjeto));
        EXPECT_EQ(d.tabOpcoes()->tabText(c.pagina), modSistema::ObterTexto(Texto::Geral));
        EXPECT_TRUE(d.cmdLocalizarArquivo1()->isHidden());
        EXPECT_TRUE(d.cmdLocalizarArquivo2()->isHidden());
    }
    frmPropriedades& painel = abrirDialogo(1, 0);
    EXPECT_EQ(paginasVisiveis(painel.tabOpcoes()), QList<int>{4});
    EXPECT_EQ(painel.lblTitulo()->text(), modSistema::ObterTexto(Texto::PropriedadesPainel));
    EXPECT_EQ(painel.cboCorPainel()->Cor(), 16777215);

    // A kind of no page, and a row that is gone.
    for (const qint32 id : {objeto("lblOutro", "Texto = 'x', Cor = '255'"), qint32(999)}) {
        SCOPED_TRACE(id);
        // The first row has the text 'x' and a colour, yet the fields stay empty and the combos
        // have no entries, so nothing of an unknown kind is loaded. Validar passes without a box
        // although the text field is empty, because no kind's check applies.
        frmPropriedades& d = abrirDialogo(0, id);
        EXPECT_EQ(paginasVisiveis(d.tabOpcoes()), (QList<int>{0, 1, 2, 3, 4, 5, 6}));
        EXPECT_EQ(d.tabOpcoes()->currentIndex(), 0);
        EXPECT_TRUE(d.txtTextoCaixaTexto()->text().isEmpty());
        EXPECT_EQ(d.cboFonteCaixaTexto()->count(), 0);
        EXPECT_EQ(d.cboApontamento1()->count(), 0);
        EXPECT_TRUE(d.Validar());
        EXPECT_TRUE(caixas().isEmpty());
    }
}

// A stored target that is in the list shows as the dashboard's name, any other as the stored text.
// A chart differs: what is not a listed dashboard shows as "<Nenhum>".
TEST_F(PropriedadesTest, LinkListsLeaveOutTheOpenDashboardAndStoredTargetsShowAsTheyRead)
{
    // The order matches mostrados below. '12' is listed and shows as "Metas"; '1' is the open
    // dashboard, which the list leaves out, so it shows as "1"; '99' is no dashboard and shows as
    // "99". The address and the file name show unchanged.
    const qint32 dashboards[] = {
        objeto("lblTextoLigacao", "ID_Painel_Ligacao = '12'"), objeto("lblTextoLigacao", "ID_Painel_Ligacao = '1'"),
        objeto("picImagem", "ID_Painel_Ligacao = '99'"),       objeto("picImagem", "ID_Painel_Ligacao = 'http://x.org'"),
        objeto("lblTextoLigacao", "ID_Painel_Ligacao = 'report.pdf'"),
    };
    const QString mostrados[] = {QStringLiteral("Metas"), QStringLiteral("1"), QStringLiteral("99"),
                                 QStringLiteral("http://x.org"), QStringLiteral("report.pdf")};
    const qint32 graficos[] = {objeto("crtGrafico", "ID_Painel_Ligacao = ''"), objeto("crtGrafico", "ID_Painel_Ligacao = 'abc'"),
                               objeto("crtGrafico", "ID_Painel_Ligacao = '2'")};
    const QString detalhes[] = {QStringLiteral("<Nenhum>"), QStringLiteral("<Nenhum>"), QStringLiteral("vendas")};
    abrir();
    // The two special entries come first, with negative values that cannot meet a dashboard's id.
    // "vendas" stands before "Metas", so the dashboards are not in alphabetical order.
    const QStringList lista = {QStringLiteral("<Arquivo>=-1"), QStringLiteral("<URL>=-2"), QStringLiteral("vendas=2"),
                               QStringLiteral("Metas=12")};
    for (size_t i = 0; i < std::size(dashboards); ++i) {
        SCOPED_TRACE(i);
        frmPropriedades& d = abrirDialogo(0, dashboards[i]);
        // Entries 2 and 3 of the table are pictures, whose page has a target combo of its own.
        QComboBox* combo = i == 2 || i == 3 ? d.cboApontamento2() : d.cboApontamento1();
        EXPECT_EQ(itens(combo), lista);
        EXPECT_EQ(combo->currentText(), mostrados[i]);
        EXPECT_TRUE(d.cmdLocalizarArquivo1()->isHidden());
        EXPECT_TRUE(d.cmdLocalizarArquivo2()->isHidden());
    }
    for (size_t i = 0; i < std::size(graficos); ++i) {
        SCOPED_TRACE(i);
        frmPropriedades& d = abrirDialogo(0, graficos[i]);
        // The chart's list has no file or address entry, and its -1 means no target, while -1 in
        // the other lists means a file. A value must therefore be read together with the list it
        // came from.
        EXPECT_EQ(itens(d.cboApontamentoGrafico()),
                  (QStringList{QStringLiteral("<Nenhum>=-1"), QStringLiteral("vendas=2"), QStringLiteral("Metas=12")}));
        EXPECT_EQ(d.cboApontamentoGrafico()->currentText(), detalhes[i]);
    }
}

TEST_F(PropriedadesTest, PickingATargetEntryFillsTheBoxAndLeavingItCompletesAWebAddress)
{
    abrir();
    // The combo now holds, by index, 0 "<Arquivo>", 1 "<URL>", 2 "vendas" and 3 "Metas".
    frmPropriedades& d = abrirDialogo(0, objeto("lblTextoLigacao"));
    QComboBox* combo = d.cboApontamento1();
    const struct {
        int indice;
        QString texto;
        // The file entry comes twice to show that the browse button returns after the address
        // entry has hidden it. The last pick hides it again, since a dashboard needs no file.
        bool localizar;
    } escolhas[] = {
        {0, QDir::homePath() + QLatin1Char('/'), true},
        {1, QStringLiteral("http://www."), false},
        {0, QDir::homePath() + QLatin1Char('/'), true},
        {3, QStringLiteral("Metas"), false},
    };
    for (const auto& e : escolhas) {
        SCOPED_TRACE(e.indice);
        // Setting the index from code does not send activated(), which Qt keeps for a choice by
        // the user. The signal is therefore emitted by hand, after the index is in place.
        combo->setCurrentIndex(e.indice);
        emit combo->activated(e.indice);
        EXPECT_EQ(combo->currentText(), e.texto);
        // isVisibleTo() asks whether the button would show if the dialog did, so the answer does
        // not depend on the dialog being on screen.
        EXPECT_EQ(d.cmdLocalizarArquivo1()->isVisibleTo(&d), e.localizar);
    }
    const std::pair<const char*, const char*> saidas[] = {
        {"www.x.com", "http://www.x.com"}, {"WWW.x.com", "WWW.x.com"}, {"http://x", "http://x"}, {"", ""},
    };
    for (const auto& [digitado, esperado] : saidas) {
        SCOPED_TRACE(digitado);
        combo->setEditText(QString::fromLatin1(digitado));
        // The event is sent straight to the line edit, so the test does not depend on the window
        // system moving the focus.
        QFocusEvent saida(QEvent::FocusOut);
        QApplication::sendEvent(combo->lineEdit(), &saida);
        EXPECT_EQ(combo->currentText(), QString::fromLatin1(esperado));
    }
}

// Entries made of blanks count as missing. The first missing entry is the one reported, in exactly
// one box, and it receives the focus.
TEST_F(PropriedadesTest, ValidarNamesTheMissingEntryAndFocusesIt)
{
    abrir();
    // preencher puts the fields in the state to check, texto is the number of the message
    // expected, and foco finds the widget that must have the focus. foco is left empty in passing
    // cases; calling an empty std::function would throw, so the loop moves on before reaching it.
    struct Caso {
        const char* tipo;
        std::function<void(frmPropriedades&)> preencher;
        int texto; // 0: passes
        std::function<QWidget*(frmPropriedades&)> foco;
    };
    // Wraps a getter of the dialog as a function returning QWidget*. It takes QLineEdit getters
    // only, which is why the target combo has a lambda of its own in the table.
    const auto campo = [](QLineEdit* (frmPropriedades::*f)() const) {
        return [f](frmPropriedades& d) -> QWidget* { return (d.*f)(); };
    };
    const Caso casos[] = {
        {"lblTexto", [](frmPropriedades& d) { d.txtTextoCaixaTexto()->setText(QStringLiteral("   ")); }, 269,
         campo(&frmPropriedades::txtTextoCaixaTexto)},
        {"lblTexto", [](frmPropriedades& d) { d.txtTextoCaixaTexto()->setText(QStringLiteral(" a ")); }, 0, {}},
        {"lblTextoLigacao",
         [](frmPropriedades& d) {
             // Both entries are missing, yet 269 is the one message expected: the text is checked
             // before the target and the check stops there.
             d.txtTextoLigacao()->setText(QStringLiteral(" "));
             d.cboApontamento1()->setEditText(QString());
         },
         269, campo(&frmPropriedades::txtTextoLigacao)},
        {"lblTextoLigacao",
         [](frmPropriedades& d) {
             // With a text in place the check gets as far as the target, where two blanks are as
             // good as nothing: 270.
             d.txtTextoLigacao()->setText(QStringLiteral("Ir"));
             d.cboApontamento1()->setEditText(QStringLiteral("  "));
         },
         270, [](frmPropriedades& d) -> QWidget* { return d.cboApontamento1(); }},
        {"picImagem", [](frmPropriedades& d) { d.txtImagem()->setText(QStringLiteral(" ")); }, 271,
         campo(&frmPropriedades::txtImagem)},
        {"picImagem",
         [](frmPropriedades& d) {
             // A picture needs its file but no target, so the empty link passes here, unlike on
             // the link text's page.
             d.txtImagem()->setText(QStringLiteral("logo.png"));
             d.cboApontamento2()->setEditText(QString());
         },
         0, {}},
        {"cubCubo", [](frmPropriedades&) {}, 0, {}},
        {"crtGrafico", [](frmPropriedades&) {}, 0, {}},
        {"shpForma", [](frmPropriedades&) {}, 0, {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.tipo);
        frmPropriedades& d = abrirDialogo(0, objeto(c.tipo));
        // The window is activated so that it can take the focus Validar sets; the check below also
        // allows for a platform that does not grant it.
        d.activateWindow();
        c.preencher(d);
        // Boxes of earlier rounds are still recorded, and the count below must cover this call of
        // Validar alone.
        services.requests.clear();
        EXPECT_EQ(d.Validar(), c.texto == 0);
        if (c.texto == 0) {
            EXPECT_TRUE(caixas().isEmpty());
            continue;
        }
        ASSERT_EQ(caixas().size(), 1);
        EXPECT_EQ(caixas()[0].text, modSistema::ObterTexto(c.texto));
        EXPECT_EQ(caixas()[0].title, modSistema::ObterTexto(Texto::Atencao));
        EXPECT_EQ(caixas()[0].style, platform::vbExclamation | platform::vbOKOnly);
        QWidget* foco = c.foco(d);
        // The focus may sit on the widget or on a child of it, as an editable combo passes it to
        // its line edit. d.focusWidget() remembers the child last focused inside the dialog even
        // when its window is not active, which covers platforms without real activation.
        EXPECT_TRUE(foco->hasFocus() || foco->isAncestorOf(QApplication::focusWidget()) || d.focusWidget() == foco ||
                    foco->isAncestorOf(d.focusWidget()));
    }
    // The dashboard always passes.
    EXPECT_TRUE(abrirDialogo(1, 0).Validar());
}

// The variable menu inserts "{Name}" into the text field of the page shown, on the two text pages.
// The dialog reads the variables as it opens, so each change to the table needs a new dialog.
TEST_F(PropriedadesTest, VariablesAreOfferedByNameAndInsertedAsTokensOnTheTextPagesOnly)
{
    const qint32 texto = objeto("lblTexto", "Texto = 'Total {Meta}'");
    const qint32 ligacao = objeto("lblTextoLigacao", "Texto = 'Ir'");
    abrir();
    // Without variables the link of the page shown is disabled.
    EXPECT_FALSE(abrirDialogo(0, texto).lblVariaveis1()->isEnabled());
    EXPECT_FALSE(abrirDialogo(0, ligacao).lblVariaveis2()->isEnabled());

    // The names go in unsorted, so the order seen in the menu below is the dialog's own work.
    for (const char* nome : {"Meta", "Ano", "Cliente"})
        sql("INSERT INTO Variaveis (Nome, Valor, Ind_Gerado) VALUES (?, '7', 0)", {Variant(QString::fromLatin1(nome))});
    frmPropriedades& d = abrirDialogo(0, texto);
    EXPECT_TRUE(d.lblVariaveis1()->isEnabled());
    EXPECT_EQ(d.txtTextoCaixaTexto()->text(), QStringLiteral("Total {Meta}"));
    QStringList nomes;
    QList<int> ids;
    for (QAction* a : d.Menu()->actions()) {
        nomes << a->text();
        ids << a->data().toInt();
    }
    // The entries are sorted by name. Their numbers rise with the menu position, not with the
    // order of insertion: "Meta" went in first and has the highest.
    EXPECT_EQ(nomes, (QStringList{QStringLiteral("Ano"), QStringLiteral("Cliente"), QStringLiteral("Meta")}));
    EXPECT_EQ(ids, (QList<int>{11, 12, 13}));
    EXPECT_EQ(d.Menu()->title(), QStringLiteral("Context Menu"));

    // The selection is replaced; without one the token goes in at the caret.
    d.txtTextoCaixaTexto()->setSelection(6, 6);
    // Six characters from position 6 of "Total {Meta}" are exactly the token, so entry 0, "Ano",
    // replaces it braces and all. The entry's text has no braces; the handler adds them.
    d.mnuVariavel_Execute(d.Menu()->actions()[0]);
    EXPECT_EQ(d.txtTextoCaixaTexto()->text(), QStringLiteral("Total {Ano}"));
    d.txtTextoCaixaTexto()->setCursorPosition(0);
    d.mnuVariavel_Execute(d.Menu()->actions()[1]);
    EXPECT_EQ(d.txtTextoCaixaTexto()->text(), QStringLiteral("{Cliente}Total {Ano}"));

    frmPropriedades& l = abrirDialogo(0, ligacao);
    // Position 2 is the end of "Ir". The same handler now writes to the link's field, so the page
    // shown decides where a token goes.
    l.txtTextoLigacao()->setCursorPosition(2);
    l.mnuVariavel_Execute(l.Menu()->actions()[2]);
    EXPECT_EQ(l.txtTextoLigacao()->text(), QStringLiteral("Ir{Meta}"));
    // Another page takes nothing.
    frmPropriedades& f = abrirDialogo(0, objeto("shpForma"));
    f.mnuVariavel_Execute(f.Menu()->actions()[0]);
    EXPECT_TRUE(f.txtTextoCaixaTexto()->text().isEmpty());
    EXPECT_TRUE(f.txtTextoLigacao()->text().isEmpty());
}

// Values the dialog would not write itself must still open, and closing must leave the row as it
// was.
TEST_F(PropriedadesTest, OddStoredValuesOpenAndCloseWritesNothing)
{
    // The colour is no number, 13 is not among the usual sizes and 7 is no known alignment. Each
    // field has to cope with its own odd value.
    const qint32 id = objeto("lblTexto", "Cor = 'abc', Fonte_Tamanho = 13, Alinhamento = 7, Fonte_Negrito = 1");
    const qint32 vazio = objeto("lblTextoLigacao", "Cor = ''");
    abrir();
    frmPropriedades& d = abrirDialogo(0, id);
    // A colour text that is no number reads as 0, and so does the empty one further down.
    EXPECT_EQ(d.cboCorCaixaTexto()->Cor(), 0);
    EXPECT_EQ(d.cboTamanhoCaixaTexto()->currentText(), QStringLiteral("13"));
    EXPECT_EQ(d.cboTamanhoCaixaTexto()->count(), 17);
    EXPECT_EQ(d.cboTamanhoCaixaTexto()->itemText(0), QStringLiteral("8"));
    // A current data value of 7 shows that the unknown alignment has an entry of its own instead
    // of falling back to a known one. The three known entries keep their places at the front.
    EXPECT_EQ(d.cboAlinhamento()->currentText(), QStringLiteral("7"));
    EXPECT_EQ(d.cboAlinhamento()->currentData().toInt(), 7);
    EXPECT_EQ(itens(d.cboAlinhamento()).mid(0, 3),
              (QStringList{QStringLiteral("Esquerda=0"), QStringLiteral("Direita=1"), QStringLiteral("Centro=2")}));
    EXPECT_TRUE(d.chkNegritoCaixaTexto()->isChecked());
    EXPECT_EQ(d.cboFonteCaixaTexto()->currentText(), QStringLiteral("Segoe UI"));
    // The list holds the installed families and no more, so "Segoe UI" can be shown on a machine
    // that lacks it without becoming an entry.
    EXPECT_EQ(d.cboFonteCaixaTexto()->count(), QFontDatabase::families().size());
    EXPECT_EQ(abrirDialogo(0, vazio).cboCorTextoLigacao()->Cor(), 0);

    // The snapshot comes before the dialog opens, so a write made on opening would be noticed as
    // well as one made on closing.
    const QString antes = estado();
    frmPropriedades& f = abrirDialogo(0, id);
    f.cboCorCaixaTexto()->setCor(0x00FF00);
    f.cmdFechar_Click();
    EXPECT_EQ(estado(), antes);
    EXPECT_FALSE(f.isVisible());
    // Closing sets both ids back to 0, so the next opening does not inherit the target of this
    // one.
    EXPECT_EQ(f.ID_Painel_Objeto, 0);
    EXPECT_EQ(f.ID_Painel, 0);
}

// Closes the properties dialog the menus open and keeps what it showed.
class ObservadorPropriedades : public QObject {
public:
    // Must be created just before the menu entry is triggered. The trigger blocks in the dialog's
    // modal loop, and the zero timer set here fires inside that loop, reads the dialog and closes
    // it so that the trigger can return. Having this as context, the timer is dropped if the
    // observer is destroyed first.
    ObservadorPropriedades()
    {
        QTimer::singleShot(0, this, [this] {
            // Another modal window, or none, leaves pagina at -1, so the test reports the wrong
            // page instead of reading a foreign dialog.
            if (auto* d = qobject_cast<frmPropriedades*>(QApplication::activeModalWidget())) {
                titulo = d->lblTitulo()->text();
                pagina = d->tabOpcoes()->currentIndex();
                d->cmdFechar_Click();
            }
        });
    }
    QString titulo;
    // -1 is no tab index and so stands for a dialog that was never seen.
    int pagina = -1;
};

// Opening through mnuPropriedades copies the marker of the object, or clears the copy when the
// object has none. The chart and dashboard entries leave the copy as it stands.
TEST_F(PropriedadesTest, TheMenusOpenTheDialogAndOnlyTheObjectMenuCopiesTheMarker)
{
    sql("INSERT INTO Marcadores (ID_Marcador, Nome, Medida, Valor_Vermelho, Valor_Verde, Cor_Ruim, Cor_Regular, Cor_Bom) "
        "VALUES (2, 'Margem', 'Valor', '40', '60', 1, 2, 3)");
    const qint32 texto = objeto("lblTexto", "ID_Marcador = 2");
    const qint32 outro = objeto("shpForma");
    abrir();
    // The order of the rows matters. The first copies "Margem", the next two must leave it in
    // place although their targets have no marker, and the last clears it by opening the same
    // shape through mnuPropriedades.
    const struct {
        qint32 id;
        const char* item;
        int pagina;
        int titulo;
        const char* marcador;
    } casos[] = {
        {texto, "mnuPropriedades", 0, 216, "Margem"},
        {outro, "mnuPropriedadesGrafico", 3, 216, "Margem"},
        {0, "mnuPropriedadesPainel", 4, 369, "Margem"},
        {outro, "mnuPropriedades", 3, 216, ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.item);
        // The menu entries act on the window's current control; null stands for the dashboard
        // itself.
        janela->setControle(c.id ? objeto(c.id) : nullptr);
        ObservadorPropriedades observador;
        janela->Menu(QString::fromLatin1(c.item))->trigger();
        EXPECT_EQ(observador.pagina, c.pagina);
        EXPECT_EQ(observador.titulo, modSistema::ObterTexto(c.titulo));
        EXPECT_EQ(frmPropriedades::MarcadorAtualNome, QString::fromLatin1(c.marcador));
        // The dialog was closed by the observer, so the shared instance must have dropped its ids
        // as well.
        EXPECT_EQ(frmPropriedades::Instancia().ID_Painel_Objeto, 0);
        EXPECT_EQ(frmPropriedades::Instancia().ID_Painel, 0);
    }
}

// The pickers are answered from queues, so no native dialog opens. An empty file name or colour
// answer is a cancel.
TEST_F(PropriedadesTest, PickersAskWithTheirFiltersAndACancelChangesNothing)
{
    abrir();
    frmPropriedades& d = abrirDialogo(0, objeto("picImagem", "Nome_Imagem = 'velho.png'"));
    // The answers are used in click order: a picture, a cancel, a document, a cancel. Each cancel
    // follows a successful pick, so it would show if it emptied the field.
    for (const QString& resposta : {QStringLiteral("/home/u/fotos/logo.png"), QString(), QStringLiteral("/home/u/docs/a.pdf"),
                                    QString()})
        services.fileAnswers.enqueue(resposta);
    d.cmdLocalizarImagem()->click();
    EXPECT_EQ(d.txtImagem()->text(), QStringLiteral("/home/u/fotos/logo.png"));
    d.cmdLocalizarImagem()->click();
    EXPECT_EQ(d.txtImagem()->text(), QStringLiteral("/home/u/fotos/logo.png"));
    d.cboApontamento2()->setEditText(QStringLiteral("antes"));
    d.cmdLocalizarArquivo2()->click();
    EXPECT_EQ(d.cboApontamento2()->currentText(), QStringLiteral("/home/u/docs/a.pdf"));
    d.cmdLocalizarArquivo2()->click();
    EXPECT_EQ(d.cboApontamento2()->currentText(), QStringLiteral("/home/u/docs/a.pdf"));

    const auto pedidos = services.requestsOf(QStringLiteral("openFileName"));
    // Cancelled pickers are recorded too, so there are four requests: 0 and 1 for the picture, 2
    // and 3 for the linked file.
    ASSERT_EQ(pedidos.size(), 4);
    EXPECT_EQ(pedidos[0].title, QStringLiteral("Localizar imagem"));
    EXPECT_EQ(pedidos[0].fileDialog.filter,
              QStringLiteral("Portable Network Graphics (*.png);;Formato JPEG (*.jpg);;Microsoft Windows Bitmap (*.bmp)"));
    EXPECT_EQ(pedidos[0].fileDialog.filterIndex, 1);
    // The stored 'velho.png' is not suggested as the file name.
    EXPECT_TRUE(pedidos[0].fileDialog.fileName.isEmpty());
    EXPECT_EQ(pedidos[2].title, QStringLiteral("Localizar arquivo"));
    EXPECT_EQ(pedidos[2].fileDialog.filter, QStringLiteral("Todos os arquivos (*.*)"));

    // The colour pickers ask through the same seam.
    services.colorAnswers.enqueue(QColor(0x10, 0x20, 0x30));
    services.colorAnswers.enqueue(std::nullopt);
    frmPropriedades& f = abrirDialogo(0, objeto("shpForma", "Cor = '255'"));
    f.cboCorForma()->click();
    // Colours are held with red in the lowest byte: red 0x10, green 0x20 and blue 0x30 become
    // 0x302010.
    EXPECT_EQ(f.cboCorForma()->Cor(), 0x302010);
    f.cboCorForma()->click();
    EXPECT_EQ(f.cboCorForma()->Cor(), 0x302010);
}

// DestinoLigacao takes the combo's text and the value of its entry, if one was chosen. An entry
// with a dashboard's id is stored as that id; a special entry with a negative value gives its
// text.
TEST_F(PropriedadesTest, TheTargetRuleStoresDashboardIdsAddressesAndFileNames)
{
    const struct {
        const char* texto;
        // No value means the text was typed. A web address is then kept whole, slashes included,
        // while a path is cut to the name after its last slash or backslash, so
        // "C:\\docs\\report.pdf" becomes "report.pdf". A typed "42" stays "42".
        std::optional<qint32> item;
        const char* destino;
    } casos[] = {
        {"Metas", 12, "12"},
        {"<URL>", -2, "<URL>"},
        {"<Arquivo>", -1, "<Arquivo>"},
        {"42", std::nullopt, "42"},
        {"http://x.org", std::nullopt, "http://x.org"},
        {"https://x.org/a/b", std::nullopt, "https://x.org/a/b"},
        {"/home/u/docs/report.pdf", std::nullopt, "report.pdf"},
        {"C:\\docs\\report.pdf", std::nullopt, "report.pdf"},
        {"", std::nullopt, ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(GravacaoPropriedades::DestinoLigacao(QString::fromLatin1(c.texto), c.item), QString::fromLatin1(c.destino));
    }
    // A chart's target can be a dashboard or nothing, so -1, its "<Nenhum>" entry, and a missing
    // value both give an empty text.
    EXPECT_EQ(GravacaoPropriedades::DestinoDetalhamento(12), QStringLiteral("12"));
    EXPECT_EQ(GravacaoPropriedades::DestinoDetalhamento(-1), QString());
    EXPECT_EQ(GravacaoPropriedades::DestinoDetalhamento(std::nullopt), QString());
}

// Each kind is saved through its own page, then checked twice: in the columns of its row and on
// the widget in the open window.
TEST_F(PropriedadesTest, SavingWritesTheKindsColumnsAndShowsThemOnTheLiveObject)
{
    sql("INSERT INTO Variaveis (Nome, Valor, Ind_Gerado) VALUES ('Meta', '7', 0)");
    // The rows go in before abrir() because the checks below need their live widgets. The
    // alignments differ from what is expected later or are kept on purpose: 0 becomes 2 for the
    // text, 1 stays for the link.
    const qint32 texto = objeto("lblTexto", "Alinhamento = 0, Texto = 'x'");
    const qint32 ligacao = objeto("lblTextoLigacao", "Alinhamento = 1, Texto = 'x'");
    const qint32 forma = objeto("shpForma", "Cor = '255', Borda = 0");
    const qint32 visao = objeto("cubCubo");
    abrir();
    // An installed family is used so that the name set on the font is one the machine knows.
    const QString familia = QFontDatabase::families().value(0);

    // A text: the typed text is stored with its tokens and shown with their values.
    frmPropriedades& t = abrirDialogo(0, texto);
    t.txtTextoCaixaTexto()->setText(QStringLiteral("Meta {Meta}"));
    t.cboFonteCaixaTexto()->setEditText(familia);
    t.cboTamanhoCaixaTexto()->setCurrentIndex(t.cboTamanhoCaixaTexto()->findText(QStringLiteral("24")));
    t.cboCorCaixaTexto()->setCor(0x123456);
    t.chkNegritoCaixaTexto()->setChecked(true);
    t.chkItalicoCaixaTexto()->setChecked(true);
    t.chkSublinhadoCaixaTexto()->setChecked(true);
    // Entry 2 is "Centro", stored as 2 and shown as Qt::AlignHCenter.
    t.cboAlinhamento()->setCurrentIndex(2);
    t.cmdSalvar()->click();
    EXPECT_FALSE(t.isVisible());
    EXPECT_EQ(t.ID_Painel_Objeto, 0);
    EXPECT_EQ(coluna(texto, "Texto").toString(), QStringLiteral("Meta {Meta}"));
    EXPECT_EQ(coluna(texto, "Fonte").toString(), familia);
    EXPECT_EQ(coluna(texto, "Fonte_Tamanho").toInt(), 24);
    EXPECT_EQ(coluna(texto, "Cor").toString(), QString::number(0x123456));
    EXPECT_TRUE(coluna(texto, "Fonte_Negrito").toBool());
    EXPECT_TRUE(coluna(texto, "Fonte_Italico").toBool());
    EXPECT_TRUE(coluna(texto, "Fonte_Sublinhado").toBool());
    EXPECT_EQ(coluna(texto, "Alinhamento").toInt(), 2);
    auto* rotulo = static_cast<QLabel*>(objeto(texto));
    EXPECT_EQ(rotulo->text(), QStringLiteral("Meta 7"));
    EXPECT_EQ(rotulo->font().family(), familia);
    EXPECT_EQ(rotulo->font().pointSize(), 24);
    EXPECT_TRUE(rotulo->font().bold() && rotulo->font().italic() && rotulo->font().underline());
    EXPECT_EQ(platform::Color::toVb(rotulo->palette().color(QPalette::WindowText)), 0x123456);
    EXPECT_EQ(rotulo->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);

    // A link text: the target from the list, the alignment left as stored.
    frmPropriedades& l = abrirDialogo(0, ligacao);
    l.txtTextoLigacao()->setText(QStringLiteral("Ir"));
    // Entry 3 is "Metas", id 12. activated() is not sent this time, so the save has to read the
    // chosen entry from the combo itself.
    l.cboApontamento1()->setCurrentIndex(3);
    l.cboTamanhoTextoLigacao()->setCurrentIndex(0);
    l.cboCorTextoLigacao()->setCor(0x00AA00);
    l.cmdSalvar()->click();
    EXPECT_EQ(coluna(ligacao, "ID_Painel_Ligacao").toString(), QStringLiteral("12"));
    EXPECT_EQ(coluna(ligacao, "Texto").toString(), QStringLiteral("Ir"));
    EXPECT_EQ(coluna(ligacao, "Fonte_Tamanho").toInt(), 8);
    EXPECT_EQ(coluna(ligacao, "Alinhamento").toInt(), 1);
    EXPECT_EQ(static_cast<QLabel*>(objeto(ligacao))->text(), QStringLiteral("Ir"));
    EXPECT_EQ(platform::Color::toVb(objeto(ligacao)->palette().color(QPalette::WindowText)), 0x00AA00);

    // A shape.
    frmPropriedades& f = abrirDialogo(0, forma);
    f.cboCorForma()->setCor(0x0000AA);
    f.chkBorda()->setChecked(true);
    f.cmdSalvar()->click();
    EXPECT_EQ(coluna(forma, "Cor").toString(), QString::number(0xAA));
    EXPECT_TRUE(coluna(forma, "Borda").toBool());
    auto* caixa = static_cast<QLabel*>(objeto(forma));
    // A shape is drawn as a label whose background carries the colour and whose frame is the
    // border.
    EXPECT_EQ(platform::Color::toVb(caixa->palette().color(QPalette::Window)), 0xAA);
    EXPECT_EQ(caixa->frameShape(), QFrame::Box);

    // A view: the ten colours, each to its own column and property.
    frmPropriedades& v = abrirDialogo(0, visao);
    // The factor makes the ten colours distinct, 0x010101 up to 0x0A0A0A, so two swapped columns
    // would show. CoresVisao(), colunas and mostradas must keep the same order.
    for (size_t i = 0; i < v.CoresVisao().size(); ++i)
        v.CoresVisao()[i]->setCor(qint32(0x010101 * (i + 1)));
    v.cmdSalvar()->click();
    const char* colunas[] = {"BackColor", "CubeBackColor", "FieldsBackColor", "HeadingsBackColor", "TotalsBackColor",
                             "FilteredFieldBackColor", "FieldsForeColor", "HeadingsForeColor", "FilteredFieldForeColor",
                             "GridColor"};
    for (size_t i = 0; i < std::size(colunas); ++i)
        EXPECT_EQ(coluna(visao, colunas[i]).toString(), QString::number(0x010101 * (i + 1))) << colunas[i];
    auto* cubo = static_cast<pivotcontrol::Quadrixtended*>(objeto(visao));
    const qint32 mostradas[] = {cubo->BackColor(),          cubo->CubeBackColor(),   cubo->FieldsBackColor(),
                                cubo->HeadingsBackColor(),  cubo->TotalsBackColor(), cubo->FilteredFieldBackColor(),
                                cubo->FieldsForeColor(),    cubo->HeadingsForeColor(), cubo->FilteredFieldForeColor(),
                                cubo->GridColor()};
    for (size_t i = 0; i < std::size(mostradas); ++i)
        EXPECT_EQ(mostradas[i], qint32(0x010101 * (i + 1))) << colunas[i];

    // A chart: its drill target is a dashboard of the list or nothing.
    const qint32 grafico = objeto("crtGrafico", "ID_Painel_Ligacao = '2'");
    // This chart row was stored after abrir(), so the test supplies the control. janela is its
    // parent and destroys it.
    auto* controleGrafico = new charts::ChartControl(janela);
    const struct {
        int entrada;
        const char* destino;
    } detalhes[] = {{2, "12"}, {0, ""}};
    for (const auto& c : detalhes) {
        frmPropriedades& g = abrirDialogo(0, grafico);
        // Set after the dialog is open: the save applies its result to the window's control of
        // that moment.
        janela->setControle(controleGrafico);
        g.cboApontamentoGrafico()->setCurrentIndex(c.entrada);
        g.cboCorGrafico()->setCor(0x445566);
        g.cmdSalvar()->click();
        EXPECT_EQ(coluna(grafico, "ID_Painel_Ligacao").toString(), QString::fromLatin1(c.destino));
        EXPECT_EQ(coluna(grafico, "Cor").toString(), QString::number(0x445566));
        EXPECT_EQ(controleGrafico->BackColor(), 0x445566);
        EXPECT_EQ(controleGrafico->InsideColor(), 0x445566);
    }

    // The dashboard: its row and its window, the handles as they were.
    selecionar(objeto(forma));
    janela->ShowHandles(true);
    frmPropriedades& p = abrirDialogo(1, 0);
    p.cboCorPainel()->setCor(0x00CCDD);
    p.cmdSalvar()->click();
    EXPECT_EQ(painel("Cor").toString(), QString::number(0x00CCDD));
    EXPECT_EQ(janela->BackColor(), 0x00CCDD);
    // Saving the dashboard leaves the selection handles on screen, whereas saving a linked text
    // hides them, as the test of linked files checks.
    EXPECT_TRUE(janela->picHandle(0)->isVisible());
    EXPECT_FALSE(p.isVisible());
}

// When the saved caption is a number, the copied marker decides the colour shown, while the stored
// colour stays the one chosen in the dialog.
TEST_F(PropriedadesTest, ATextShowingANumberTakesTheColourOfTheMarkerCopiedAtTheOpening)
{
    const qint32 texto = objeto("lblTexto", "Texto = 'x'");
    abrir();
    // The marker is filled in directly, as the object menu would have done. It is set once for all
    // rounds, so closing the dialog after a save must not clear it.
    frmPropriedades::MarcadorAtualNome = QStringLiteral("Margem");
    frmPropriedades::MarcadorAtualVermelho = 40;
    frmPropriedades::MarcadorAtualVerde = 60;
    frmPropriedades::MarcadorAtualCorRuim = 0x11;
    frmPropriedades::MarcadorAtualCorRegular = 0x22;
    frmPropriedades::MarcadorAtualCorBom = 0x33;
    const struct {
        const char* legenda;
        qint32 cor;
    } casos[] = {{"30", 0x11}, {"40", 0x11}, {"50", 0x22}, {"60", 0x33}, {"Total", 0x999999}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.legenda);
        frmPropriedades& d = abrirDialogo(0, texto);
        d.txtTextoCaixaTexto()->setText(QString::fromLatin1(c.legenda));
        d.cboCorCaixaTexto()->setCor(0x999999);
        d.cmdSalvar()->click();
        EXPECT_EQ(platform::Color::toVb(objeto(texto)->palette().color(QPalette::WindowText)), c.cor);
        // The marker's colour is never written to the row; stored, it would outlast the value it
        // was worked out from.
        EXPECT_EQ(coluna(texto, "Cor").toString(), QString::number(0x999999));
    }
}

// A picture from elsewhere is copied into Temp and the row keeps its bare name. Names that leave
// Temp or belong to the package must do no harm to the files there.
TEST_F(PropriedadesTest, PicturesAreCopiedIntoTempAndTheCopyThereIsNeverLost)
{
    QTemporaryDir fora;
    ASSERT_TRUE(fora.isValid());
    const QString logo = QDir(fora.path()).filePath(QStringLiteral("logo.png"));
    escrever(logo, png(qRgb(255, 0, 0)));
    const qint32 imagem = objeto("picImagem", "Nome_Imagem = ''");
    abrir();

    frmPropriedades& d = abrirDialogo(0, imagem);
    d.txtImagem()->setText(logo);
    d.cmdSalvar()->click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(coluna(imagem, "Nome_Imagem").toString(), QStringLiteral("logo.png"));
    EXPECT_EQ(ler(temp(QStringLiteral("logo.png"))), png(qRgb(255, 0, 0)));
    // The picture is copied, not moved, so the user's own file must still exist.
    EXPECT_TRUE(QFileInfo::exists(logo));
    auto* figura = static_cast<PictureControl*>(objeto(imagem));
    EXPECT_EQ(figura->Picture().pixel(0, 0), qRgb(255, 0, 0));
    // Without a target the picture is not clickable and has the plain arrow. The next block sets
    // an address and expects the pointing hand.
    EXPECT_EQ(figura->cursor().shape(), Qt::ArrowCursor);

    // The copy in Temp picked again, by its path or as the stored name, stays whole.
    for (const QString& escolha : {temp(QStringLiteral("logo.png")), QStringLiteral("logo.png")}) {
        // In both rounds the source is the file already in Temp. Deleting the destination before
        // copying would destroy the only copy, so its bytes are compared after each save.
        SCOPED_TRACE(escolha.toStdString());
        frmPropriedades& de = abrirDialogo(0, imagem);
        de.txtImagem()->setText(escolha);
        de.cboApontamento2()->setEditText(QStringLiteral("http://x.org"));
        de.cmdSalvar()->click();
        EXPECT_EQ(ler(temp(QStringLiteral("logo.png"))), png(qRgb(255, 0, 0)));
        EXPECT_EQ(coluna(imagem, "Nome_Imagem").toString(), QStringLiteral("logo.png"));
        EXPECT_EQ(figura->cursor().shape(), Qt::PointingHandCursor);
    }

    // A stored name that leads out of Temp is neither read nor deleted.
    QDir(modSistema::PastaTemporaria()).mkpath(QStringLiteral("a/b"));
    escrever(temp(QStringLiteral("x")), "fora de a/b");
    sql("UPDATE Paineis_Objetos SET Nome_Imagem = '../../x' WHERE ID_Painel_Objeto = ?", {Variant(imagem)});
    const QString perto = QDir(modSistema::PastaTemporaria()).filePath(QStringLiteral("a/b"));
    const QString antes = QDir::currentPath();
    // From a/b the name '../../x' leads to the file x in Temp. With the working directory set
    // there, code that used the stored name as a plain relative path would reach the file and
    // could delete it.
    QDir::setCurrent(perto);
    frmPropriedades& x = abrirDialogo(0, imagem);
    EXPECT_EQ(x.txtImagem()->text(), QStringLiteral("../../x"));
    x.cmdSalvar()->click();
    // The working directory belongs to the whole process, so it is put back before the checks and
    // before any later test.
    QDir::setCurrent(antes);
    EXPECT_EQ(ler(temp(QStringLiteral("x"))), QByteArray("fora de a/b"));
    // The odd name was not changed by the user, and it does not stop the save from finishing.
    EXPECT_FALSE(x.isVisible());

    // The package's own names are refused: nothing written, the dialog open.
    for (const char* nome : {"Repository.dat", "REPOSITORY.DAT", "3.cub"}) {
        SCOPED_TRACE(nome);
        const QString arquivo = QDir(fora.path()).filePath(QString::fromLatin1(nome));
        // The content is a valid picture, so the refusal can come from the name alone.
        escrever(arquivo, png(qRgb(0, 0, 255)));
        // Empty when Temp has no repository file; the comparison after the save then requires that
        // none has appeared.
        const QByteArray repositorio = ler(temp(QStringLiteral("Repository.dat")));
        const QString gravado = estado();
        frmPropriedades& r = abrirDialogo(0, imagem);
        r.txtImagem()->setText(arquivo);
        services.requests.clear();
        r.cmdSalvar()->click();
        ASSERT_EQ(caixas().size(), 1);
        EXPECT_EQ(caixas()[0].text, modSistema::ObterTexto(Texto::NomeArquivoReservado));
        EXPECT_EQ(caixas()[0].title, modSistema::ObterTexto(Texto::Atencao));
        EXPECT_TRUE(r.isVisible());
        // The id is kept, so the dialog still knows its object and another picture can be chosen
        // and saved.
        EXPECT_EQ(r.ID_Painel_Objeto, imagem);
        EXPECT_EQ(estado(), gravado);
        EXPECT_EQ(ler(temp(QStringLiteral("Repository.dat"))), repositorio);
        EXPECT_FALSE(QFileInfo::exists(temp(QStringLiteral("3.cub"))));
    }
    // A copy may take no name the package check would refuse when the saved package is opened again.
    const std::pair<const char*, bool> nomes[] = {
        {"12.CUB", true}, {"012.cub", true}, {"Repository.dat", true}, {"repository.DAT", true},
        {"Repository.dat.png", true}, {"Repository.dat-journal", true}, {".logo.png", true},
        {"a3.cub", false}, {"logo.png", false}, {"Relatório 2026.pdf", false},
    };
    // Reserved are digits followed by .cub, names that begin with Repository.dat, whatever
    // follows, and names that begin with a dot; case makes no difference. "a3.cub" passes because
    // its stem is not all digits.
    for (const auto& [nome, reservado] : nomes)
        EXPECT_EQ(CopiaTemp::NomeReservado(QString::fromUtf8(nome)), reservado) << nome;
}

// A linked file is copied into Temp like a picture, but only after the selection handles have
// gone. A program is turned away before anything is touched.
TEST_F(PropriedadesTest, LinkedFilesAreCopiedAfterTheHandlesHideAndProgramsAreRefused)
{
    QTemporaryDir fora;
    ASSERT_TRUE(fora.isValid());
    const QString relatorio = QDir(fora.path()).filePath(QStringLiteral("report.pdf"));
    escrever(relatorio, "%PDF-1.4 relatorio");
    const QString programa = QDir(fora.path()).filePath(QStringLiteral("run.sh"));
    escrever(programa, "#!/bin/sh\necho x\n");
    const qint32 ligacao = objeto("lblTextoLigacao", "Texto = 'Ir'");
    abrir();
    QWidget* rotulo = objeto(ligacao);
    selecionar(rotulo);
    // The handles have to be showing, or the save would send no hide event for the watcher below.
    janela->ShowHandles(true);

    // The copy is put in place once the handles are hidden.
    bool ocultasNaCopia = false;
    frmPropriedades& d = abrirDialogo(0, ligacao);
    d.cboApontamento1()->setEditText(relatorio);
    // Watches a handle for its hide event and notes whether the copy is still absent at that
    // moment. True therefore proves the order: handles first, file second. The flag starts as
    // false, so handles that never hide fail the test too.
    struct Vigia : QObject {
        bool* ocultas;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Hide)
                *ocultas = !QFileInfo::exists(temp(QStringLiteral("report.pdf")));
            // Returning false lets the event go on to the handle, which must really hide.
            return false;
        }
    } vigia;
    vigia.ocultas = &ocultasNaCopia;
    janela->picHandle(0)->installEventFilter(&vigia);
    d.cmdSalvar()->click();
    janela->picHandle(0)->removeEventFilter(&vigia);
    EXPECT_TRUE(ocultasNaCopia);
    EXPECT_TRUE(janela->picHandle(0)->isHidden());
    // The folder the file came from is not stored; the link names the copy in Temp.
    EXPECT_EQ(coluna(ligacao, "ID_Painel_Ligacao").toString(), QStringLiteral("report.pdf"));
    EXPECT_EQ(ler(temp(QStringLiteral("report.pdf"))), QByteArray("%PDF-1.4 relatorio"));
    EXPECT_TRUE(QFileInfo::exists(relatorio));

    // A program as linked file is refused: nothing written or copied.
    const QString gravado = estado();
    frmPropriedades& p = abrirDialogo(0, ligacao);
    p.cboApontamento1()->setEditText(programa);
    services.requests.clear();
    p.cmdSalvar()->click();
    ASSERT_EQ(caixas().size(), 1);
    EXPECT_EQ(caixas()[0].text, modSistema::ObterTexto(Texto::ArquivoBloqueadoSeguranca));
    EXPECT_EQ(caixas()[0].title, modSistema::ObterTexto(Texto::Atencao));
    EXPECT_TRUE(p.isVisible());
    EXPECT_EQ(estado(), gravado);
    EXPECT_FALSE(QFileInfo::exists(temp(QStringLiteral("run.sh"))));
}

// The dialog stays open when its check or the copying fails, as nothing has been saved yet. Once
// the files are in place, a row the database refuses no longer holds it open.
TEST_F(PropriedadesTest, RefusalsAndFailuresKeepTheDialogOpenButARefusedRowStillShows)
{
    QTemporaryDir fora;
    ASSERT_TRUE(fora.isValid());
    const qint32 texto = objeto("lblTexto", "Texto = 'antes', Cor = '255'");
    const qint32 imagem = objeto("picImagem", "Nome_Imagem = ''");
    abrir();

    // The check refuses: nothing written.
    QString gravado = estado();
    frmPropriedades& v = abrirDialogo(0, texto);
    v.txtTextoCaixaTexto()->setText(QStringLiteral("  "));
    v.cmdSalvar()->click();
    EXPECT_TRUE(v.isVisible());
    EXPECT_EQ(estado(), gravado);

    // A copy that cannot be put in place: the error box, the dialog open, Temp as it was.
    const QString logo = QDir(fora.path()).filePath(QStringLiteral("logo.png"));
    escrever(logo, png(qRgb(0, 255, 0)));
    // A folder that already has the picture's name blocks the copy from taking its place.
    QDir(modSistema::PastaTemporaria()).mkpath(QStringLiteral("logo.png"));
    // Hidden entries are listed too, so a partial or temporary copy left behind would show in the
    // comparison after the save.
    const QStringList conteudo = QDir(modSistema::PastaTemporaria()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    frmPropriedades& c = abrirDialogo(0, imagem);
    c.txtImagem()->setText(logo);
    services.requests.clear();
    c.cmdSalvar()->click();
    ASSERT_EQ(caixas().size(), 1);
    EXPECT_EQ(caixas()[0].title, modSistema::ObterTexto(Texto::Erro));
    EXPECT_TRUE(caixas()[0].text.contains(QStringLiteral("logo.png")));
    EXPECT_TRUE(c.isVisible());
    EXPECT_EQ(estado(), gravado);
    EXPECT_EQ(QDir(modSistema::PastaTemporaria()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), conteudo);
    // The obstacle itself must not have been removed to make room for the copy.
    EXPECT_TRUE(QFileInfo(temp(QStringLiteral("logo.png"))).isDir());

    // A file that is no picture: the same.
    const QString falsa = QDir(fora.path()).filePath(QStringLiteral("falsa.png"));
    escrever(falsa, "nada");
    // The same dialog is used again: after the failed save it is still open on the same object.
    c.txtImagem()->setText(falsa);
    services.requests.clear();
    c.cmdSalvar()->click();
    ASSERT_EQ(caixas().size(), 1);
    EXPECT_TRUE(c.isVisible());
    EXPECT_FALSE(QFileInfo::exists(temp(QStringLiteral("falsa.png"))));

    // The repository refuses the row: the text still shows what was chosen and the dialog closes.
    sql("CREATE TEMP TRIGGER recusa BEFORE UPDATE ON Paineis_Objetos BEGIN SELECT RAISE(ABORT, 'recusado'); END");
    // The trigger just created aborts every later update of the objects table, so rows a test
    // needs must be complete by now. Reading still works, and the dialog opens as usual.
    frmPropriedades& r = abrirDialogo(0, texto);
    r.txtTextoCaixaTexto()->setText(QStringLiteral("depois"));
    services.requests.clear();
    r.cmdSalvar()->click();
    EXPECT_FALSE(r.isVisible());
    EXPECT_EQ(r.ID_Painel_Objeto, 0);
    // The row keeps 'antes' while the label already shows "depois", so the screen and the database
    // differ until a later save succeeds. The box checked at the end tells the user of the
    // refusal.
    EXPECT_EQ(coluna(texto, "Texto").toString(), QStringLiteral("antes"));
    EXPECT_EQ(static_cast<QLabel*>(objeto(texto))->text(), QStringLiteral("depois"));
    EXPECT_FALSE(caixas().isEmpty());
}

} // namespace
