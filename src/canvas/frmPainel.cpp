#include "canvas/frmPainel.h"

#include "canvas/PictureControl.h"
#include "charts/chartcontrol/ChartControl.h"
#include "platform/Color.h"
#include "platform/RuntimeError.h"
#include "platform/TwipsPerPixel.h"
#include "platform/Variant.h"
#include "platform/VbCompat.h"
#include "repository/clsFonte_Dados.h"
#include "repository/clsPaineis.h"
#include "shell/WindowRegistry.h"
#include "shell/frmPrincipal.h"
#include "shell/frmProcessando.h"
#include "shell/mdlPublic.h"
#include "shell/modGeral.h"
#include "shell/modSistema.h"
#include "views/frmFiltrosRapidos.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

#include <cmath>

using platform::TwipsPerPixel;
using platform::Variant;

namespace {

// An open that stops without anything left to report.
struct Desistencia {};

const QString kTexto = QStringLiteral("lblTexto");
const QString kTextoLigacao = QStringLiteral("lblTextoLigacao");
const QString kImagem = QStringLiteral("picImagem");
const QString kForma = QStringLiteral("shpForma");
const QString kGrafico = QStringLiteral("crtGrafico");
const QString kAlca = QStringLiteral("picHandle");

// Thickness of the scroll bars.
constexpr int EspessuraBarra = 255;

void posicionar(QWidget* w, int left, int top, int largura, int altura)
{
    w->setGeometry(TwipsPerPixel::toPixelsX(left), TwipsPerPixel::toPixelsY(top), TwipsPerPixel::toPixelsX(largura),
                   TwipsPerPixel::toPixelsY(altura));
}

void definirCor(QWidget* w, QPalette::ColorRole papel, qint32 corVb)
{
    QPalette p = w->palette();
    p.setColor(papel, platform::Color::fromVb(corVb));
    w->setPalette(p);
}

// A VB label's alignment: 0 left, 1 right, 2 centre, on the first line.
Qt::Alignment alinhamentoRotulo(qint32 codigo)
{
    switch (codigo) {
    case 1:
        return Qt::AlignRight | Qt::AlignTop;
    case 2:
        return Qt::AlignHCenter | Qt::AlignTop;
    default:
        return Qt::AlignLeft | Qt::AlignTop;
    }
}

// A label that sizes itself to its caption takes that size whenever caption or font change.
void ajustarAutoSize(QLabel* rotulo)
{
    if (rotulo->property("AutoSize").toBool())
        rotulo->resize(rotulo->sizeHint());
}

// The items of the two popup menus, in menu order. A name of an array element ends in "(0)".
enum class TipoItem { Item, Marcavel, Submenu, FimSubmenu, Separador, Modelo };
struct ItemMenu {
    const char* nome; // nullptr for a separator without a name
    int texto;        // text number; 0 keeps the caption below
    TipoItem tipo;
    const char* legenda = nullptr; // a fixed caption, or what follows the text
};

} // namespace

frmPainel::frmPainel()
{
    setObjectName(QStringLiteral("frmPainel"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::ClickFocus);
    setFont(QFont(QStringLiteral("Segoe UI"), 9.75));
    setBackColor(0xFFFFFF);
    shell::WindowRegistry::instance().add(this, QStringLiteral("frmPainel"));

    CriarModelos();
    CriarMenus();

    // The window's own initialisation: design mode, handles, the empty slot 0, the texts, the wheel hook.
    m_modoEdicaoAtivo = true;
    CriarAlcas();
    m_posicaoInicial.clear();
    m_posicaoInicial.push_back(std::make_unique<clsObjetos>());
    AplicarIdioma();
    modGeral::InstalarProcessarMensagens(this);
    ModoEdicao(true);
}

frmPainel::~frmPainel() = default;

void frmPainel::Registrar(const QString& nome, int indice, QObject* controle, bool menu)
{
    m_controles.add(nome, indice, controle, menu);
}

void frmPainel::CriarModelos()
{
    // Element 0 of each object array: hidden, never an object, settings every element starts with.
    // Views come first; their array stays without a template until the pivot control joins the build.
    auto* texto = new QLabel(this);
    posicionar(texto, 240, 3840, 885, 480);
    definirCor(texto, QPalette::WindowText, 0x808080);
    texto->setWordWrap(true);
    texto->setFont(QFont(QStringLiteral("Segoe UI"), 18));

    auto* ligacao = new QLabel(this);
    posicionar(ligacao, 2280, 4440, 1665, 315);
    definirCor(ligacao, QPalette::WindowText, 0xD09208);
    ligacao->setProperty("AutoSize", true);
    ligacao->setCursor(Qt::PointingHandCursor);
    QFont fonteLigacao(QStringLiteral("Segoe UI"), 12);
    fonteLigacao.setUnderline(true);
    ligacao->setFont(fonteLigacao);

    auto* imagem = new PictureControl(this);
    posicionar(imagem, 240, 4440, 1845, 1005);
    imagem->setBorderColor(12632256);

    auto* forma = new QLabel(this);
    posicionar(forma, 840, 6000, 975, 975);
    forma->setAutoFillBackground(true);
    definirCor(forma, QPalette::Window, 0xC0C0C0);
    definirCor(forma, QPalette::WindowText, qint32(0x80000008));
    forma->setFrameShadow(QFrame::Plain);

    auto* grafico = new charts::ChartControl(this);
    posicionar(grafico, 240, 2040, 2175, 1575);

    for (QLabel* rotulo : {texto, ligacao, forma}) {
        rotulo->setTextFormat(Qt::PlainText);
        rotulo->setAlignment(alinhamentoRotulo(0));
    }
    const std::pair<QString, QWidget*> modelos[] = {
        {kGrafico, grafico}, {kImagem, imagem}, {kForma, forma}, {kTextoLigacao, ligacao}, {kTexto, texto},
    };
    for (const auto& [nome, modelo] : modelos) {
        modelo->setObjectName(nome);
        // An object's own mouse handling decides; nothing reaches the canvas beneath it.
        modelo->setAttribute(Qt::WA_NoMousePropagation);
        modelo->hide();
        Registrar(nome, 0, modelo);
    }

    auto* alca = new QWidget(this);
    alca->setObjectName(kAlca);
    alca->setAutoFillBackground(true);
    definirCor(alca, QPalette::Window, 0xC0C0C0);
    alca->hide();
    Registrar(kAlca, 0, alca);

    m_picGrafico = new QLabel(this);
    m_picGrafico->setObjectName(QStringLiteral("picGrafico"));
    m_picGrafico->setAutoFillBackground(true);
    definirCor(m_picGrafico, QPalette::Window, 0xFFFFFF);
    m_picGrafico->move(TwipsPerPixel::toPixelsX(11040), TwipsPerPixel::toPixelsY(6720));
    m_picGrafico->hide();
    Registrar(QStringLiteral("picGrafico"), -1, m_picGrafico);

    m_vScroll = new QScrollBar(Qt::Vertical, this);
    m_vScroll->setObjectName(QStringLiteral("VScroll1"));
    m_vScroll->resize(TwipsPerPixel::toPixelsX(EspessuraBarra), m_vScroll->height());
    m_hScroll = new QScrollBar(Qt::Horizontal, this);
    m_hScroll->setObjectName(QStringLiteral("HScroll1"));
    m_hScroll->resize(m_hScroll->width(), TwipsPerPixel::toPixelsY(EspessuraBarra));
    for (QScrollBar* barra : {m_vScroll, m_hScroll}) {
        barra->setRange(0, 32767);
        barra->setSingleStep(500);
        barra->setPageStep(500);
        barra->hide();
        Registrar(barra->objectName(), -1, barra);
    }

    m_tmrPopUpMenu = new QTimer(this);
    m_tmrPopUpMenu->setObjectName(QStringLiteral("tmrPopUpMenu"));
    m_tmrPopUpMenu->setInterval(200);
    Registrar(m_tmrPopUpMenu->objectName(), -1, m_tmrPopUpMenu);
}

void frmPainel::CriarMenus()
{
    using T = TipoItem;
    static const ItemMenu painel[] = {
        {"mnuModoEdicao", 67, T::Marcavel},
        {"mnuExibirBarras", 68, T::Marcavel},
        {"mnuTelaCheia", 69, T::Item},
        {nullptr, 0, T::Separador},
        {"mnuCopiarImagem", 133, T::Item},
        {"mnuExportarImagem", 134, T::Item},
        {nullptr, 0, T::Separador},
        {"mnuInserirVisao", 70, T::Submenu},
        {"mnuAdicionarFonteDados", 71, T::Item},
        {"mnu02", 0, T::Separador},
        {"mnuOpcaoBases", 0, T::Modelo},
        {nullptr, 0, T::FimSubmenu},
        {"mnuInserirTexto", 72, T::Item},
        {"mnuInserirTextoLigacao", 73, T::Item},
        {"mnuInserirImagem", 74, T::Item},
        {"mnuInserirForma", 114, T::Item},
        {nullptr, 0, T::Separador},
        {"mnuPropriedadesPainel", 215, T::Item},
    };
    static const ItemMenu objeto[] = {
        {"mnuTipoObjeto", 0, T::Item},
        {nullptr, 0, T::Separador},
        {"mnuAplicarFiltros", 118, T::Marcavel},
        {"mnuIgnorarFiltros", 119, T::Marcavel},
        {nullptr, 0, T::Separador},
        {"mnuRecolher", 153, T::Item},
        {"mnuExpandir", 154, T::Item},
        {nullptr, 0, T::Separador},
        {"mnuOcultarTotais", 155, T::Marcavel},
        {"mnuInverter", 156, T::Item},
        {nullptr, 0, T::Separador},
        {"mnuFiltro", 157, T::Item},
        {"mnuLimparFiltros", 165, T::Item},
        {"mnuMarcador", 158, T::Submenu},
        {"mnuConfigurarMarcadores", 159, T::Item},
        {"mnuNenhumMarcador", 160, T::Item},
        {"mnu07", 0, T::Separador},
        {"mnuOpcaoMarcador", 0, T::Modelo},
        {nullptr, 0, T::FimSubmenu},
        {nullptr, 0, T::Separador},
        {"mnuExportar", 161, T::Item},
        {"mnuImprimir", 162, T::Item},
        {"mnuExibirGrafico", 163, T::Item},
        {nullptr, 0, T::Separador},
        {"mnuConverterGrafico", 212, T::Item},
        {nullptr, 0, T::Separador},
        {"mnuPropriedades", 215, T::Item},
        {nullptr, 0, T::Separador},
        {"mnuTipo", 184, T::Submenu},
        {"mnuArea", 185, T::Item},
        {"mnuBarras", 186, T::Item},
        {"mnuBarrasEmpilhadas", 187, T::Item},
        {"mnuBarrasHorizontais", 188, T::Item},
        {"mnuDispersao", 446, T::Item},
        {"mnuLinhas", 189, T::Item},
        {"mnuPiramide", 440, T::Item},
        {"mnuPizza", 190, T::Item},
        {"mnuRosca", 439, T::Item},
        {nullptr, 0, T::FimSubmenu},
        {"mnuPaleta", 191, T::Submenu},
        {"mnuPaleta1", 192, T::Item, " 1"},
        {"mnuPaleta2", 192, T::Item, " 2"},
        {"mnuPaleta3", 192, T::Item, " 3"},
        {"mnuPaleta4", 192, T::Item, " 4"},
        {"mnuPaleta5", 192, T::Item, " 5"},
        {"mnuPaleta6", 192, T::Item, " 6"},
        {"mnuPaleta7", 192, T::Item, " 7"},
        {"mnuPaleta8", 192, T::Item, " 8"},
        {"mnuPaleta9", 192, T::Item, " 9"},
        {"mnuPaleta10", 192, T::Item, " 10"},
        {nullptr, 0, T::FimSubmenu},
        {"mnu3D", 0, T::Marcavel, "3D"},
        {"mnuGradiente", 235, T::Marcavel},
        {"mnuLegenda", 445, T::Marcavel},
        {nullptr, 0, T::Separador},
        {"mnuInteracao", 429, T::Marcavel},
        {"mnuNumeroMaximo", 362, T::Item, "..."},
        {nullptr, 0, T::Separador},
        {"mnuLinhaMeta", 193, T::Submenu},
        {"mnuNenhumaLinhaMeta", 105, T::Item},
        {"mnu14", 0, T::Separador},
        {"mnuOpcaoLinhaMeta", 0, T::Modelo},
        {nullptr, 0, T::FimSubmenu},
        {"mnuExibirGrade", 194, T::Marcavel},
        {"mnuExibirEtiquetas", 195, T::Marcavel},
        {nullptr, 0, T::Separador},
        {"mnuEixoX", 196, T::Submenu},
        {"mnuExibirLinhasX", 197, T::Marcavel},
        {"mnuEtiquetaHorizontal", 198, T::Marcavel},
        {nullptr, 0, T::FimSubmenu},
        {"mnuEixoY", 199, T::Submenu},
        {"mnuExibirLinhasY", 197, T::Marcavel},
        {nullptr, 0, T::FimSubmenu},
        {nullptr, 0, T::Separador},
        {"mnuCopiar", 200, T::Item},
        {"mnuExportarGrafico", 201, T::Item},
        {nullptr, 0, T::Separador},
        {"mnuPropriedadesGrafico", 215, T::Item},
        {nullptr, 0, T::Separador},
        {"mnuExcluir", 36, T::Item},
    };

    auto montar = [this](QMenu* raiz, const char* nomeRaiz, const auto& itens) {
        raiz->setObjectName(QString::fromLatin1(nomeRaiz));
        Registrar(raiz->objectName(), -1, raiz->menuAction(), true);
        m_itensMenu.insert(raiz->objectName(), raiz->menuAction());
        QList<QMenu*> pilha{raiz};
        for (const ItemMenu& item : itens) {
            QMenu* atual = pilha.last();
            const QString nome = item.nome ? QString::fromLatin1(item.nome) : QString();
            QAction* acao = nullptr;
            switch (item.tipo) {
            case TipoItem::FimSubmenu:
                pilha.removeLast();
                continue;
            case TipoItem::Submenu: {
                QMenu* sub = atual->addMenu(QString());
                sub->setObjectName(nome);
                acao = sub->menuAction();
                pilha.append(sub);
                break;
            }
            case TipoItem::Separador:
                acao = atual->addSeparator();
                // The named separators stand before lists that may be empty: hidden until filled.
                acao->setVisible(nome.isEmpty());
                break;
            case TipoItem::Modelo:
                acao = atual->addAction(QString());
                acao->setVisible(false);
                break;
            case TipoItem::Item:
            case TipoItem::Marcavel:
                acao = atual->addAction(item.legenda && item.texto == 0 ? QString::fromUtf8(item.legenda) : QString());
                acao->setCheckable(item.tipo == TipoItem::Marcavel);
                break;
            }
            if (nome.isEmpty())
                continue;
            acao->setObjectName(nome);
            acao->setProperty("TextoIdioma", item.texto);
            acao->setProperty("SufixoIdioma", item.legenda && item.texto ? QString::fromUtf8(item.legenda) : QString());
            const bool elemento = item.tipo == TipoItem::Modelo;
            Registrar(nome, elemento ? 0 : -1, acao, true);
            m_itensMenu.insert(elemento ? nome + QStringLiteral("(0)") : nome, acao);
        }
    };
    m_mnuPainel = new QMenu(this);
    montar(m_mnuPainel, "mnuPainel", painel);
    m_mnuObjeto = new QMenu(this);
    montar(m_mnuObjeto, "mnuObjeto", objeto);

    QAction* tipoObjeto = Menu(QStringLiteral("mnuTipoObjeto"));
    tipoObjeto->setEnabled(false);
    m_mnuObjeto->setDefaultAction(tipoObjeto);
    m_mnuPainel->setDefaultAction(Menu(QStringLiteral("mnuModoEdicao")));
    for (const char* marcado : {"mnuGradiente", "mnuExibirEtiquetas", "mnuEtiquetaHorizontal"})
        Menu(QString::fromLatin1(marcado))->setChecked(true);
}

void frmPainel::CriarAlcas()
{
    auto* modelo = Elemento(kAlca, 0);
    const int lado = 5;
    for (int i = 0; i < 8; ++i) {
        QWidget* alca = i == 0 ? modelo : CarregarElemento(kAlca);
        alca->resize(TwipsPerPixel::toPixelsX(lado * TwipsPerPixel::x()), TwipsPerPixel::toPixelsY(lado * TwipsPerPixel::y()));
        alca->raise();
    }
    static const Qt::CursorShape ponteiros[] = {Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor,
                                                Qt::SizeHorCursor,   Qt::SizeFDiagCursor, Qt::SizeVerCursor,
                                                Qt::SizeBDiagCursor, Qt::SizeHorCursor};
    for (int i = 0; i < 8; ++i)
        picHandle(i)->setCursor(ponteiros[i]);
    m_controleSelecionado = nullptr;
}

void frmPainel::AplicarIdioma()
{
    for (QAction* acao : std::as_const(m_itensMenu)) {
        const int numero = acao->property("TextoIdioma").toInt();
        if (numero > 0)
            acao->setText(modSistema::ObterTexto(numero) + acao->property("SufixoIdioma").toString());
    }
    lblTexto(0)->setText(modSistema::ObterTexto(75));
    lblTextoLigacao(0)->setText(modSistema::ObterTexto(76));
    ajustarAutoSize(lblTextoLigacao(0));
}

QAction* frmPainel::Menu(const QString& nome) const
{
    return m_itensMenu.value(nome, nullptr);
}

QWidget* frmPainel::Elemento(const QString& matriz, int indice) const
{
    return qobject_cast<QWidget*>(m_controles.control(matriz, indice));
}

QLabel* frmPainel::lblTexto(int indice) const
{
    return qobject_cast<QLabel*>(Elemento(kTexto, indice));
}

QLabel* frmPainel::lblTextoLigacao(int indice) const
{
    return qobject_cast<QLabel*>(Elemento(kTextoLigacao, indice));
}

QLabel* frmPainel::shpForma(int indice) const
{
    return qobject_cast<QLabel*>(Elemento(kForma, indice));
}

PictureControl* frmPainel::picImagem(int indice) const
{
    return qobject_cast<PictureControl*>(Elemento(kImagem, indice));
}

charts::ChartControl* frmPainel::crtGrafico(int indice) const
{
    return qobject_cast<charts::ChartControl*>(Elemento(kGrafico, indice));
}

QWidget* frmPainel::picHandle(int indice) const
{
    return Elemento(kAlca, indice);
}

QWidget* frmPainel::CarregarElemento(const QString& matriz)
{
    QWidget* modelo = Elemento(matriz, 0);
    if (!modelo)
        throw platform::RuntimeError(340, QStringLiteral("Control array element '0' doesn't exist"));
    const int indice = m_controles.upperBound(matriz) + 1;
    QWidget* novo = nullptr;
    if (auto* rotulo = qobject_cast<QLabel*>(modelo)) {
        auto* copia = new QLabel(this);
        copia->setTextFormat(rotulo->textFormat());
        copia->setText(rotulo->text());
        copia->setWordWrap(rotulo->wordWrap());
        copia->setAlignment(rotulo->alignment());
        copia->setFrameShape(rotulo->frameShape());
        copia->setFrameShadow(rotulo->frameShadow());
        copia->setLineWidth(rotulo->lineWidth());
        copia->setProperty("AutoSize", rotulo->property("AutoSize"));
        novo = copia;
    } else if (auto* imagem = qobject_cast<PictureControl*>(modelo)) {
        auto* copia = new PictureControl(this);
        copia->setBorderColor(imagem->BorderColor());
        copia->setPicture(imagem->Picture());
        novo = copia;
    } else if (qobject_cast<charts::ChartControl*>(modelo)) {
        novo = new charts::ChartControl(this);
    } else {
        novo = new QWidget(this);
    }
    novo->setObjectName(matriz);
    novo->setFont(modelo->font());
    novo->setPalette(modelo->palette());
    novo->setAutoFillBackground(modelo->autoFillBackground());
    if (modelo->testAttribute(Qt::WA_SetCursor))
        novo->setCursor(modelo->cursor());
    novo->setAttribute(Qt::WA_NoMousePropagation, modelo->testAttribute(Qt::WA_NoMousePropagation));
    novo->setGeometry(modelo->geometry());
    novo->hide();
    Registrar(matriz, indice, novo);
    return novo;
}

void frmPainel::DefinirTag(QObject* controle, const QString& tag)
{
    m_controles.setTag(controle, tag);
    if (auto* grafico = qobject_cast<charts::ChartControl*>(controle))
        grafico->setTag(tag);
}

int frmPainel::IndicePosicaoInicial(qint32 pID_Painel_Objeto, bool Apagar)
{
    int encontrado = -1;
    for (size_t i = 0; i < m_posicaoInicial.size(); ++i) {
        clsObjetos& slot = PosicaoInicial(static_cast<int>(i));
        if (slot.ID == pID_Painel_Objeto) {
            if (Apagar)
                slot.ID = 0;
            encontrado = static_cast<int>(i);
            break;
        }
    }
    if (Apagar)
        return 0;
    if (encontrado >= 0)
        return encontrado;
    m_posicaoInicial.push_back(std::make_unique<clsObjetos>());
    return PosicaoInicialLimite();
}

int frmPainel::IndiceGeral(qint32 pID_Painel_Objeto) const
{
    for (int i = 0; i < m_controles.count(); ++i) {
        const ControlRegistry::Entry& e = m_controles.at(i);
        if (e.menu || !e.object)
            continue;
        // The tag compares as a number; an empty or non-numeric tag never matches.
        double valor = 0;
        if (platform::VbCompat::parseNumber(e.tag, QLocale::system(), &valor) && valor == pID_Painel_Objeto)
            return i;
    }
    return -1;
}

bool frmPainel::IgnorarFiltrosExternos(int pIndice) const
{
    return PosicaoInicial(pIndice).Ignorar_Filtros_Externos;
}

clsObjetos& frmPainel::PosicaoInicial(int indice)
{
    return const_cast<clsObjetos&>(std::as_const(*this).PosicaoInicial(indice));
}

const clsObjetos& frmPainel::PosicaoInicial(int indice) const
{
    if (indice < 0 || indice > PosicaoInicialLimite())
        throw platform::RuntimeError(9, QStringLiteral("Subscript out of range"));
    return *m_posicaoInicial[static_cast<size_t>(indice)];
}

QString frmPainel::Tag() const
{
    return shell::WindowRegistry::instance().tag(this);
}

void frmPainel::setTag(const QString& tag)
{
    shell::WindowRegistry::instance().setTag(this, tag);
}

qint32 frmPainel::BackColor() const
{
    return platform::Color::toVb(palette().color(QPalette::Window));
}

void frmPainel::setBackColor(qint32 cor)
{
    QPalette p = palette();
    p.setColor(QPalette::Window, platform::Color::fromVb(cor));
    setPalette(p);
}

void frmPainel::ModoEdicao(bool pHabilitado)
{
    m_modoEdicaoAtivo = pHabilitado;
    mnuModoEdicao()->setChecked(pHabilitado);
}

void frmPainel::CarregarFiltrosRapidos()
{
    frmFiltrosRapidos* filtros = frmFiltrosRapidos::Instancia();
    filtros->LimparFiltrosRapidos();
    filtros->FormularioPainel = this;
}

bool frmPainel::AbrirPainel(const QString& nome, qint32 idPainel)
{
    if (modSistema::AtivarJanelaAberta(nome))
        return true;

    QPointer<frmPainel> janela;
    QPointer<frmPrincipal> principal = frmPrincipal::Instancia();
    bool ocupado = false;
    try {
        janela = new frmPainel();
        janela->setCaption(nome);
        janela->setTag(QStringLiteral("P") + QString::number(idPainel));
        auto& paineis = clsPaineis::instance();
        paineis.ID_Painel = idPainel;
        // A repository failure was already shown by the error reporter.
        if (!paineis.Consultar())
            throw Desistencia();
        // The colour is stored as decimal text; anything else (a row gone leaves it empty) is a type mismatch.
        janela->setBackColor(platform::VbCompat::CLng(platform::Variant(paineis.Cor)));
        janela->mnuExibirBarras()->setChecked(paineis.Exibir_Barras);
        janela->m_hScroll->setVisible(paineis.Exibir_Barras);
        janela->m_vScroll->setVisible(paineis.Exibir_Barras);
        const qint32 barraHorizontal = paineis.Barra_Horizontal;
        const qint32 barraVertical = paineis.Barra_Vertical;

        frmProcessando* processando = frmProcessando::Carregar(principal);
        ocupado = true;
        processando->cmdCancelar()->setVisible(false);
        processando->show();
        QCoreApplication::processEvents();
        // Closed while the busy window let events run (the header's Open closes every dashboard).
        if (!janela)
            throw Desistencia();

        janela->m_hScroll->setValue(barraHorizontal);
        janela->m_vScroll->setValue(barraVertical);
        janela->CarregarFiltrosRapidos();
        janela->Carregado = true;
        janela->ModoEdicao(modSistema::EdicaoNovoArquivo);
        frmProcessando::Descarregar();
        ocupado = false;
        if (principal)
            principal->MostrarNaAreaCliente(janela);
        else
            janela->show();
        janela->m_vScroll->setMaximum(TwipsPerPixel::toTwipsY(janela->height()));
        janela->m_hScroll->setMaximum(TwipsPerPixel::toTwipsX(janela->width()));
        return true;
    } catch (const Desistencia&) {
        DesfazerAbertura(janela, ocupado);
    } catch (const platform::RuntimeError& e) {
        DesfazerAbertura(janela, ocupado);
        mdlPublic::ShowError(principal, QStringLiteral("AbrirPainel"), e);
    } catch (const std::exception& e) {
        DesfazerAbertura(janela, ocupado);
        mdlPublic::ShowError(principal, QStringLiteral("AbrirPainel"),
                             platform::RuntimeError(51, QString::fromLocal8Bit(e.what()), QStringLiteral("Lumetra")));
    }
    return false;
}

void frmPainel::DesfazerAbertura(QPointer<frmPainel>& janela, bool ocupado)
{
    // Whatever stopped the open, the tree must find no busy window and no half-built dashboard.
    if (ocupado)
        frmProcessando::Descarregar();
    if (!janela)
        return;
    QWidget* alvo = janela;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(janela->parentWidget()))
        alvo = sub;
    // Closed first, so that a quick-filter pane it already filled is emptied.
    QPointer<QWidget> guarda = alvo;
    alvo->close();
    delete guarda.data();
}

void frmPainel::Form_Activate()
{
    if (Carregado)
        CarregarFiltrosRapidos();
}

void frmPainel::closeEvent(QCloseEvent* event)
{
    // Whichever dashboard the pane shows, a closing dashboard empties it.
    if (frmFiltrosRapidos* filtros = frmFiltrosRapidos::InstanciaCarregada())
        filtros->LimparFiltrosRapidos();
    QWidget::closeEvent(event);
}

void frmPainel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LayoutBarras();
}

void frmPainel::LayoutBarras()
{
    // The bars run along the bottom and right edges and leave the corner square uncovered. Too
    // small a window stops the layout at the first size that would be negative; what was
    // already placed stays.
    const int largura = width();
    const int altura = height();
    m_hScroll->move(0, m_hScroll->y());
    m_vScroll->move(m_vScroll->x(), 0);
    m_hScroll->move(m_hScroll->x(), altura - m_hScroll->height());
    m_vScroll->move(largura - m_vScroll->width(), m_vScroll->y());
    if (largura - m_vScroll->width() < 0)
        return;
    m_hScroll->resize(largura - m_vScroll->width(), m_hScroll->height());
    if (m_hScroll->y() < 0)
        return;
    m_vScroll->resize(m_vScroll->width(), m_hScroll->y());
    m_hScroll->raise();
    m_vScroll->raise();
}

void frmPainel::FocarCanvas()
{
    if (!m_vScroll->isHidden())
        m_vScroll->setFocus();
    else
        setFocus();
}

void frmPainel::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        try {
            AbrirMenuPainel(event->position().toPoint());
        } catch (const platform::RuntimeError& e) {
            mdlPublic::ShowError(this, QStringLiteral("Form_MouseUp"), e);
        }
        return;
    }
    if (event->button() == Qt::LeftButton)
        FocarCanvas();
}

void frmPainel::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        FocarCanvas();
}

void frmPainel::AbrirMenuPainel(const QPoint& ponto)
{
    m_pontoCliqueX = TwipsPerPixel::toTwipsX(ponto.x());
    m_pontoCliqueY = TwipsPerPixel::toTwipsY(ponto.y());
    RecarregarFontesDados();
    m_mnuPainel->popup(mapToGlobal(ponto));
}

void frmPainel::RecarregarFontesDados()
{
    const QString matriz = QStringLiteral("mnuOpcaoBases");
    for (QObject* item : m_controles.elements(matriz)) {
        if (m_controles.entryOf(item)->index > 0)
            delete item;
    }
    QAction* separador = Menu(QStringLiteral("mnu02"));
    QMenu* submenu = Menu(QStringLiteral("mnuInserirVisao"))->menu();
    auto fontes = clsFonte_Dados::instance().Listar();
    separador->setVisible(fontes && fontes->RecordCount() > 0);
    if (!fontes)
        return;
    for (int i = 1; !fontes->isEOF(); ++i, fontes->MoveNext()) {
        auto* item = new QAction(fontes->value(QStringLiteral("Nome")).toString(), submenu);
        item->setObjectName(matriz);
        submenu->addAction(item);
        Registrar(matriz, i, item, true);
        m_controles.setTag(item, QString::number(fontes->value(QStringLiteral("ID_Fonte_Dados")).toInt()));
    }
}

