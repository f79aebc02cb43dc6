/*
 * Triggers the dashboard window's insert commands through their menu actions and checks what an
 * insert leaves in the repository, in the window and in its slots. The fixture prepares the
 * temporary folder, two data sources, one cube file and two loaded objects before a test calls
 * abrir(). A test then usually opens the canvas menu with a right click, which sets the insertion
 * point and loads the source list, and runs inserir(). The row is read back as text with
 * lerLinha() and compared whole with linhaNova(), so a wrong value in a column the test did not
 * think of also fails. The password, the repository and the recorded message boxes are shared
 * state, so the order of setup, insert and check matters.
 */
#include "canvas/DesignFixture.h"
#include "canvas/ObjectCommands.h"
#include "canvas/PictureControl.h"
#include "common/ObservadorModal.h"
#include "core/modSistema.h"
#include "pivot/PivotCube.h"
#include "pivotcontrol/Quadrixtended.h"
#include "ui/WindowRegistry.h"
#include "views/frmFiltrosRapidos.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMap>
#include <QMenu>
#include <QProcess>
#include <QTimer>

namespace {

using platform::TwipsPerPixel;
using platform::Variant;

// Closes the first modal window that shows and keeps its name.
// The columns of Paineis_Objetos by kind, and what a row holds when nothing was written to it.
const QStringList ColunasFlag = {
    QStringLiteral("Aplicar_Filtros"),  QStringLiteral("Ignorar_Filtros_Externos"), QStringLiteral("Ocultar_Totais"),
    QStringLiteral("Visivel"),          QStringLiteral("Fonte_Negrito"),            QStringLiteral("Fonte_Italico"),
    QStringLiteral("Fonte_Sublinhado"), QStringLiteral("Gradiente"),                QStringLiteral("Exibir_Grade"),
    QStringLiteral("Exibir_Valores"),   QStringLiteral("Exibir_Linhas_X"),          QStringLiteral("Etiqueta_Horizontal"),
    QStringLiteral("Exibir_Linhas_Y"),  QStringLiteral("Interacao"),                QStringLiteral("Visao_3D"),
    QStringLiteral("Borda"),            QStringLiteral("Legenda"),
};
// Only linhaNova() reads this list; lerLinha() takes any column that is not a flag as plain text.
// A column added to the table must also be named here, in ColunasFlag or among the numbers in
// linhaNova(), or the two maps differ by a key.
const QStringList ColunasTexto = {
    QStringLiteral("Nome"),           QStringLiteral("Texto"),           QStringLiteral("ID_Painel_Ligacao"),
    QStringLiteral("Nome_Imagem"),    QStringLiteral("Fonte"),           QStringLiteral("Cor"),
    QStringLiteral("BackColor"),      QStringLiteral("CubeBackColor"),   QStringLiteral("FieldsBackColor"),
    QStringLiteral("HeadingsBackColor"), QStringLiteral("GridColor"),    QStringLiteral("TotalsBackColor"),
    QStringLiteral("FilteredFieldBackColor"), QStringLiteral("FieldsForeColor"), QStringLiteral("HeadingsForeColor"),
    QStringLiteral("FilteredFieldForeColor"),
};

using Linha = QMap<QString, QString>;

// A row as text: flags as Yes and No, numbers in decimal, texts as they are.
Linha lerLinha(qint32 id)
{
    Linha linha;
    auto rs = modADO::ExecutaComando(QStringLiteral("SELECT * FROM Paineis_Objetos WHERE ID_Painel_Objeto = ?"), {Variant(id)});
    // An id with no row gives an empty map, which cannot equal a linhaNova() result, so a lost row
    // shows up as a failed comparison.
    if (!rs || rs->isEOF())
        return linha;
    for (int i = 0; i < rs->fieldCount(); ++i) {
        const QString nome = rs->field(i).name;
        // The key changes with each insert and the caller already has it, so it stays out of the
        // map, just as linhaNova() has no entry for it.
        if (nome == QStringLiteral("ID_Painel_Objeto"))
            continue;
        const Variant v = rs->value(i);
        // Flags go through toBool() so that expected maps do not depend on how the database stores
        // a boolean.
        linha[nome] = ColunasFlag.contains(nome) ? (v.toBool() ? QStringLiteral("Yes") : QStringLiteral("No")) : v.toString();
    }
    return linha;
}

// What a new row holds besides the values given: numbers 0, flags No, texts empty, and the reserved
// marker and goal rows, visible, on dashboard 1.
Linha linhaNova(const Linha& valores)
{
    // Built in layers, later ones overwriting earlier ones: Visivel starts as No with the other
    // flags, becomes Yes further down, and could still be changed by the caller's values.
    Linha linha;
    for (const QString& c : ColunasFlag)
        linha[c] = QStringLiteral("No");
    for (const QString& c : ColunasTexto)
        linha[c] = QString();
    for (const char* c : {"ID_Painel", "Posicao_X", "Posicao_Y", "Largura", "Altura", "ID_Fonte_Dados", "ID_Marcador", "ID_Meta",
                          "ID_Painel_Objeto_Base", "Fonte_Tamanho", "Tipo_Grafico", "Paleta_Grafico", "TopMaximo", "Alinhamento"})
        linha[QString::fromLatin1(c)] = QStringLiteral("0");
    linha[QStringLiteral("ID_Painel")] = QStringLiteral("1");
    linha[QStringLiteral("ID_Marcador")] = QStringLiteral("1");
    linha[QStringLiteral("ID_Meta")] = QStringLiteral("1");
    linha[QStringLiteral("Visivel")] = QStringLiteral("Yes");
    // Applied last so the caller's values win. A key that is not a real column is added too, so a
    // misspelt name makes the comparison fail instead of being dropped.
    for (auto it = valores.begin(); it != valores.end(); ++it)
        linha[it.key()] = it.value();
    return linha;
}

// Dashboard 1 with a loaded text and shape, and data source 7 whose cube file holds the fields
// Regiao (rows, "Sul" hidden), Produto (columns), Ano (page) and Valor (data). Source 8 has no cube file.
class InsercaoObjetosTest : public canvas_test::DesignFixture {
protected:
    // The folder is emptied before the base setup because the repository file lives in it; doing
    // it afterwards would delete the database just prepared. The cube password has to be set
    // before gravarCubo(), which saves the file with it.
    void SetUp() override
    {
        QDir(modSistema::PastaTemporaria()).removeRecursively();
        DesignFixture::SetUp();
        modSistema::SenhaCubo = QStringLiteral("senha-dos-cubos");
        sql("INSERT INTO Fonte_Dados (ID_Fonte_Dados, Nome, Ativo) VALUES (7, 'Vendas', 1), (8, 'Compras', 1)");
        // These names and the ID7_ prefix must match the fields that gravarCubo() puts into the
        // cube. The view test later finds the hidden item stored under ID7_Regiao.
        for (const char* nome : {"Regiao", "Produto", "Ano", "Valor"})
            sql("INSERT INTO Fonte_Dados_Campos (ID_Fonte_Dados, Nome, Caption, VarName) VALUES (7, ?, ?, ?)",
                {Variant(QString::fromLatin1(nome)), Variant(QString::fromLatin1(nome)),
                 Variant(QStringLiteral("ID7_") + QLatin1String(nome))});
        gravarCubo();
        textoCarregado = incluir({QStringLiteral("lblTexto"), {1500, 1500, 1500, 450}});
        formaCarregada = incluir({QStringLiteral("shpForma"), {1500, 3000, 900, 900}});
    }
    void TearDown() override
    {
        // Deletes dashboard windows a test left open besides janela, before the base teardown
        // runs.
        for (QWidget* w : shell::WindowRegistry::instance().windowsOfKind(QStringLiteral("frmPainel"))) {
            if (w != janela.data())
                delete w;
        }
        // The password is a static value that outlives the test, so it is cleared to keep it from
        // reaching the next one.
        modSistema::SenhaCubo.clear();
        DesignFixture::TearDown();
    }

    // Returns void because ASSERT_TRUE can only be used in a function that returns nothing.
    static void gravarCubo()
    {
        pivot::PivotCube cubo;
        const struct {
            const char* nome;
            int area;
        } campos[] = {{"Regiao", pivot::RowArea}, {"Produto", pivot::ColumnArea}, {"Ano", pivot::PageArea}, {"Valor", pivot::DataArea}};
        // The order in campos is also the order of the values in the rows below: region, product,
        // year, amount.
        for (const auto& c : campos)
            cubo.Fields().Add(QString::fromLatin1(c.nome), QString::fromLatin1(c.nome), c.area)
                .setVarName(QStringLiteral("ID7_") + QLatin1String(c.nome));
        cubo.AddRow({QStringLiteral("Norte"), QStringLiteral("A"), QStringLiteral("2023"), 10});
        cubo.AddRow({QStringLiteral("Sul"), QStringLiteral("B"), QStringLiteral("2024"), 20});
        cubo.AddRow({QStringLiteral("Leste"), QStringLiteral("A"), QStringLiteral("2024"), 30});
        // Done after the rows are added, since Sul is a value that comes with the second of them.
        // It is the one hidden item, which is why the view test expects a single row in
        // Itens_Selecionados after the insert.
        cubo.Fields().Item(QStringLiteral("Regiao")).DataItems().Item(QStringLiteral("Sul")).setVisible(false);
        cubo.setPassword(modSistema::SenhaCubo);
        int opcoes = 3;
        // The file is named after the source id. Source 8 gets no such file, and the limit test
        // depends on that.
        ASSERT_TRUE(cubo.Save(QDir(modSistema::PastaTemporaria()).filePath(QStringLiteral("7.cub")), &opcoes));
    }

    static int contar(const char* tabela)
    {
        // The table name is put into the text because SQL parameters can stand for values but not
        // for table names.
        auto rs = modADO::ExecutaComando(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(tabela)));
        return rs->value(0).toInt();
    }
    static qint32 ultimoId()
    {
        // Takes the highest id as the newest row, so read it right after the insert in question.
        // If that insert was refused, this gives the id of an older object. The two rows from
        // SetUp() keep MAX from being null.
        auto rs = modADO::ExecutaComando(QStringLiteral("SELECT MAX(ID_Painel_Objeto) FROM Paineis_Objetos"));
        return rs->value(0).toInt();
    }
    // The repository as sqlite3 writes it out.
    static QString despejo()
    {
        // Needs the sqlite3 program on the search path. Being a separate process, it sees what has
        // been committed, and not the temporary triggers, which belong to the test's own
        // connection. If it cannot start, the expectation fails and the text is empty.
        QProcess sqlite;
        sqlite.start(QStringLiteral("sqlite3"),
                     {QDir(modSistema::PastaTemporaria()).filePath(QStringLiteral("Repository.dat")), QStringLiteral(".dump")});
        EXPECT_TRUE(sqlite.waitForFinished(30000));
        return QString::fromUtf8(sqlite.readAllStandardOutput());
    }
    QAction* item(const char* nome) const { return janela->Menu(QString::fromLatin1(nome)); }
    // The canvas menu opened by a right release at that point of the client area (pixels), and closed.
    void abrirMenuPainel(const QPoint& ponto)
    {
        // The menu opens on the release, so both events are sent. Hiding it afterwards leaves the
        // click point in the window, and the insert commands place the new object there.
        const QPoint global = janela->mapToGlobal(ponto);
        pressionar(janela, global, Qt::RightButton);
        soltar(janela, global, Qt::RightButton);
        janela->mnuPainel()->hide();
    }
    // The item of the source list that stands for the data source.
    QAction* fonte(qint32 idFonte) const
    {
        // The items are told apart by the source id kept as text in their tag, not by caption or
        // position. The result is null when no item carries the id, for example before the list is
        // loaded.
        for (QObject* item : janela->Controles().elements(QStringLiteral("mnuOpcaoBases"))) {
            if (janela->TagDe(item) == QString::number(idFonte))
                return qobject_cast<QAction*>(item);
        }
        return nullptr;
    }
    // The five commands: the four simple kinds, then the view on source 7.
    void inserir(const QString& tipo)
    {
        // Any name other than the four simple kinds falls through to the view, so cubCubo has no
        // test of its own. That branch uses fonte(7) directly, so the canvas menu must have been
        // opened before.
        if (tipo == QStringLiteral("lblTexto"))
            item("mnuInserirTexto")->trigger();
        else if (tipo == QStringLiteral("lblTextoLigacao"))
            item("mnuInserirTextoLigacao")->trigger();
        else if (tipo == QStringLiteral("picImagem"))
            item("mnuInserirImagem")->trigger();
        else if (tipo == QStringLiteral("shpForma"))
            item("mnuInserirForma")->trigger();
        else
            fonte(7)->trigger();
        // Lets pending events run so that callers see the window settled, whether the insert was
        // accepted or refused.
        QApplication::processEvents();
    }
    // Stacking order of the window's children, bottom first.
    int camada(const QWidget* w) const { return static_cast<int>(janela->children().indexOf(const_cast<QWidget*>(w))); }
    // Gives a reference to the window's own slot, not a copy, so it shows the state the window
    // works with.
    clsObjetos& slot(qint32 id) const { return janela->PosicaoInicial(janela->IndicePosicaoInicial(id, false)); }
    // Requests pile up over the whole test unless services.requests is cleared, so a count covers
    // every box since the last clearing.
    QList<platform::ScriptedServices::Request> caixas() const { return services.requestsOf(QStringLiteral("messageBox")); }

    // Ids of the two objects SetUp() stores, used as neighbours when the stacking order is
    // checked.
    qint32 textoCarregado = 0;
    qint32 formaCarregada = 0;
};

const QStringList Tipos = {QStringLiteral("lblTexto"), QStringLiteral("lblTextoLigacao"), QStringLiteral("picImagem"),
                           QStringLiteral("shpForma"), QStringLiteral("cubCubo")};

TEST_F(InsercaoObjetosTest, EachSimpleKindWritesItsColumnsAndTakesItsPlaceInTheStack)
{
    abrir();
    const QPoint ponto(40, 60);
    abrirMenuPainel(ponto);
    EXPECT_EQ(janela->PontoCliqueX(), TwipsPerPixel::toTwipsX(40));
    EXPECT_EQ(janela->PontoCliqueY(), TwipsPerPixel::toTwipsY(60));
    // Kept as text because rows are compared as text. The canvas is not scrolled here, so the
    // stored place equals the click point.
    const QString x = QString::number(janela->PontoCliqueX());
    const QString y = QString::number(janela->PontoCliqueY());

    // colunas lists just what a kind writes beyond its name, place and size, which the loop adds.
    // legenda is the caption the label shows and is separate from the Texto column: the caption
    // comes from the text table, the column is compared with a literal.
    const struct {
        QString tipo;
        Linha colunas;
        QString legenda;
        bool ligacao;
    } casos[] = {
        {QStringLiteral("lblTexto"),
         {{QStringLiteral("Texto"), QStringLiteral("Texto")}, {QStringLiteral("Fonte"), QStringLiteral("Segoe UI")},
          {QStringLiteral("Fonte_Tamanho"), QStringLiteral("18")}, {QStringLiteral("Cor"), QStringLiteral("8421504")}},
         modSistema::ObterTexto(Texto::TextoPadraoCaixaTexto), false},
        {QStringLiteral("lblTextoLigacao"),
         {{QStringLiteral("Texto"), QStringLiteral("Texto de ligação")}, {QStringLiteral("Fonte"), QStringLiteral("Segoe UI")},
          {QStringLiteral("Fonte_Tamanho"), QStringLiteral("12")}, {QStringLiteral("Fonte_Sublinhado"), QStringLiteral("Yes")},
          {QStringLiteral("Cor"), QStringLiteral("13668872")}},
         modSistema::ObterTexto(Texto::TextoPadraoLigacao), true},
        {QStringLiteral("picImagem"), {}, {}, true},
        {QStringLiteral("shpForma"), {{QStringLiteral("Cor"), QStringLiteral("12632256")}}, {}, false},
    };
    // The objects stay in the window from case to case, all at the same point, so each count is
    // relative to the one taken just before the insert.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.tipo.toStdString());
        const int controles = janela->Controles().count();
        inserir(c.tipo);
        // Stops here if nothing was added, because ultimoId() would then return an older object
        // and the later checks would test the wrong one.
        ASSERT_EQ(janela->Controles().count(), controles + 1);
        const qint32 id = ultimoId();
        QWidget* novo = objeto(id);
        ASSERT_NE(novo, nullptr);
        EXPECT_EQ(janela->Controles().entryOf(novo)->name, c.tipo);
        EXPECT_EQ(novo->pos(), ponto);
        EXPECT_TRUE(novo->isVisible());

        Linha esperada = c.colunas;
        esperada[QStringLiteral("Nome")] = c.tipo;
        esperada[QStringLiteral("Posicao_X")] = x;
        esperada[QStringLiteral("Posicao_Y")] = y;
        // The size is taken from the control and converted back to twips, so the test fixes no
        // default size but requires row and control to agree.
        esperada[QStringLiteral("Largura")] = QString::number(TwipsPerPixel::toTwipsX(novo->width()));
        esperada[QStringLiteral("Altura")] = QString::number(TwipsPerPixel::toTwipsY(novo->height()));
        EXPECT_EQ(lerLinha(id), linhaNova(esperada));

        const clsObjetos& s = slot(id);
        EXPECT_EQ(s.ID, id);
        EXPECT_EQ(s.X_Inicial, janela->PontoCliqueX());
        EXPECT_EQ(s.Y_Inicial, janela->PontoCliqueY());
        EXPECT_TRUE(s.Visivel);
        EXPECT_TRUE(s.ID_Painel_Ligacao.isEmpty());
        // Picture and shape have an empty legenda and skip this check, whatever widget class they
        // are.
        if (auto* rotulo = qobject_cast<QLabel*>(novo); rotulo && !c.legenda.isEmpty()) {
            EXPECT_EQ(rotulo->text(), c.legenda);
        }
        if (c.tipo == QStringLiteral("lblTextoLigacao")) {
            // Qt sets this attribute when a widget is given its own cursor. Checking the arrow
            // alone would not tell an inherited cursor from one set on purpose.
            EXPECT_FALSE(novo->testAttribute(Qt::WA_SetCursor));
            EXPECT_EQ(novo->cursor().shape(), Qt::ArrowCursor);
        }

        // A shape goes behind every object, the others in front; the bars stay above all.
        for (qint32 outro : {textoCarregado, formaCarregada}) {
            // A lower index among the children means further back, so the shape must come before
            // both loaded objects and the other kinds after them.
            if (c.tipo == QStringLiteral("shpForma")) {
                EXPECT_LT(camada(novo), camada(objeto(outro)));
            } else {
                EXPECT_GT(camada(novo), camada(objeto(outro)));
            }
        }
        EXPECT_GT(camada(janela->HScroll1()), camada(novo));
        EXPECT_GT(camada(janela->VScroll1()), camada(janela->HScroll1()));
    }
    EXPECT_TRUE(caixas().isEmpty());
    // The commands neither select the new object nor show the handles.
    EXPECT_FALSE(janela->picHandle(0)->isVisible());
}

TEST_F(InsercaoObjetosTest, AnInsertOnAScrolledCanvasStoresTheCanvasPlaceAndIsFoundThereAgain)
{
    // 20 twips a pixel: 100 twips are five whole pixels.
    TwipsPerPixel::setOverride(20);
    abrir();
    janela->HScroll1()->setValue(500);
    janela->VScroll1()->setValue(300);
    abrirMenuPainel(QPoint(5, 5));
    // The click point is held without the scroll offset: pixel 5 is 5 * 20 = 100 twips, although
    // the canvas is scrolled.
    ASSERT_EQ(janela->PontoCliqueX(), 100);
    ASSERT_EQ(janela->PontoCliqueY(), 100);
    inserir(QStringLiteral("shpForma"));
    const qint32 id = ultimoId();
    EXPECT_EQ(objeto(id)->pos(), QPoint(5, 5));
    // The row holds the canvas place, click plus scroll: 100 + 500 = 600 across and 100 + 300 =
    // 400 down. The control itself stays at pixel 5.
    EXPECT_EQ(lerLinha(id)[QStringLiteral("Posicao_X")], QStringLiteral("600"));
    EXPECT_EQ(lerLinha(id)[QStringLiteral("Posicao_Y")], QStringLiteral("400"));
    EXPECT_EQ(slot(id).X_Inicial, 600);
    EXPECT_EQ(slot(id).Y_Inicial, 400);

    // Scrolling back shows it at its canvas place.
    janela->HScroll1()->setValue(0);
    // With no horizontal scroll, 600 twips are 600 / 20 = 30 pixels. The vertical bar was not
    // moved, so only x is checked.
    EXPECT_EQ(objeto(id)->x(), 30);

    // Opened again with the stored scroll values, it is where it was put.
    janela->HScroll1()->setValue(500);
    // The scroll is back at 500 before the window goes, so the reopened one should show the shape
    // at (600 - 500) / 20 = 5 pixels.
    delete janela.data();
    ASSERT_TRUE(frmPainel::AbrirPainel(QStringLiteral("Vendas"), 1));
    const QList<QWidget*> janelas = shell::WindowRegistry::instance().windowsOfKind(QStringLiteral("frmPainel"));
    ASSERT_EQ(janelas.size(), 1);
    // janela has to point to the new window, because objeto() is used on it below and TearDown()
    // deletes the dashboard windows that are not janela.
    janela = static_cast<frmPainel*>(janelas.first());
    EXPECT_EQ(janela->HScroll1()->value(), 500);
    EXPECT_EQ(janela->VScroll1()->value(), 300);
    ASSERT_NE(objeto(id), nullptr);
    EXPECT_EQ(objeto(id)->pos(), QPoint(5, 5));
}

TEST_F(InsercaoObjetosTest, AWindowWithTwoHundredAndFiftyControlsTakesNoMoreObjects)
{
    abrir();
    // The source list is loaded first: its items count too.
    abrirMenuPainel(QPoint(30, 30));
    ASSERT_NE(fonte(8), nullptr);
    // Guards the premise that the window starts well under the limit, so that the loop below
    // really inserts something.
    ASSERT_LT(janela->Controles().count(), ObjectCommands::LimiteControles - 1);
    while (janela->Controles().count() < ObjectCommands::LimiteControles - 1)
        inserir(QStringLiteral("lblTexto"));
    // The literal number pins the limit at 250, so a changed constant fails here instead of
    // quietly moving the test along.
    ASSERT_EQ(janela->Controles().count(), 249);
    // Counted after the filling, so that exactly one more row, the last accepted shape, is
    // expected from here to the end.
    const int linhas = contar("Paineis_Objetos");
    inserir(QStringLiteral("shpForma"));
    EXPECT_EQ(janela->Controles().count(), 250);
    EXPECT_EQ(contar("Paineis_Objetos"), linhas + 1);

    for (const QString& tipo : Tipos) {
        SCOPED_TRACE(tipo.toStdString());
        // At the limit, all five kinds are refused without a message: no control, no row and no
        // box.
        inserir(tipo);
        EXPECT_EQ(janela->Controles().count(), 250);
        EXPECT_EQ(contar("Paineis_Objetos"), linhas + 1);
    }
    EXPECT_TRUE(caixas().isEmpty());

    // A source without its cube file still says so, and opens the designer, before the count stops it.
    testing_support::ObservadorModal observador;
    // The observer is created first because the designer is modal, and the trigger would not
    // return until something closed it.
    fonte(8)->trigger();
    EXPECT_EQ(observador.visto, QStringLiteral("frmFonteDados"));
    // A single box in the whole test also confirms that the refusals above were silent.
    ASSERT_EQ(caixas().size(), 1);
    EXPECT_EQ(caixas()[0].text, modSistema::ObterTexto(Texto::ProcesseFonteDadosAntesAdicionar));
    EXPECT_EQ(caixas()[0].title, modSistema::ObterTexto(Texto::Atencao));
    EXPECT_EQ(caixas()[0].style, platform::vbExclamation | platform::vbOKOnly);
    EXPECT_EQ(janela->Controles().count(), 250);
    EXPECT_EQ(contar("Paineis_Objetos"), linhas + 1);
}

TEST_F(InsercaoObjetosTest, AViewIsSetUpStoredOnceCollapsedAndOfferedToTheQuickFilters)
{
    abrir();
    // The triggers log each inserted row and ignore deletions. A layout written, deleted and
    // written again would count 8 instead of 4, which a look at the final tables could not reveal.
    modADO::Conexao->executeScript(QStringLiteral(
        "CREATE TABLE Gravacoes (Tabela TEXT);"
        "CREATE TEMP TRIGGER conta_layout AFTER INSERT ON Paineis_Objetos_Config BEGIN INSERT INTO Gravacoes VALUES ('layout'); END;"
        "CREATE TEMP TRIGGER conta_itens AFTER INSERT ON Itens_Selecionados BEGIN INSERT INTO Gravacoes VALUES ('itens'); END;"));
    const auto gravacoes = [](const char* tabela) {
        auto rs = modADO::ExecutaComando(QStringLiteral("SELECT COUNT(*) FROM Gravacoes WHERE Tabela = ?"),
                                         {Variant(QString::fromLatin1(tabela))});
        return rs->value(0).toInt();
    };
    janela->HScroll1()->setValue(150);
    abrirMenuPainel(QPoint(20, 40));
    ASSERT_NE(fonte(7), nullptr);
    EXPECT_EQ(fonte(7)->text(), QStringLiteral("Vendas"));
    frmFiltrosRapidos* filtros = frmFiltrosRapidos::Instancia();
    // The pane is cut off from any window and given a made-up entry. If the insert binds and
    // refills it, the window is set again and marca is gone, as checked near the end.
    filtros->FormularioPainel = nullptr;
    filtros->cboDimensao()->addItem(QStringLiteral("marca"));

    inserir(QStringLiteral("cubCubo"));
    const qint32 id = ultimoId();
    auto* visao = qobject_cast<pivotcontrol::Quadrixtended*>(objeto(id));
    ASSERT_NE(visao, nullptr);
    // No busy cursor may be left on the application's cursor stack once the insert is done.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(caixas().isEmpty());

    // The row: the view table of colours, the source, and its flags.
    const Linha esperada = linhaNova({
        {QStringLiteral("Nome"), QStringLiteral("cubCubo")},
        {QStringLiteral("Posicao_X"), QString::number(TwipsPerPixel::toTwipsX(20) + 150)},
        {QStringLiteral("Posicao_Y"), QString::number(TwipsPerPixel::toTwipsY(40))},
        {QStringLiteral("Largura"), QStringLiteral("5000")},
        {QStringLiteral("Altura"), QStringLiteral("5000")},
        {QStringLiteral("ID_Fonte_Dados"), QStringLiteral("7")},
        {QStringLiteral("Aplicar_Filtros"), QStringLiteral("Yes")},
        {QStringLiteral("BackColor"), QStringLiteral("16777215")},
        {QStringLiteral("CubeBackColor"), QStringLiteral("16777215")},
        {QStringLiteral("FieldsBackColor"), QStringLiteral("10910312")},
        {QStringLiteral("FieldsForeColor"), QStringLiteral("16777215")},
        {QStringLiteral("HeadingsBackColor"), QStringLiteral("12153171")},
        {QStringLiteral("HeadingsForeColor"), QStringLiteral("16777215")},
        {QStringLiteral("GridColor"), QStringLiteral("14737632")},
        {QStringLiteral("TotalsBackColor"), QStringLiteral("15724527")},
        {QStringLiteral("FilteredFieldBackColor"), QStringLiteral("10910312")},
        {QStringLiteral("FilteredFieldForeColor"), QStringLiteral("16777215")},
    });
    EXPECT_EQ(lerLinha(id), esperada);

    // The control: its place and size, the design-mode settings and the colours.
    EXPECT_EQ(visao->pos(), QPoint(20, 40));
    // The stored size is 5000 twips, so the pixel size is derived with the current conversion and
    // holds for any screen resolution.
    EXPECT_EQ(visao->size(), QSize(TwipsPerPixel::toPixelsX(5000), TwipsPerPixel::toPixelsY(5000)));
    EXPECT_TRUE(visao->isVisible());
    EXPECT_FALSE(visao->AllowFiltering());
    EXPECT_FALSE(visao->AllowSplitters());
    EXPECT_FALSE(visao->AllowUserPivotFields());
    EXPECT_EQ(visao->FieldsBackColor(), 10910312);
    EXPECT_EQ(visao->HeadingsBackColor(), 12153171);
    EXPECT_EQ(visao->GridColor(), 14737632);
    EXPECT_EQ(visao->TotalsBackColor(), 15724527);
    EXPECT_EQ(visao->Password(), modSistema::SenhaCubo);
    EXPECT_TRUE(visao->AutoDataRefresh());
    EXPECT_GT(camada(janela->HScroll1()), camada(visao));

    // Its layout and hidden items, each stored once.
    EXPECT_EQ(gravacoes("layout"), 4);
    // One row for each of the four fields above, and one here for Sul, the single item hidden in
    // the cube file.
    EXPECT_EQ(gravacoes("itens"), 1);
    auto ocultos = modADO::ExecutaComando(QStringLiteral("SELECT Caption, Texto_Item FROM Itens_Selecionados WHERE "
                                                         "ID_Painel_Objeto = ?"),
                                          {Variant(id)});
    ASSERT_FALSE(ocultos->isEOF());
    // The Caption column holds the field's VarName, not the caption the user sees.
    EXPECT_EQ(ocultos->value(0).toString(), QStringLiteral("ID7_Regiao"));
    EXPECT_EQ(ocultos->value(1).toString(), QStringLiteral("Sul"));
    auto layout = modADO::ExecutaComando(QStringLiteral("SELECT Posicao FROM Paineis_Objetos_Config WHERE ID_Painel_Objeto = ? "
                                                        "ORDER BY Posicao"),
                                         {Variant(id)});
    QStringList posicoes;
    for (; !layout->isEOF(); layout->MoveNext())
        posicoes << layout->value(0).toString();
    // Each entry is the field's position followed by a letter for its area: Regiao first on the
    // rows, Produto on the columns, Ano on the page, Valor as data.
    EXPECT_EQ(posicoes, (QStringList{QStringLiteral("1L"), QStringLiteral("2C"), QStringLiteral("3F"), QStringLiteral("4D")}));

    // Its slot.
    const clsObjetos& s = slot(id);
    EXPECT_EQ(s.ID, id);
    // The slot holds the canvas place, with the 150 of scroll included, while the control sits at
    // pixel 20.
    EXPECT_EQ(s.X_Inicial, TwipsPerPixel::toTwipsX(20) + 150);
    EXPECT_EQ(s.Y_Inicial, TwipsPerPixel::toTwipsY(40));
    EXPECT_TRUE(s.Aplicar_Filtros);
    EXPECT_FALSE(s.Ignorar_Filtros_Externos);
    EXPECT_FALSE(s.Ocultar_Totais);
    EXPECT_EQ(s.ID_Marcador, 1);
    EXPECT_EQ(s.ID_Meta, 1);
    EXPECT_TRUE(s.Marcador_Nome.isEmpty());
    EXPECT_TRUE(s.Visivel);

    // Collapsed, and the quick-filter pane serves the window again.
    const pivot::FieldCollection campos = visao->Fields();
    for (int i = 0; i < campos.Count(); ++i) {
        EXPECT_FALSE(campos.Item(i).Expanded()) << campos.Item(i).Name().toStdString();
    }
    EXPECT_EQ(filtros->FormularioPainel, janela);
    EXPECT_EQ(filtros->cboDimensao()->findText(QStringLiteral("marca")), -1);

    // From now on the view is the window's like any loaded one: a filter the user makes is stored.
    visao->GetFieldbyName(QStringLiteral("Regiao")).DataItems().Item(QStringLiteral("Norte")).setVisible(false);
    QApplication::processEvents();
    // Goes from 1 to 3, not 2: with Norte hidden as well, the field has two hidden items, and both
    // are written again.
    EXPECT_EQ(gravacoes("itens"), 3);
}

TEST_F(InsercaoObjetosTest, ARefusedRowLeavesNoControlNoSlotAndNothingStored)
{
    abrir();
    abrirMenuPainel(QPoint(30, 30));
    modADO::Conexao->executeScript(
        QStringLiteral("CREATE TEMP TRIGGER recusa BEFORE INSERT ON Paineis_Objetos BEGIN SELECT RAISE(ABORT, 'recusado'); END"));
    // Taken with the trigger already in place. The trigger is temporary and does not show in the
    // dump, so any difference later comes from an insert attempt.
    const QString antes = despejo();
    ASSERT_FALSE(antes.isEmpty());
    const int controles = janela->Controles().count();
    const int slotsAntes = janela->PosicaoInicialLimite();
    for (const QString& tipo : Tipos) {
        SCOPED_TRACE(tipo.toStdString());
        // Cleared for each kind, so the single box expected below belongs to this refusal alone.
        services.requests.clear();
        inserir(tipo);
        EXPECT_EQ(janela->Controles().count(), controles);
        EXPECT_EQ(janela->PosicaoInicialLimite(), slotsAntes);
        // The highest index in use under that name: 1 for the text and the shape, each loaded once
        // in SetUp(), and 0 for kinds with no object. A refused insert must not leave a higher one
        // behind.
        EXPECT_EQ(janela->Controles().upperBound(tipo), tipo == QStringLiteral("lblTexto") || tipo == QStringLiteral("shpForma")
                                                            ? 1
                                                            : 0);
        EXPECT_EQ(despejo(), antes);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        ASSERT_EQ(caixas().size(), 1);
        // Masked because the style also carries the button flags; just the critical icon matters
        // here.
        EXPECT_EQ(caixas()[0].style & platform::vbCritical, platform::vbCritical);
        // A refused insert is reported, but it must not end the program.
        EXPECT_FALSE(services.exitCode.has_value());
    }

    // Without the refusal the next insert goes through.
    modADO::Conexao->executeScript(QStringLiteral("DROP TRIGGER recusa"));
    inserir(QStringLiteral("lblTexto"));
    // Counted from before the refusals, so it also shows that the five failed attempts left
    // nothing behind that blocks or shifts a later insert.
    EXPECT_EQ(janela->Controles().count(), controles + 1);
    EXPECT_EQ(janela->Controles().entryOf(objeto(ultimoId()))->name, QStringLiteral("lblTexto"));
}

} // namespace
