/*
 * Shows a start page of six clickable tiles with a title, an update link, a language box and an
 * options popup. The constructor builds the widgets; final captions and positions wait for the
 * first layout, made once the page is visible and calculated in twips. Mouse events on tiles and
 * link arrive through the event filter, which highlights a tile or runs its action. Object names
 * made of a prefix and the tile's name tie widgets, layout map and click handling together. The
 * page closes only through Descarregar, which raises the flag closeEvent checks.
 */
#include "shell/frmInicio.h"

#include "core/modSistema.h"
#include "datasources/frmFonteDados.h"
#include "platform/ProgramFolder.h"
#include "platform/RuntimeError.h"
#include "platform/Services.h"
#include "platform/TwipsPerPixel.h"
#include "refresh/frmLogin.h"
#include "refresh/frmPacote.h"
#include "refresh/frmProcessamento.h"
#include "shell/frmMenu.h"
#include "shell/frmModoDesenvolvedor.h"
#include "shell/modSistema.h"
#include "ui/IMainWindow.h"
#include "ui/ImagemSvg.h"
#include "ui/ProgramResources.h"
#include "ui/WindowRegistry.h"
#include "ui/mdlPublic.h"
#include "views/frmFiltrosRapidos.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

using platform::TwipsPerPixel;

namespace {

// The design places that the layout keeps: the first row's top, the update link's top, the sizes
// of the pictures, the language box and the options button.
constexpr double TopoPrimeiraLinha = 1800;
constexpr double TopoAtualizacao = 1320;
constexpr int LadoFigura = 960;
// Twips, although QSize usually holds pixels: these three sizes go through pixelsX and pixelsY
// before any widget gets them.
const QSize TamanhoIdioma(2415, 375);
const QSize TamanhoOpcoes(2175, 375);
const QSize TamanhoFundo(3975, 2295);

const QColor Azul(0, 162, 232);
const QColor Laranja(232, 75, 0);

// Rounds to the nearest pixel: at 15 twips to the pixel, 400 twips are 26.67 and become 27.
int pixelsX(double twips)
{
    return qRound(twips / TwipsPerPixel::x());
}

int pixelsY(double twips)
{
    return qRound(twips / TwipsPerPixel::y());
}

// Rounds the edges and takes the size from their difference, so rectangles that touch in twips
// also touch in pixels. At 15 twips to the pixel, a span from 100 to 200 runs from pixel 7 to 13
// and is 6 wide; rounding the width by itself would give 7 and overlap the neighbour.
QRect emPixels(const QRectF& r)
{
    const int esquerda = pixelsX(r.left());
    const int topo = pixelsY(r.top());
    return QRect(esquerda, topo, pixelsX(r.right()) - esquerda, pixelsY(r.bottom()) - topo);
}

// The way back for measured widgets: 64 pixels at 15 twips each are 960 twips.
QSizeF emTwips(const QSize& s)
{
    return QSizeF(double(s.width()) * TwipsPerPixel::x(), double(s.height()) * TwipsPerPixel::y());
}

// The size is set as a floating-point number because the callers use fractions such as 20.25.
QFont fonte(double pontos, bool negrito = false, bool sublinhado = false)
{
    QFont f(QStringLiteral("Segoe UI"));
    f.setPointSizeF(pontos);
    f.setBold(negrito);
    f.setUnderline(sublinhado);
    return f;
}

void pintarTexto(QLabel* rotulo, const QColor& cor)
{
    QPalette p = rotulo->palette();
    p.setColor(QPalette::WindowText, cor);
    rotulo->setPalette(p);
}

} // namespace

frmInicio::frmInicio()
{
    shell::CarregarRecursos();
    setObjectName(QStringLiteral("frmInicio"));
    // Only an accepted close deletes the page; one that closeEvent ignores leaves it alive.
    setAttribute(Qt::WA_DeleteOnClose);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    setAutoFillBackground(true);
    // Without tracking, moves arrive only while a button is held, and leaving a tile for the bare
    // page would not clear its highlight.
    setMouseTracking(true);
    // DescarregarPaginas finds the open pages by this kind, so the two strings must agree.
    shell::WindowRegistry::instance().add(this, QStringLiteral("frmInicio"));

    // The first argument is a key, not a caption: CalcularDisposicao and ClicarOpcao compare
    // against the same words. The second names the picture file, which may differ, as "baixar"
    // does for "Atualizar".
    criarOpcao(QStringLiteral("Novo"), QStringLiteral("novo"), Texto::CriarArquivoPaineisBordo, Azul);
    criarOpcao(QStringLiteral("Abrir"), QStringLiteral("abrir"), Texto::AbrirArquivoPaineisBordo, Laranja);
    criarOpcao(QStringLiteral("Atualizar"), QStringLiteral("baixar"), Texto::ConectarBaixarAtualizacoes, Azul);
    criarOpcao(QStringLiteral("Contato"), QStringLiteral("contato"), Texto::EntrarEmContato, Laranja);
    criarOpcao(QStringLiteral("Site"), QStringLiteral("site"), Texto::VisitarSitio, Azul);
    criarOpcao(QStringLiteral("Ajuda"), QStringLiteral("ajuda"), Texto::ObterAjuda, Laranja);

    m_lblTitulo = new QLabel(this);
    m_lblTitulo->setObjectName(QStringLiteral("lblTitulo"));
    m_lblTitulo->setTextFormat(Qt::PlainText);
    m_lblTitulo->setFont(fonte(20.25, true));
    pintarTexto(m_lblTitulo, QColor(0x80, 0x80, 0x80));

    m_lblAtualizacao = new QLabel(this);
    m_lblAtualizacao->setObjectName(QStringLiteral("lblAtualizacao"));
    m_lblAtualizacao->setTextFormat(Qt::PlainText);
    m_lblAtualizacao->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_lblAtualizacao->setFont(fonte(9.75, false, true));
    pintarTexto(m_lblAtualizacao, QColor(0, 0, 255));
    m_lblAtualizacao->setCursor(Qt::PointingHandCursor);
    // Only the height is settled here; the horizontal place depends on the page width and comes
    // with the layout.
    m_lblAtualizacao->move(0, pixelsY(TopoAtualizacao));
    m_lblAtualizacao->installEventFilter(this);

    m_lblIdioma = new QLabel(this);
    m_lblIdioma->setObjectName(QStringLiteral("lblIdioma"));
    m_lblIdioma->setTextFormat(Qt::PlainText);
    m_lblIdioma->setFont(fonte(9.75));
    m_lblIdioma->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    pintarTexto(m_lblIdioma, Qt::black);

    m_cboIdioma = new QComboBox(this);
    m_cboIdioma->setObjectName(QStringLiteral("cboIdioma"));
    m_cboIdioma->resize(pixelsX(TamanhoIdioma.width()), pixelsY(TamanhoIdioma.height()));
    // The activated signal is sent for a user's choice only, so refilling the box from code does
    // not start the handler again.
    connect(m_cboIdioma, &QComboBox::activated, this,
            [this] { Protegido(QStringLiteral("cboIdioma_Click"), [this] { cboIdioma_Click(); }); },
            Qt::DirectConnection);

    m_cmdOpcoes = new QPushButton(this);
    m_cmdOpcoes->setObjectName(QStringLiteral("cmdOpcoes"));
    m_cmdOpcoes->resize(pixelsX(TamanhoOpcoes.width()), pixelsY(TamanhoOpcoes.height()));
    connect(m_cmdOpcoes, &QPushButton::clicked, this,
            [this] { Protegido(QStringLiteral("cmdOpcoes_Click"), [this] { cmdOpcoes_Click(); }); },
            Qt::DirectConnection);

    // Load: the caption, the language box and the popup; captions and layout come with the first resize.
    setWindowTitle(modSistema::ObterTexto(Texto::Inicio));
    PreencherIdiomas();
    // Has to exist before the first layout, because AplicarLegendas goes through the menu's
    // actions.
    CriarMenuOpcoes();
}

frmInicio::~frmInicio() = default;

// Makes one tile from three sibling labels: background, caption and picture. Size and place of the
// background are provisional until PosicionarObjetos sets them.
void frmInicio::criarOpcao(const QString& nome, const QString& figura, Texto texto, const QColor& cor)
{
    Opcao o{nome, texto, cor, nullptr, nullptr, nullptr};
    // Created first so that the caption and picture, siblings made later, are stacked above it.
    o.shp = new QLabel(this);
    o.shp->setObjectName(QStringLiteral("shp") + nome);
    o.shp->setAutoFillBackground(true);
    o.shp->resize(pixelsX(TamanhoFundo.width()), pixelsY(TamanhoFundo.height()));
    o.shp->move(0, pixelsY(TopoPrimeiraLinha));

    o.lbl = new QLabel(this);
    o.lbl->setObjectName(QStringLiteral("lbl") + nome);
    o.lbl->setTextFormat(Qt::PlainText);
    o.lbl->setWordWrap(true);
    o.lbl->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    o.lbl->setFont(fonte(14.25));
    pintarTexto(o.lbl, Qt::white);

    o.pic = new QLabel(this);
    o.pic->setObjectName(QStringLiteral("pic") + nome);
    // The drawing is rendered at its final pixel size, and later layouts only move it, so it is
    // never scaled.
    const QSize lado(pixelsX(LadoFigura), pixelsY(LadoFigura));
    o.pic->setPixmap(ImagemSvg::Desenhar(QStringLiteral(":/inicio/%1.svg").arg(figura), lado));
    o.pic->resize(lado);

    // Caption and picture cover parts of the background without being its children, so each of the
    // three needs the cursor, tracking and filter for the whole tile to respond.
    for (QLabel* c : {o.shp, o.lbl, o.pic}) {
        c->setCursor(Qt::PointingHandCursor);
        c->setMouseTracking(true);
        c->installEventFilter(this);
    }
    // The list stores a copy, so this comes after the three pointers are filled in.
    m_opcoes.append(o);
}

// Runs again after a language change, since the language names are themselves translated. Each
// entry carries the language number as data, which is one more than its index.
void frmInicio::PreencherIdiomas()
{
    m_cboIdioma->clear();
    m_cboIdioma->addItem(modSistema::ObterTexto(Texto::PortuguesBrasil), 1);
    m_cboIdioma->addItem(modSistema::ObterTexto(Texto::Ingles), 2);
    // Language 1 selects index 0 and language 2 index 1; any other value leaves the box with no
    // selection.
    m_cboIdioma->setCurrentIndex(modSistema::Idioma == 1 ? 0 : modSistema::Idioma == 2 ? 1 : -1);
}

void frmInicio::CriarMenuOpcoes()
{
    // Dropping the old menu first lets this method be called again without piling up popups.
    delete m_menu;
    m_menu = new QMenu(QStringLiteral("Context Menu"), this);
    m_menu->setObjectName(QStringLiteral("Menu"));
    // Each id travels as the action's data and comes back in Menu_Execute, so the numbers must
    // match its cases. The flag puts a separator before the entry. The order must match the list
    // of texts in AplicarLegendas.
    const struct {
        int id;
        Texto texto;
        bool grupo;
    } entradas[] = {{11, Texto::ModoDesenvolvedor, false},
                    {12, Texto::PacotesProcessamento, true},
                    {13, Texto::ProcessamentoLote, false}};
    for (const auto& e : entradas) {
        if (e.grupo)
            m_menu->addSeparator();
        QAction* acao = m_menu->addAction(modSistema::ObterTexto(e.texto));
        acao->setData(e.id);
    }
    connect(m_menu, &QMenu::triggered, this,
            [this](QAction* acao) {
                const int id = acao->data().toInt();
                Protegido(QStringLiteral("Menu_Execute"), [this, id] { Menu_Execute(id); });
            },
            Qt::DirectConnection);
}

// Refreshes every text the page is responsible for, including the tool tips of the main window's
// header pictures. The main window may be absent, and then only the page's own texts change.
void frmInicio::AplicarIdioma()
{
    if (shell::IMainWindow* principal = shell::IMainWindow::Instancia()) {
        principal->picNovo()->setToolTip(modSistema::ObterTexto(Texto::Novo));
        principal->picAbrir()->setToolTip(modSistema::ObterTexto(Texto::Abrir));
        principal->picSalvar()->setToolTip(modSistema::ObterTexto(Texto::Salvar));
        principal->picConfiguracoes()->setToolTip(modSistema::ObterTexto(Texto::Configuracoes));
        principal->picSobre()->setToolTip(modSistema::ObterTexto(Texto::Sobre));
    }
    setWindowTitle(modSistema::ObterTexto(Texto::Inicio));
    AplicarLegendas();
}

// Sets the texts and fits the labels to them, but leaves positions alone, apart from the link's.
// It serves both the first layout and a later language change.
void frmInicio::AplicarLegendas()
{
    for (const Opcao& o : m_opcoes)
        o.lbl->setText(modSistema::ObterTexto(o.texto));
    m_lblIdioma->setText(modSistema::ObterTexto(Texto::RotuloIdioma));
    // The width follows the text, while the height never shrinks, which preserves the height
    // shared with the language box.
    m_lblIdioma->resize(m_lblIdioma->sizeHint().width(), qMax(m_lblIdioma->height(), m_lblIdioma->sizeHint().height()));
    m_lblTitulo->setText(modSistema::ObterTexto(Texto::PerguntaOQueFazer));
    m_lblTitulo->adjustSize();
    // The link is right-aligned: its right edge stays where it is when its text changes.
    const int direita = m_lblAtualizacao->geometry().right();
    m_lblAtualizacao->setText(modSistema::ObterTexto(Texto::VerificarAtualizacoes));
    m_lblAtualizacao->adjustSize();
    // QRect's right edge is x + width - 1, hence the added 1. A link at x 500 and 100 wide has its
    // right edge at 599; with a new width of 120 it moves to 599 + 1 - 120 = 480 and ends at 599
    // again. Before any layout there is no edge worth keeping.
    if (m_objetosPosicionados)
        m_lblAtualizacao->move(direita + 1 - m_lblAtualizacao->width(), m_lblAtualizacao->y());
    m_cmdOpcoes->setText(modSistema::ObterTexto(Texto::OpcoesAvancadas));

    // The popup's entries by position.
    const Texto textos[] = {Texto::ModoDesenvolvedor, Texto::PacotesProcessamento, Texto::ProcessamentoLote};
    // Counts real entries only: separators are skipped without using up a text, and the limit
    // keeps the index inside the array.
    int i = 0;
    for (QAction* acao : m_menu->actions()) {
        if (!acao->isSeparator() && i < 3)
            acao->setText(modSistema::ObterTexto(textos[i++]));
    }
}

// Works out every place from the page size and the measured sizes, all in twips, without touching
// a widget. Tiles form two rows of three: Novo, Abrir and Atualizar above Contato, Site and Ajuda.
// With W 12000 and H 7000 a tile is 3000 by 2000; the columns start at 1450, 4550 and 7650 and the
// rows at 1800 and 3900, with gaps of 100 both ways.
QMap<QString, QRectF> frmInicio::CalcularDisposicao(double W, double H, const QMap<QString, QSizeF>& tamanhos)
{
    QMap<QString, QRectF> d;
    const double largura = W / 4;
    const double altura = H / 3.5;

    // A tile's caption sits inside its background; its picture in the bottom-right corner.
    auto opcao = [&](const QString& nome, double esquerda, double topo) {
        const QRectF fundo(esquerda, topo, largura, altura);
        d[QStringLiteral("shp") + nome] = fundo;
        // In a tile of 3000 by 2000 the caption gets 1500 by 1200, which leaves 1100 free on its
        // right.
        d[QStringLiteral("lbl") + nome] = QRectF(fundo.left() + 400, fundo.top() + 400, fundo.width() - 1500,
                                                 fundo.height() - 800);
        const QSizeF figura = tamanhos.value(QStringLiteral("pic") + nome);
        // Set 50 in from the corner: for a tile at 1450, 1800 measuring 3000 by 2000, a picture of
        // 960 starts at 3440, 2790.
        d[QStringLiteral("pic") + nome] = QRectF(QPointF(fundo.left() + fundo.width() - figura.width() - 50,
                                                         fundo.top() + fundo.height() - figura.height() - 50),
                                                 figura);
    };
    // The order of these calls matters: later tiles and the controls below take their edges from
    // rectangles already in the map. Contato needs Novo, Site needs Abrir and Contato, and Ajuda
    // needs Atualizar and Contato.
    opcao(QStringLiteral("Novo"), (W - largura) / 2 - largura - 50, TopoPrimeiraLinha);
    const QRectF novo = d[QStringLiteral("shpNovo")];
    opcao(QStringLiteral("Abrir"), (W - largura) / 2 + 50, novo.top());
    const QRectF abrir = d[QStringLiteral("shpAbrir")];
    opcao(QStringLiteral("Contato"), novo.left(), novo.top() + novo.height() + 100);
    const QRectF contato = d[QStringLiteral("shpContato")];
    opcao(QStringLiteral("Site"), abrir.left(), contato.top());
    opcao(QStringLiteral("Atualizar"), (W - largura) / 2 + largura + 150, TopoPrimeiraLinha);
    const QRectF atualizar = d[QStringLiteral("shpAtualizar")];
    opcao(QStringLiteral("Ajuda"), atualizar.left(), contato.top());
    const QRectF ajuda = d[QStringLiteral("shpAjuda")];

    const QSizeF titulo = tamanhos.value(QStringLiteral("lblTitulo"));
    // Lined up with the first column, 1000 above the first row, so its top is at 800.
    d[QStringLiteral("lblTitulo")] = QRectF(QPointF(novo.left(), novo.top() - 1000), titulo);
    const QSizeF link = tamanhos.value(QStringLiteral("lblAtualizacao"));
    // Ends at the right edge of the third column, however long the text is.
    d[QStringLiteral("lblAtualizacao")] =
        QRectF(QPointF(atualizar.left() + atualizar.width() - link.width(), TopoAtualizacao), link);
    const QSizeF combo = tamanhos.value(QStringLiteral("cboIdioma"));
    // Also ends at the third column, 300 below the second row. With the second row at 3900 and
    // 2000 high, its top is 6200.
    const QRectF idioma(QPointF(ajuda.left() + ajuda.width() - combo.width(), ajuda.top() + ajuda.height() + 300),
                        combo);
    d[QStringLiteral("cboIdioma")] = idioma;
    const QSizeF rotulo = tamanhos.value(QStringLiteral("lblIdioma"));
    // The gap of 150 is used again in cboIdioma_Click when the caption's width changes, so the two
    // must stay equal.
    d[QStringLiteral("lblIdioma")] = QRectF(QPointF(idioma.left() - rotulo.width() - 150, idioma.top()), rotulo);
    d[QStringLiteral("cmdOpcoes")] =
        QRectF(QPointF(contato.left(), idioma.top()), tamanhos.value(QStringLiteral("cmdOpcoes")));
    return d;
}

// Runs in a fixed order: texts, shared height, measuring, calculating, placing. Each step uses
// sizes left by the one before, so measuring earlier would place controls by outdated widths.
void frmInicio::PosicionarObjetos()
{
    AplicarLegendas();
    // The language box, its caption and the options button share one height (the skin may ask more
    // than the design's), the caption centred on the box.
    const int altura = qMax(m_cmdOpcoes->height(), m_cboIdioma->height());
    m_cmdOpcoes->resize(m_cmdOpcoes->width(), altura);
    m_cboIdioma->resize(m_cboIdioma->width(), altura);
    m_lblIdioma->resize(m_lblIdioma->width(), altura);

    // Only controls that keep their own size are measured; backgrounds and captions get theirs
    // from the page size.
    QMap<QString, QSizeF> tamanhos;
    for (const Opcao& o : m_opcoes)
        tamanhos[o.pic->objectName()] = emTwips(o.pic->size());
    for (QWidget* w : {static_cast<QWidget*>(m_lblTitulo), static_cast<QWidget*>(m_lblAtualizacao),
                       static_cast<QWidget*>(m_cboIdioma), static_cast<QWidget*>(m_lblIdioma),
                       static_cast<QWidget*>(m_cmdOpcoes)})
        tamanhos[w->objectName()] = emTwips(w->size());
    // Kept in a member because PosicaoMenuOpcoes later reads the button's place from it.
    m_disposicao = CalcularDisposicao(double(width()) * TwipsPerPixel::x(), double(height()) * TwipsPerPixel::y(),
                                      tamanhos);

    for (const Opcao& o : m_opcoes) {
        o.shp->setGeometry(emPixels(m_disposicao.value(o.shp->objectName())));
        o.lbl->setGeometry(emPixels(m_disposicao.value(o.lbl->objectName())));
        // Pictures keep their size; only their corner moves.
        o.pic->move(emPixels(m_disposicao.value(o.pic->objectName())).topLeft());
        // The tile colour is first applied here, so a tile that has not been laid out still shows
        // the palette it inherited.
        QPalette p = o.shp->palette();
        p.setColor(QPalette::Window, o.cor);
        o.shp->setPalette(p);
    }
    // These controls are only moved; their sizes were settled before measuring.
    for (QWidget* w : {static_cast<QWidget*>(m_lblTitulo), static_cast<QWidget*>(m_lblAtualizacao),
                       static_cast<QWidget*>(m_cboIdioma), static_cast<QWidget*>(m_lblIdioma),
                       static_cast<QWidget*>(m_cmdOpcoes)})
        w->move(emPixels(m_disposicao.value(w->objectName())).topLeft());
}

// Searches the tiles' labels only, so the name of another control, such as "cmdOpcoes", gives
// null.
QLabel* frmInicio::Controle(const QString& nome) const
{
    for (const Opcao& o : m_opcoes) {
        for (QLabel* c : {o.shp, o.lbl, o.pic}) {
            if (c->objectName() == nome)
                return c;
        }
    }
    return nullptr;
}

// The result points into m_opcoes and would dangle if the list grew; tiles are added only by
// criarOpcao, during construction.
const frmInicio::Opcao* frmInicio::opcaoDe(const QObject* controle) const
{
    for (const Opcao& o : m_opcoes) {
        if (controle == o.shp || controle == o.lbl || controle == o.pic)
            return &o;
    }
    return nullptr;
}

// Puts the caption of that name in italics and all others upright. A name that matches no caption,
// such as the empty one, clears the highlight.
void frmInicio::DestacarOpcao(const QString& nome)
{
    auto italico = [](QLabel* l, bool sim) {
        QFont f = l->font();
        f.setItalic(sim);
        l->setFont(f);
    };
    const Opcao* alvo = nullptr;
    for (const Opcao& o : m_opcoes) {
        if (o.lbl->objectName() == nome)
            alvo = &o;
    }
    if (alvo) {
        // Mouse moves arrive in quick succession; returning here avoids setting fonts again while
        // the pointer stays on one tile.
        if (alvo->lbl->font().italic())
            return;
        for (const Opcao& o : m_opcoes)
            italico(o.lbl, &o == alvo);
        return;
    }
    // Touches only a caption that is in italics, for the same reason.
    for (const Opcao& o : m_opcoes) {
        if (o.lbl->font().italic())
            italico(o.lbl, false);
    }
}

// Accepts the name of any of a tile's three labels and acts on the tile's key. Novo and Abrir need
// the main window and replace the page; the other four leave it open.
void frmInicio::ClicarOpcao(const QString& nome)
{
    const Opcao* o = nullptr;
    for (const Opcao& c : m_opcoes) {
        if (nome == c.shp->objectName() || nome == c.lbl->objectName() || nome == c.pic->objectName())
            o = &c;
    }
    if (!o)
        return;
    const QString opcao = o->nome;
    shell::IMainWindow* principal = shell::IMainWindow::Instancia();
    if (opcao == QLatin1String("Novo")) {
        if (!principal)
            return;
        // A package that could not be created (its reason already shown) leaves the page as it was.
        if (!principal->CriarArquivo())
            return;
        // Deletion is deferred until control returns to the event loop, so the lines after this
        // still run in a live object.
        Descarregar();
        principal->PrepararAreaTrabalho();
        modSistema::EdicaoNovoArquivo = true;
        frmFonteDados::Mostrar();
    } else if (opcao == QLatin1String("Abrir")) {
        // A missing main window or a file that was not opened leaves the page in place.
        if (!principal || !principal->AbrirArquivo(QString()))
            return;
        Descarregar();
        principal->PrepararAreaTrabalho();
        modSistema::EdicaoNovoArquivo = false;
    } else if (opcao == QLatin1String("Atualizar")) {
        frmLogin::Mostrar();
    } else if (opcao == QLatin1String("Contato")) {
        EnviarEmail();
    } else if (opcao == QLatin1String("Site")) {
        AbrirSite();
    } else if (opcao == QLatin1String("Ajuda")) {
        AbrirAjuda();
    }
}

void frmInicio::AbrirSite()
{
    platform::Services::instance().openUrl(QUrl(EnderecoSite));
}

void frmInicio::EnviarEmail()
{
    platform::Services::instance().openUrl(QUrl(QStringLiteral("mailto:") + EmailContato + QStringLiteral("?subject=")
                                                + modSistema::Secao + QStringLiteral("&body=")));
}

// Opens the help file for the current language. Language 2 falls back to the Portuguese file only
// if the user agrees; a language other than 1 or 2 opens nothing.
void frmInicio::AbrirAjuda()
{
    auto& services = platform::Services::instance();
    const QString portugues = platform::ProgramFolder::filePath(AjudaPortugues);
    // Does nothing when the file is absent, so both callers can use it without checking.
    auto abrirPortugues = [&] {
        if (QFileInfo(portugues).isFile())
            services.openFile(portugues);
    };
    if (modSistema::Idioma == 1) {
        abrirPortugues();
    } else if (modSistema::Idioma == 2) {
        const QString ingles = platform::ProgramFolder::filePath(AjudaIngles);
        if (QFileInfo(ingles).isFile()) {
            services.openFile(ingles);
            return;
        }
        // The second button, No, is the default, so pressing Enter straight away declines.
        const int resposta = services.messageBox(
            modSistema::ObterTexto(Texto::AjudaIndisponivelIdioma) + QStringLiteral("\n\n") + modSistema::ObterTexto(Texto::PerguntaAbrirEmPortugues),
            platform::vbYesNo | platform::vbQuestion | platform::vbDefaultButton2, modSistema::ObterTexto(Texto::ObterAjuda));
        if (resposta == platform::vbYes)
            abrirPortugues();
    }
}

void frmInicio::cboIdioma_Click()
{
    // An index of -1 means nothing is selected and there is no data to read.
    if (m_cboIdioma->currentIndex() < 0)
        return;
    const int escolhido = m_cboIdioma->currentData().toInt();
    // Choosing the current language again writes no setting and refreshes no window.
    if (escolhido == modSistema::Idioma)
        return;
    // Switched before the captions are refreshed, so that every text fetched below is asked for
    // under the new language.
    modSistema::Idioma = escolhido;
    modSistema::AplicarIdiomaProcesso();
    modSistema::GravarIni(QStringLiteral("Language"), QString::number(escolhido));
    AplicarIdioma();
    // The windows loaded for the whole run take the new language too.
    if (frmFiltrosRapidos* filtros = frmFiltrosRapidos::InstanciaCarregada())
        filtros->AplicarIdioma();
    if (frmMenu* menu = frmMenu::InstanciaCarregada())
        menu->AplicarIdioma();
    // The caption has a new width after AplicarIdioma, so it is placed again with the layout's gap
    // of 150 twips before the box.
    m_lblIdioma->move(m_cboIdioma->x() - m_lblIdioma->width() - pixelsX(150), m_lblIdioma->y());
    // Clears and fills the box inside its own handler; that starts no second round, because
    // changes from code do not send activated.
    PreencherIdiomas();
    // Takes the keyboard focus away from the language box. A label accepts no focus by default, so
    // its policy is changed first.
    if (QLabel* pic = Controle(QStringLiteral("picNovo"))) {
        pic->setFocusPolicy(Qt::ClickFocus);
        pic->setFocus(Qt::OtherFocusReason);
    }
}

// Gives a point in twips, from the stored layout or, before there is one, from the button's
// present geometry. The header's height is added because the page lies below it. With the button
// at 6200 and 375 high under a header of 900, the result is 6200 + 900 + 750 + 10 = 7860.
QPointF frmInicio::PosicaoMenuOpcoes() const
{
    const QRectF botao = m_disposicao.contains(QStringLiteral("cmdOpcoes"))
                             ? m_disposicao.value(QStringLiteral("cmdOpcoes"))
                             : QRectF(QPointF(double(m_cmdOpcoes->x()) * TwipsPerPixel::x(),
                                              double(m_cmdOpcoes->y()) * TwipsPerPixel::y()),
                                      emTwips(m_cmdOpcoes->size()));
    double cabecalho = 0;
    if (shell::IMainWindow* principal = shell::IMainWindow::Instancia())
        cabecalho = double(principal->picCabecalho()->height()) * TwipsPerPixel::y();
    return QPointF(botao.left(), botao.top() + cabecalho + 2 * botao.height() + 10);
}

void frmInicio::cmdOpcoes_Click()
{
    const QPointF twips = PosicaoMenuOpcoes();
    const QPoint ponto(pixelsX(twips.x()), pixelsY(twips.y()));
    shell::IMainWindow* principal = shell::IMainWindow::Instancia();
    // The point is taken relative to the main window when the page is inside it, otherwise
    // relative to the page.
    m_menu->popup(principal && principal->isAncestorOf(this) ? principal->mapToGlobal(ponto) : mapToGlobal(ponto));
}

// The ids are those stored by CriarMenuOpcoes; an unknown one does nothing.
void frmInicio::Menu_Execute(int id)
{
    switch (id) {
    case 11: frmModoDesenvolvedor::Mostrar(); break;
    case 12: frmPacote::Mostrar(); break;
    case 13: frmProcessamento::Mostrar(); break;
    default: break;
    }
}

void frmInicio::Descarregar()
{
    // Must be raised before close is called, or closeEvent would refuse the request.
    m_descarregando = true;
    // The frame in the client area goes with the page; both are deleted once the event is over.
    QWidget* alvo = this;
    // Inside the client area the page's parent is its subwindow. Closing that closes the page in
    // turn, so closeEvent decides in both cases.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        alvo = sub;
    alvo->close();
}

void frmInicio::Protegido(const QString& rotina, const std::function<void()>& acao)
{
    mdlPublic::Protegido(this, rotina, acao);
}

// Starts the update at once, whereas a mouse click on the link defers the same call to the event
// loop.
void frmInicio::lblAtualizacao_Click()
{
    AtualizacaoPrograma::Executar(&frmInicio::DescarregarPaginas);
}

void frmInicio::ExibirProgresso(const QString& percentual)
{
    AtualizacaoPrograma::ExibirProgresso(percentual);
}

bool frmInicio::BaixarArquivo(const QString& endereco, const QString& arquivo, bool* cancelado)
{
    return AtualizacaoPrograma::BaixarArquivo(endereco, arquivo, cancelado);
}

// Passed to AtualizacaoPrograma::Executar as a callback, so it works on all registered pages and
// not on one instance.
void frmInicio::DescarregarPaginas()
{
    for (QWidget* w : shell::WindowRegistry::instance().windowsOfKind(QStringLiteral("frmInicio"))) {
        if (auto* inicio = qobject_cast<frmInicio*>(w))
            inicio->Descarregar();
    }
}

// Handles the link first, then the tiles, and hands anything else to the base class. True means
// the event ends here; false lets the label go on with it.
bool frmInicio::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_lblAtualizacao) {
        if (event->type() == QEvent::MouseButtonPress)
            return static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
        if (event->type() == QEvent::MouseButtonRelease) {
            auto* e = static_cast<QMouseEvent*>(event);
            // A release outside the link does not count, so a press can be called off by dragging
            // away.
            if (e->button() != Qt::LeftButton || !m_lblAtualizacao->rect().contains(e->position().toPoint()))
                return false;
            // Run from the event loop: the update may close this page and the main window.
            QTimer::singleShot(0, this, [] { AtualizacaoPrograma::Executar(&frmInicio::DescarregarPaginas); });
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }
    const Opcao* o = opcaoDe(watched);
    if (!o)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseMove:
        // The caption's name is used whichever label is under the pointer, so crossing from
        // background to picture keeps the highlight steady.
        DestacarOpcao(o->lbl->objectName());
        // If this move went on to the page, mouseMoveEvent would clear the highlight just set.
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        return static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
    case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        auto* controle = static_cast<QWidget*>(watched);
        // As with the link, only a left-button release still inside the pressed label counts as a
        // click.
        if (e->button() != Qt::LeftButton || !controle->rect().contains(e->position().toPoint()))
            return false;
        const QString nome = watched->objectName();
        Protegido(QStringLiteral("ClicarOpcao"), [this, nome] { ClicarOpcao(nome); });
        return true;
    }
    default: return QWidget::eventFilter(watched, event);
    }
}

void frmInicio::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A page being set up is resized before it is shown and maximised; only a size the user sees counts.
    if (!isVisible())
        return;
    PosicionarNaPrimeiraVez();
}

void frmInicio::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Shown already maximised, the page may get no resize of its own once visible: lay it out at the
    // size it is shown at, once the client area has placed it.
    QTimer::singleShot(0, this, [this] { PosicionarNaPrimeiraVez(); });
}

// Both the resize and the deferred call after showing end here, and whichever comes first does the
// layout. Further calls do nothing until closeEvent lowers the flag.
void frmInicio::PosicionarNaPrimeiraVez()
{
    if (m_objetosPosicionados)
        return;
    // Raised before the layout runs, so a resize arriving in the middle of it cannot start a
    // second one.
    m_objetosPosicionados = true;
    Protegido(QStringLiteral("Form_Resize"), [this] { PosicionarObjetos(); });
}

void frmInicio::closeEvent(QCloseEvent* event)
{
    // Every request lays the page out again at the next resize; only an unload from code goes ahead.
    m_objetosPosicionados = false;
    if (m_descarregando)
        event->accept();
    else
        event->ignore();
}

// Moves over a tile are consumed by the event filter, so this sees the pointer off the tiles and
// clears the highlight.
void frmInicio::mouseMoveEvent(QMouseEvent* event)
{
    QWidget::mouseMoveEvent(event);
    DestacarOpcao(QString());
}

// Covers a pointer that leaves the page straight from a tile, with no move over the bare page in
// between.
void frmInicio::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    DestacarOpcao(QString());
}
