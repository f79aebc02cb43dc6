/*
 * Runs the window of a dashboard: it builds one hidden model of each kind of object, copies that
 * model for each object it loads, and lays out and shows the result. AbrirPainel drives this: it
 * creates the window, reads the dashboard's row, has CarregarObjetos build the objects, then sets
 * scroll bars and mode. Opening lets events run, so the window may be closed halfway, and code
 * after such a point checks a QPointer before it touches the window. Editing is passed on to the
 * DesignController and the menus to MenusPainel.
 */
#include "canvas/frmPainel.h"

#include "ui/TiposObjeto.h"
#include "canvas/CantoBarras.h"
#include "canvas/DesignController.h"
#include "canvas/ImagemPainel.h"
#include "canvas/LimitesPainel.h"
#include "canvas/ObjectCommands.h"
#include "canvas/ObjetoPainel.h"
#include "canvas/PictureCache.h"
#include "canvas/PictureControl.h"
#include "canvas/RotuloPainel.h"
#include "charts/ChartController.h"
#include "charts/chartcontrol/ChartControl.h"
#include "charts/frmGrafico.h"
#include "core/ArquivoTemp.h"
#include "platform/Color.h"
#include "platform/RuntimeError.h"
#include "platform/Services.h"
#include "platform/ShownLine.h"
#include "platform/TwipsPerPixel.h"
#include "platform/Variant.h"
#include "platform/VbCompat.h"
#include "platform/ado/Recordset.h"
#include "pivotcontrol/Quadrixtended.h"
#include "refresh/EscopoVariaveis.h"
#include "refresh/Variaveis.h"
#include "repository/clsFonte_Dados.h"
#include "repository/clsPaineis.h"
#include "repository/clsPaineis_Objetos.h"
#include "ui/IMainWindow.h"
#include "ui/MenusPainel.h"
#include "ui/WindowRegistry.h"
#include "ui/frmProcessando.h"
#include "ui/mdlPublic.h"
#include "ui/modGeral.h"
#include "ui/modSistema.h"
#include "views/CarregamentoVisao.h"
#include "views/CubosRecusados.h"
#include "views/MemoriaPainel.h"
#include "views/Marcadores.h"
#include "views/ViewController.h"
#include "views/frmFiltrosRapidos.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QElapsedTimer>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

#include <limits>


using platform::TwipsPerPixel;
using platform::Variant;

namespace {

// An open that stops without anything left to report.
struct Desistencia {};

using namespace TiposObjeto;

// Thickness of the scroll bars.
constexpr int EspessuraBarra = 255;

// How long the open of a dashboard goes on before it lets the event loop run, once the object at hand is done, in
// milliseconds: a paint or a timer waits this plus what one object takes.
constexpr qint64 FatiaAberturaMs = 20;

// Takes twips and sets pixels: at 15 twips a pixel, a size of 2175 by 1575 becomes 145 by 105.
void posicionar(QWidget* w, int left, int top, int largura, int altura)
{
    w->setGeometry(TwipsPerPixel::toPixelsX(left), TwipsPerPixel::toPixelsY(top), TwipsPerPixel::toPixelsX(largura),
                   TwipsPerPixel::toPixelsY(altura));
}

void definirCor(QWidget* w, QPalette::ColorRole papel, qint32 corVb)
{
    // The palette is copied, changed in one role and set again, so the widget's other colours stay
    // as they were.
    QPalette p = w->palette();
    p.setColor(papel, platform::Color::fromVb(corVb));
    w->setPalette(p);
}

qint32 corDe(const QWidget* w, QPalette::ColorRole papel)
{
    return platform::Color::toVb(w->palette().color(papel));
}

// Colours are stored as decimal text; text that is no colour keeps the colour the control has.
qint32 corDaLinha(const Variant& valor, qint32 atual)
{
    return platform::Color::parseDecimal(valor.toString(), atual);
}

// A label that sizes itself to its caption takes that size whenever caption or font change.
void ajustarAutoSize(QLabel* rotulo)
{
    // The property is a dynamic one: a label that was never given it reads as false and keeps its
    // size.
    if (rotulo->property("AutoSize").toBool())
        rotulo->resize(rotulo->sizeHint());
}

} // namespace

frmPainel::frmPainel()
{
    setObjectName(QStringLiteral("frmPainel"));
    // Closing the window also deletes it, so code that lets events run while it uses the window
    // has to hold it in a QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::ClickFocus);
    QFont fonte(QStringLiteral("Segoe UI"));
    fonte.setPointSizeF(9.75);
    setFont(fonte);
    setBackColor(0xFFFFFF);
    shell::WindowRegistry::instance().add(this, QStringLiteral("frmPainel"));

    // The order of these steps follows from what they use. Menu reads m_menus, so CriarMenus comes
    // before the first connect; CriarAlcas and ModoEdicao go through m_desenho; AplicarIdioma
    // writes to the element 0 labels that CriarModelos made.
    CriarControladores();
    CriarModelos();
    CriarMenus();
    LigarControladores();
    connect(Menu(QStringLiteral("mnuExibirGrafico")), &QAction::triggered, this, &frmPainel::mnuExibirGrafico_Click);
    connect(m_tmrPopUpMenu, &QTimer::timeout, this, &frmPainel::tmrPopUpMenu_Timer);
    m_objetos = std::make_unique<ObjectCommands>(this);

    // The window's own initialisation: design mode, handles, the empty slot 0, the texts, the wheel hook.
    m_desenho = std::make_unique<DesignController>(this);
    CriarAlcas();
    connect(Menu(QStringLiteral("mnuCopiarImagem")), &QAction::triggered, this, &frmPainel::mnuCopiarImagem_Click);
    connect(Menu(QStringLiteral("mnuExportarImagem")), &QAction::triggered, this, &frmPainel::mnuExportarImagem_Click);
    AplicarIdioma();
    modGeral::InstalarProcessarMensagens(this);
    ModoEdicao(true);
}

frmPainel::~frmPainel() = default;

void frmPainel::Registrar(const QString& nome, int indice, QObject* controle, bool menu)
{
    m_controles.add(nome, indice, controle, menu);
}

// Takes the items of a menu array out of the menus and out of the registry, all but element 0,
// which stays in place.
void frmPainel::DescarregarItensMenu(const QString& matriz)
{
    for (QObject* item : m_controles.elements(matriz)) {
        if (m_controles.entryOf(item)->index == 0)
            continue;
        auto* acao = static_cast<QAction*>(item);
        // deleteLater leaves the action alive until the event loop runs again. It is therefore
        // first taken off each widget that shows it and out of the registry, or it could still be
        // seen or found in between.
        for (QObject* menu : acao->associatedObjects())
            if (auto* w = qobject_cast<QWidget*>(menu))
                w->removeAction(acao);
        m_controles.remove(item);
        item->deleteLater();
    }
}

void frmPainel::CriarModelos()
{
    // Element 0 of each object array: hidden, never an object, settings every element starts with.
    auto* visao = new pivotcontrol::Quadrixtended(this);
    posicionar(visao, 240, 240, 2175, 1575);
    CarregamentoVisao::Preparar(visao);

    auto* texto = new RotuloPainel(this);
    posicionar(texto, 240, 3840, 885, 480);
    definirCor(texto, QPalette::WindowText, 0x808080);
    texto->setWordWrap(true);
    texto->setFont(QFont(QStringLiteral("Segoe UI"), 18));

    auto* ligacao = new RotuloPainel(this);
    posicionar(ligacao, 2280, 4440, 1665, 315);
    // These colours hold blue in the high byte and red in the low one: 0xD09208 is red 0x08, green
    // 0x92 and blue 0xD0.
    definirCor(ligacao, QPalette::WindowText, 0xD09208);
    ligacao->setProperty("AutoSize", true);
    ligacao->setCursor(Qt::PointingHandCursor);
    QFont fonteLigacao(QStringLiteral("Segoe UI"), 12);
    fonteLigacao.setUnderline(true);
    ligacao->setFont(fonteLigacao);

    auto* imagem = new PictureControl(this);
    posicionar(imagem, 240, 4440, 1845, 1005);
    imagem->setBorderColor(12632256);

    auto* forma = new RotuloPainel(this);
    posicionar(forma, 840, 6000, 975, 975);
    forma->setAutoFillBackground(true);
    definirCor(forma, QPalette::Window, 0xC0C0C0);
    // The literal is larger than a qint32 can hold as a positive number, so the cast keeps its
    // bits and makes it negative.
    definirCor(forma, QPalette::WindowText, qint32(0x80000008));
    forma->setFrameShadow(QFrame::Plain);

    auto* grafico = new charts::ChartControl(this);
    posicionar(grafico, 240, 2040, 2175, 1575);

    // Plain text does two things for the labels: a stored text holding markup shows as it was
    // typed, and RotuloPainel can cut it, since it hands any other format whole to QLabel.
    // CarregarElemento copies the format to each new label.
    for (QLabel* rotulo : {texto, ligacao, forma}) {
        rotulo->setTextFormat(Qt::PlainText);
        rotulo->setAlignment(ObjetoPainel::AlinhamentoRotulo(0));
    }
    const std::pair<QString, QWidget*> modelos[] = {
        {kVisao, visao}, {kGrafico, grafico}, {kImagem, imagem}, {kForma, forma}, {kTextoLigacao, ligacao}, {kTexto, texto},
    };
    for (const auto& [nome, modelo] : modelos) {
        modelo->setObjectName(nome);
        // An object's own mouse handling decides; nothing reaches the canvas beneath it.
        modelo->setAttribute(Qt::WA_NoMousePropagation);
        modelo->hide();
        // Index 0 is where CarregarElemento looks for the model; the copies are numbered after it.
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
    // Index -1 registers a control that stands alone and is no element of an array.
    Registrar(QStringLiteral("picGrafico"), -1, m_picGrafico);

    m_vScroll = new QScrollBar(Qt::Vertical, this);
    m_vScroll->setObjectName(QStringLiteral("VScroll1"));
    // Only the thickness is set here, 255 twips or 17 pixels at 15 twips a pixel; LayoutBarras
    // gives the bar its length and place.
    m_vScroll->resize(TwipsPerPixel::toPixelsX(EspessuraBarra), m_vScroll->height());
    m_hScroll = new QScrollBar(Qt::Horizontal, this);
    m_hScroll->setObjectName(QStringLiteral("HScroll1"));
    m_hScroll->resize(m_hScroll->width(), TwipsPerPixel::toPixelsY(EspessuraBarra));
    for (QScrollBar* barra : {m_vScroll, m_hScroll}) {
        // Twips of 32 bits: a stored position beyond 32767 is restored before the opener sets the range.
        barra->setRange(0, std::numeric_limits<int>::max());
        barra->setSingleStep(500);
        barra->setPageStep(500);
        barra->hide();
        Registrar(barra->objectName(), -1, barra);
    }
    new CantoBarras(m_hScroll, m_vScroll, this);

    m_tmrPopUpMenu = new QTimer(this);
    m_tmrPopUpMenu->setObjectName(QStringLiteral("tmrPopUpMenu"));
    m_tmrPopUpMenu->setInterval(200);
    Registrar(m_tmrPopUpMenu->objectName(), -1, m_tmrPopUpMenu);
}

void frmPainel::CriarMenus()
{
    m_menus = std::make_unique<MenusPainel>(this, m_controles);
}

void frmPainel::CriarAlcas()
{
    m_desenho->CriarAlcas();
}

// Sets the texts on element 0 of the text and link arrays. CarregarElemento copies the model's
// text, so a label made later starts with the text set here, while those already made keep theirs.
// The link's model is resized afterwards because its size follows its caption.
void frmPainel::AplicarIdioma()
{
    m_menus->AplicarIdioma();
    lblTexto(0)->setText(modSistema::ObterTexto(Texto::TextoPadraoCaixaTexto));
    lblTextoLigacao(0)->setText(modSistema::ObterTexto(Texto::TextoPadraoLigacao));
    ajustarAutoSize(lblTextoLigacao(0));
}

QAction* frmPainel::Menu(const QString& nome) const
{
    return m_menus->Item(nome);
}

QMenu* frmPainel::mnuPainel() const
{
    return m_menus->Painel();
}

QMenu* frmPainel::mnuObjeto() const
{
    return m_menus->Objeto();
}

// Gives null both when there is no such element and when the element is not a picture control.
PictureControl* frmPainel::picImagem(int indice) const
{
    return qobject_cast<PictureControl*>(Elemento(kImagem, indice));
}

// Makes the next element of a control array as a copy of its element 0, registers it, connects it
// through m_objetos and returns it hidden. The new widget is a child of this window, which owns
// it. What only one kind of control has is copied in the branches; what every widget has is copied
// after them.
QWidget* frmPainel::CarregarElemento(const QString& matriz)
{
    QWidget* modelo = Elemento(matriz, 0);
    if (!modelo)
        throw platform::RuntimeError(340, QStringLiteral("Control array element '0' doesn't exist"));
    // The new index follows the highest in use, so gaps are not filled: with elements 0, 1 and 4
    // the next one is 5.
    const int indice = m_controles.upperBound(matriz) + 1;
    QWidget* novo = nullptr;
    if (auto* rotulo = qobject_cast<QLabel*>(modelo)) {
        auto* copia = new RotuloPainel(this);
        copia->setTextFormat(rotulo->textFormat());
        copia->setText(rotulo->text());
        copia->setWordWrap(rotulo->wordWrap());
        copia->setAlignment(rotulo->alignment());
        copia->setFrameShape(rotulo->frameShape());
        copia->setFrameShadow(rotulo->frameShadow());
        copia->setLineWidth(rotulo->lineWidth());
        // ajustarAutoSize reads this property, so without the copy a new link label would not
        // follow the size of its caption.
        copia->setProperty("AutoSize", rotulo->property("AutoSize"));
        novo = copia;
    } else if (auto* imagem = qobject_cast<PictureControl*>(modelo)) {
        auto* copia = new PictureControl(this);
        copia->setBorderColor(imagem->BorderColor());
        copia->setBorder(imagem->Border());
        copia->setPicture(imagem->Picture());
        novo = copia;
    } else if (qobject_cast<pivotcontrol::Quadrixtended*>(modelo)) {
        auto* copia = new pivotcontrol::Quadrixtended(this);
        CarregamentoVisao::Preparar(copia);
        novo = copia;
    } else if (qobject_cast<charts::ChartControl*>(modelo)) {
        novo = new charts::ChartControl(this);
    } else {
        // An array whose model is none of the kinds above gets a bare widget, which takes its look
        // from the palette and background copied below.
        novo = new QWidget(this);
    }
    novo->setObjectName(matriz);
    novo->setFont(modelo->font());
    novo->setPalette(modelo->palette());
    novo->setAutoFillBackground(modelo->autoFillBackground());
    // A cursor is copied only if the model was given one. Setting it in any case would fix the
    // cursor the model merely inherits, and the copy would no longer follow its parent.
    if (modelo->testAttribute(Qt::WA_SetCursor))
        novo->setCursor(modelo->cursor());
    novo->setAttribute(Qt::WA_NoMousePropagation, modelo->testAttribute(Qt::WA_NoMousePropagation));
    novo->setGeometry(modelo->geometry());
    // It stays hidden until its loader has filled it in and applied the stored visibility.
    novo->hide();
    Registrar(matriz, indice, novo);
    m_objetos->LigarObjeto(matriz, novo);
    return novo;
}

// A chart keeps a tag of its own besides the one in the registry. Setting both here keeps them the
// same, so a chart's tag should be changed through this method.
void frmPainel::DefinirTag(QObject* controle, const QString& tag)
{
    m_controles.setTag(controle, tag);
    if (auto* grafico = qobject_cast<charts::ChartControl*>(controle))
        grafico->setTag(tag);
}

int frmPainel::IndicePosicaoInicial(qint32 pID_Painel_Objeto, bool Apagar)
{
    return m_slots.Indice(pID_Painel_Objeto, Apagar);
}

clsObjetos& frmPainel::PosicaoInicial(int indice)
{
    return m_slots.at(indice);
}

const clsObjetos& frmPainel::PosicaoInicial(int indice) const
{
    return m_slots.at(indice);
}

// The tag is held by the WindowRegistry and not by the window. AbrirPainel sets it to the letter P
// and the dashboard's number, so dashboard 12 has the tag P12.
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

// The colour shows because the constructor turned on the automatic filling of the background.
void frmPainel::setBackColor(qint32 cor)
{
    QPalette p = palette();
    p.setColor(QPalette::Window, platform::Color::fromVb(cor));
    setPalette(p);
}

void frmPainel::ModoEdicao(bool pHabilitado)
{
    m_desenho->ModoEdicao(pHabilitado);
}

bool frmPainel::EmModoEdicao() const
{
    return m_desenho->ModoEdicaoAtivo();
}

void frmPainel::mnuModoEdicao_Click()
{
    m_desenho->mnuModoEdicao_Click();
}

void frmPainel::ShowHandles(bool bShowHandles)
{
    m_desenho->ShowHandles(bShowHandles);
}

void frmPainel::LimparSelecao()
{
    m_desenho->LimparSelecao();
}

void frmPainel::mnuExibirBarras_Click()
{
    // The handler is given the state to change to, the opposite of the one the menu item shows
    // now.
    m_desenho->mnuExibirBarras_Click(!mnuExibirBarras()->isChecked());
}

void frmPainel::mnuTelaCheia_Click()
{
    m_desenho->mnuTelaCheia_Click();
}

void frmPainel::mnuCopiarImagem_Click()
{
    ImagemPainel::Copiar(this);
}

void frmPainel::mnuExportarImagem_Click()
{
    ImagemPainel::Exportar(this);
}

// Passes the press on in twips, so at 15 twips a pixel a press at pixel (10, 20) arrives as (150,
// 300). Exceptions are caught and shown here because Qt does not support one leaving an event
// handler.
void frmPainel::mousePressEvent(QMouseEvent* event)
{
    try {
        m_desenho->Form_MouseDown(event->button(), event->position().x() * TwipsPerPixel::x(),
                                  event->position().y() * TwipsPerPixel::y());
    } catch (const platform::RuntimeError& e) {
        mdlPublic::ShowError(this, QStringLiteral("Form_MouseDown"), e);
    } catch (const std::exception& e) {
        // Any other standard exception is wrapped as run-time error 51, so that it is shown in the
        // same way as the program's own errors.
        mdlPublic::ShowError(this, QStringLiteral("Form_MouseDown"),
                             platform::RuntimeError(51, QString::fromLocal8Bit(e.what()), QStringLiteral("Lumetra")));
    }
}


// Returns true if the dashboard was already open or has now been opened, and false once the
// attempt has been undone. Each failure is thrown to the handlers at the end: Desistencia when
// there is nothing more to tell the user, the other exceptions when the error is still to be
// shown. The hook aoAbrir, if given, runs on the loaded window before it is shown.
bool frmPainel::AbrirPainel(const QString& nome, qint32 idPainel, const std::function<void(IDashboardHost&)>& aoAbrir)
{
    // No dashboard has an empty name, and the panes have one.
    if (!nome.isEmpty() && modSistema::AtivarJanelaAberta(nome))
        return true;

    // Both pointers turn null if their window is destroyed while events run, which can happen at
    // several points below.
    QPointer<frmPainel> janela;
    QPointer<shell::IMainWindow> principal = shell::IMainWindow::Instancia();
    bool ocupado = false;
    try {
        janela = new frmPainel();
        janela->setCaption(nome);
        janela->setTag(QStringLiteral("P") + QString::number(idPainel));
        auto& paineis = clsPaineis::instance();
        // Consultar reads the row of the number set here, and after it a number of 0 means that no
        // such row was found.
        paineis.ID_Painel = idPainel;
        // A repository failure was already shown by the error reporter.
        if (!paineis.Consultar())
            throw Desistencia();
        // A link may name a dashboard deleted since it was made.
        if (paineis.ID_Painel == 0) {
            platform::Services::instance().messageBox(modSistema::ObterTexto(Texto::PainelDestinoNaoExisteMais), platform::vbExclamation | platform::vbOKOnly,
                                                      modSistema::ObterTexto(Texto::Atencao));
            throw Desistencia();
        }
        // The colour is stored as decimal text; anything else is a type mismatch.
        janela->setBackColor(platform::VbCompat::CLng(platform::Variant(paineis.Cor)));
        janela->mnuExibirBarras()->setChecked(paineis.Exibir_Barras);
        janela->m_hScroll->setVisible(paineis.Exibir_Barras);
        janela->m_vScroll->setVisible(paineis.Exibir_Barras);
        // The bar positions are copied out while the shared clsPaineis instance still describes
        // this dashboard. Events run before they are used, and another query in that time could
        // replace its values.
        const qint32 barraHorizontal = paineis.Barra_Horizontal;
        const qint32 barraVertical = paineis.Barra_Vertical;

        frmProcessando* processando = frmProcessando::Carregar(principal);
        // From here on a failure has to unload the busy window; the flag tells DesfazerAbertura so
        // and is cleared once the window has been unloaded normally.
        ocupado = true;
        processando->cmdCancelar()->setVisible(false);
        processando->show();
        // Gives the busy window a chance to paint before the objects keep the thread occupied.
        QCoreApplication::processEvents();
        // Closed while the busy window let events run (the header's Open closes every dashboard).
        if (!janela)
            throw Desistencia();

        if (!janela->CarregarObjetos(idPainel))
            throw Desistencia();
        // The positions are restored while the bars still have the wide range that CriarModelos
        // set. With the maximum lowered first, a larger stored position would be cut before it was
        // ever applied.
        janela->m_hScroll->setValue(barraHorizontal);
        janela->m_vScroll->setValue(barraVertical);
        janela->CarregarFiltrosRapidos();
        // Set only now, because Form_Activate fills the quick filters as soon as the window counts
        // as loaded, and the objects had to be there first.
        janela->setCarregado(true);
        // The bars scroll over at most the window's own size in twips: at 15 twips a pixel, a
        // height of 600 pixels gives a maximum of 9000. Lowering the maximum also pulls back a
        // position that lies beyond it.
        const auto definirMaximos = [&janela] {
            janela->m_vScroll->setMaximum(TwipsPerPixel::toTwipsY(janela->height()));
            janela->m_hScroll->setMaximum(TwipsPerPixel::toTwipsX(janela->width()));
        };
        // With a hook the maximums are set before it runs, so that it finds the bars with their
        // final range. Without one they wait until the window has been shown, and follow the size
        // it has then.
        if (aoAbrir)
            definirMaximos();
        janela->ModoEdicao(modSistema::EdicaoNovoArquivo);
        // The mode's refresh of the views lets events run, which may have closed the window.
        if (!janela)
            throw Desistencia();
        if (aoAbrir) {
            aoAbrir(*janela);
            // What the hook set off may have closed the window.
            if (!janela)
                throw Desistencia();
        }
        frmProcessando::Descarregar();
        ocupado = false;
        // The main window may have gone while events ran; the dashboard is then shown as a window
        // of its own.
        if (principal)
            principal->MostrarNaAreaCliente(janela);
        else
            janela->show();
        if (!aoAbrir)
            definirMaximos();
        return true;
    } catch (const Desistencia&) {
        DesfazerAbertura(janela, ocupado);
    } catch (const platform::RuntimeError& e) {
        // The undo comes before the message, so the error is not shown while the busy window and a
        // half-built dashboard are still up.
        DesfazerAbertura(janela, ocupado);
        mdlPublic::ShowError(principal, QStringLiteral("AbrirPainel"), e);
    } catch (const std::exception& e) {
        DesfazerAbertura(janela, ocupado);
        mdlPublic::ShowError(principal, QStringLiteral("AbrirPainel"),
                             platform::RuntimeError(51, QString::fromLocal8Bit(e.what()), QStringLiteral("Lumetra")));
    }
    return false;
}

bool frmPainel::AbrirOutroPainel(const QString& nome, qint32 idPainel,
                                 const std::function<void(IDashboardHost&)>& aoAbrir)
{
    return AbrirPainel(nome, idPainel, aoAbrir);
}

// Takes down what a stopped open left behind. It copes with a window that is already gone and with
// a busy window that was never loaded, so the handlers can call it whatever step failed.
void frmPainel::DesfazerAbertura(QPointer<frmPainel>& janela, bool ocupado)
{
    // Whatever stopped the open, the tree must find no busy window and no half-built dashboard.
    if (ocupado)
        frmProcessando::Descarregar();
    if (!janela)
        return;
    // Inside the main window a dashboard sits in an MDI subwindow. That frame is then what has to
    // go, and deleting it deletes the dashboard inside it.
    QWidget* alvo = janela;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(janela->parentWidget()))
        alvo = sub;
    // Closed first, so that a quick-filter pane it already filled is emptied.
    QPointer<QWidget> guarda = alvo;
    alvo->close();
    delete guarda.data();
}

// Activation can come while the dashboard is still being built. Until it is loaded nothing is done
// here, and AbrirPainel fills the quick filters itself.
void frmPainel::Form_Activate()
{
    if (m_carregado)
        CarregarFiltrosRapidos();
}

// The pane is used only if it is already loaded, so closing a dashboard does not bring one up.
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
    // The bars run along the bottom and right edges and leave the corner square to CantoBarras. Too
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
    // With a window of 800 by 600 pixels and bars 17 thick, the horizontal bar lies at y 583 and
    // is 783 wide, and the vertical one is 583 high. The 17 by 17 square in the corner belongs to
    // neither.
    m_hScroll->resize(largura - m_vScroll->width(), m_hScroll->height());
    if (m_hScroll->y() < 0)
        return;
    m_vScroll->resize(m_vScroll->width(), m_hScroll->y());
    // Objects are siblings of the bars and are raised as they load, so the bars are brought back
    // above them at each layout.
    m_hScroll->raise();
    m_vScroll->raise();
}

// The test is whether the bar itself was hidden. isVisible would also be false while only the
// window around it is not shown yet, and the focus would then go to the window.
void frmPainel::FocarCanvas()
{
    if (!m_vScroll->isHidden())
        m_vScroll->setFocus();
    else
        setFocus();
}

// The right button opens the dashboard's menu where it was released. The left one moves the focus
// to the canvas, after the press has been handled by the design controller.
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

// Qt's own handler treats a double click as another press. This one does not call it, so
// Form_MouseDown runs only once for the two clicks.
void frmPainel::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        FocarCanvas();
}

// Keeps the clicked point in twips and rebuilds the list of data sources before each showing, so
// the menu offers those that exist now. popup returns at once, so the point has to outlive this
// call and is held in members.
void frmPainel::AbrirMenuPainel(const QPoint& ponto)
{
    m_pontoCliqueX = TwipsPerPixel::toTwipsX(ponto.x());
    m_pontoCliqueY = TwipsPerPixel::toTwipsY(ponto.y());
    RecarregarFontesDados();
    m_menus->Painel()->popup(mapToGlobal(ponto));
}

// Rebuilds the menu items that insert a view, one for each data source. Element 0 is kept, and the
// new items are numbered from 1 in the order of the list.
void frmPainel::RecarregarFontesDados()
{
    const QString matriz = QStringLiteral("mnuOpcaoBases");
    for (QObject* item : m_controles.elements(matriz)) {
        // Deleting an action also takes it off the menus that show it.
        if (m_controles.entryOf(item)->index > 0)
            delete item;
    }
    QAction* separador = Menu(QStringLiteral("mnu02"));
    QMenu* submenu = Menu(QStringLiteral("mnuInserirVisao"))->menu();
    auto fontes = clsFonte_Dados::instance().Listar();
    // The separator shows only when at least one source follows it. If the list could not be read
    // it is hidden, and the method ends with the old items gone and no new ones.
    separador->setVisible(fontes && fontes->RecordCount() > 0);
    if (!fontes)
        return;
    for (int i = 1; !fontes->isEOF(); ++i, fontes->MoveNext()) {
        auto* item = new QAction(platform::ShownLine::cut(fontes->value(QStringLiteral("Nome")).toString()), submenu);
        item->setObjectName(matriz);
        submenu->addAction(item);
        Registrar(matriz, i, item, true);
        // The tag carries the number of the source, because the caption may be cut and so cannot
        // identify it.
        m_controles.setTag(item, QString::number(fontes->value(QStringLiteral("ID_Fonte_Dados")).toInt()));
    }
}

// Builds the controls of all the dashboard's stored objects. It returns false if the rows could
// not be read, if there are more objects than the limit, or if the window was closed meanwhile;
// objects left out for want of memory do not make it fail.
bool frmPainel::CarregarObjetos(qint32 pID_Painel)
{
    // A read that failed was reported (and may have closed the package): the dashboard does not open.
    auto linhas = clsPaineis_Objetos::instance().ListarPorID(pID_Painel);
    if (!linhas)
        return false;
    const LimitesPainel limites = LimitesPainel::Configurados();
    // The count is checked before anything is built, and a dashboard over the limit is refused
    // whole instead of being opened in part.
    if (linhas->RecordCount() > limites.objetos) {
        const QLocale local;
        platform::Services::instance().messageBox(
            modSistema::ObterTexto(Texto::PainelObjetosDemais) + QStringLiteral("\n\n")
                + modSistema::ObterTexto(Texto::RotuloObjetosPainel) + QLatin1Char(' ') + local.toString(linhas->RecordCount())
                + QLatin1Char('\n') + modSistema::ObterTexto(Texto::RotuloLimiteObjetos) + QLatin1Char(' ')
                + local.toString(limites.objetos),
            platform::vbExclamation | platform::vbOKOnly, modSistema::ObterTexto(Texto::Atencao));
        return false;
    }
    // The open yields to the event loop at least every slice (a view yields by itself, a picture while it decodes),
    // so that the program answers however many objects there are. The window may close meanwhile (the header's
    // Open closes every dashboard): the walk then stops and touches nothing of it.
    const QPointer<frmPainel> viva(this);
    QElapsedTimer fatia;
    fatia.start();
    // Lets events run, starts a new slice and tells whether the window still exists. The picture
    // cache gets the same function, so time it yields while decoding also restarts the slice.
    const auto ceder = [&fatia, &viva] {
        QCoreApplication::processEvents();
        fatia.restart();
        return !viva.isNull();
    };
    // The views, charts and pictures of this dashboard share one memory budget.
    MemoriaPainel memoria(limites.memoria);
    PictureCache imagens(limites.pixels, limites.tempoImagemMs, ceder, &memoria);
    // The texts of this dashboard share one budget for the characters they show, tokens or not.
    EscopoVariaveis textos;
    CubosRecusados recusados;
    // Each object goes through the same three steps: reserve its fixed cost, build it by its type,
    // then yield if the slice is used up. With objects of 8 ms each the elapsed time reads 8, 16
    // and 24, so the first yield comes after the third one.
    for (; !linhas->isEOF(); linhas->MoveNext()) {
        const QString tipo = linhas->value(QStringLiteral("Nome")).toString();
        // What an object holds whatever it shows (its controls, a view's cube object) counts before it is built: one
        // that would pass the limit is not built at all.
        if (!memoria.Reservar(MemoriaPainel::CustoObjeto(tipo)))
            recusados.AnotarObjeto(linhas->value(QStringLiteral("ID_Painel_Objeto")).toInt(), tipo,
                                   linhas->value(QStringLiteral("ID_Fonte_Dados")).toInt());
        else if (tipo == kTexto)
            CarregarTexto(*linhas, textos);
        else if (tipo == kTextoLigacao)
            CarregarTextoLigacao(*linhas, textos);
        else if (tipo == kImagem)
            CarregarImagem(*linhas, imagens, textos);
        else if (tipo == kForma)
            CarregarForma(*linhas);
        else
            CarregarVisaoOuGrafico(*linhas, recusados, memoria);
        // The window is tested before and after yielding, because a loader may itself have let
        // events run. When it has gone, only local variables may still be used.
        if (viva && fatia.elapsed() >= FatiaAberturaMs)
            ceder();
        if (!viva)
            return false;
    }
    // What the open left out or cut is said once, in one message.
    QString aviso = recusados.Vazio() ? QString() : recusados.Mensagem();
    if (textos.Esgotado())
        aviso += (aviso.isEmpty() ? QString() : QStringLiteral("\n\n"))
            + modSistema::ObterTexto(Texto::TextosCortadosLimitePainel).arg(QLocale().toString(qint64(textos.Orcamento())));
    if (!aviso.isEmpty())
        platform::Services::instance().messageBox(aviso, platform::vbExclamation | platform::vbOKOnly,
                                                  modSistema::ObterTexto(Texto::Atencao));
    // The message lets events run too, so the window is tested once more before the caller goes on
    // with it.
    return !viva.isNull();
}

void frmPainel::LigarEventosVisao(pivotcontrol::Quadrixtended* visao)
{
    ControladoresPainel::LigarEventosVisao(visao);
    // A press on the view's empty area moves it in design mode.
    m_desenho->LigarVisao(visao);
}

void frmPainel::LigarEventosGrafico(charts::ChartControl* grafico)
{
    m_desenho->LigarGrafico(grafico);
}

QString frmPainel::EstadoItem(const QString& texto) const { return Visoes().Propagacao().EstadoItem(texto); }

// The chart selection is opened by the timer 200 ms later, after the menu's handler has returned.
// Another click within that time starts the wait again, so the selection still opens once.
void frmPainel::mnuExibirGrafico_Click() { m_tmrPopUpMenu->start(); }
void frmPainel::tmrPopUpMenu_Timer()
{
    // The timer repeats by default and is stopped first, or the selection would be asked for again
    // at each interval.
    m_tmrPopUpMenu->stop();
    frmGrafico::MostrarSelecao(this);
}

namespace {

// Starts from the font the label already has, so whatever the row does not store stays as in the
// model. A size that is missing, zero or negative keeps the model's size, since Qt accepts only
// sizes above zero.
void aplicarFonte(QLabel* rotulo, const platform::ado::Recordset& linha)
{
    QFont fonte = rotulo->font();
    fonte.setFamily(linha.value(QStringLiteral("Fonte")).toString());
    const double tamanho = linha.value(QStringLiteral("Fonte_Tamanho")).toDouble();
    if (tamanho > 0)
        fonte.setPointSizeF(tamanho);
    fonte.setBold(linha.value(QStringLiteral("Fonte_Negrito")).toBool());
    fonte.setItalic(linha.value(QStringLiteral("Fonte_Italico")).toBool());
    fonte.setUnderline(linha.value(QStringLiteral("Fonte_Sublinhado")).toBool());
    rotulo->setFont(fonte);
}

} // namespace

QString frmPainel::TextoMostrado(const platform::ado::Recordset& linha, EscopoVariaveis& textos)
{
    // The text is read only as far as it may show; one that goes on past that shows cut.
    const qsizetype leitura = textos.Leitura();
    const QString lido =
        clsPaineis_Objetos::instance().LerTexto(linha.value(QStringLiteral("ID_Painel_Objeto")).toInt(), leitura);
    // A text that comes back as long as the limit is taken to go on beyond it: with a limit of
    // 1000, one of 999 characters counts as whole and one of 1000 as cut.
    return textos.Substituir(lido, lido.size() >= leitura);
}

// Builds one text object from its row. The row's own font, colour and alignment are applied first
// and the marker afterwards, so that the marker's colouring has the last word.
void frmPainel::CarregarTexto(const platform::ado::Recordset& linha, EscopoVariaveis& textos)
{
    auto* rotulo = static_cast<QLabel*>(CarregarElemento(kTexto));
    PosicionarDaLinha(rotulo, linha);
    rotulo->setText(TextoMostrado(linha, textos));
    aplicarFonte(rotulo, linha);
    // If the stored colour cannot be read, the label keeps the colour it was copied with from
    // element 0.
    definirCor(rotulo, QPalette::WindowText, corDaLinha(linha.value(QStringLiteral("Cor")), corDe(rotulo, QPalette::WindowText)));
    rotulo->setAlignment(ObjetoPainel::AlinhamentoRotulo(linha.value(QStringLiteral("Alinhamento")).toInt()));
    rotulo->raise();
    clsObjetos& slot = SlotDoControle(rotulo);
    slot.ID_Painel_Objeto_Base = linha.value(QStringLiteral("ID_Painel_Objeto_Base")).toInt();
    slot.ID_Marcador = linha.value(QStringLiteral("ID_Marcador")).toInt();
    slot.Visivel = linha.value(QStringLiteral("Visivel")).toBool();
    // The marker is copied into the slot before ColorirTexto is called, since that call works from
    // the slot.
    Marcadores::CopiarMarcador(slot, slot.ID_Marcador);
    Marcadores::ColorirTexto(rotulo, slot);
    rotulo->setVisible(slot.Visivel);
}

// Differs from a plain text in three ways: the slot also takes the target dashboard, the alignment
// stays that of element 0, and the label takes its size from its caption, so the stored width and
// height do not last.
void frmPainel::CarregarTextoLigacao(const platform::ado::Recordset& linha, EscopoVariaveis& textos)
{
    auto* rotulo = static_cast<QLabel*>(CarregarElemento(kTextoLigacao));
    PosicionarDaLinha(rotulo, linha);
    rotulo->setText(TextoMostrado(linha, textos));
    aplicarFonte(rotulo, linha);
    definirCor(rotulo, QPalette::WindowText, corDaLinha(linha.value(QStringLiteral("Cor")), corDe(rotulo, QPalette::WindowText)));
    // The link cursor is for view mode; the mode switch gives it.
    rotulo->unsetCursor();
    rotulo->raise();
    clsObjetos& slot = SlotDoControle(rotulo);
    slot.ID_Painel_Objeto_Base = linha.value(QStringLiteral("ID_Painel_Objeto_Base")).toInt();
    slot.ID_Painel_Ligacao = linha.value(QStringLiteral("ID_Painel_Ligacao")).toString();
    slot.ID_Marcador = linha.value(QStringLiteral("ID_Marcador")).toInt();
    slot.Visivel = linha.value(QStringLiteral("Visivel")).toBool();
    Marcadores::CopiarMarcador(slot, slot.ID_Marcador);
    Marcadores::ColorirTexto(rotulo, slot);
    // The label sizes itself to its caption, last: taking its size polishes it, and under the skin's
    // style sheet a later polish puts back the colours it had then.
    ajustarAutoSize(rotulo);
    rotulo->setVisible(slot.Visivel);
}

// Builds one picture object. The control is held in a QPointer because decoding lets events run,
// and a return without a control leaves no slot touched here.
void frmPainel::CarregarImagem(const platform::ado::Recordset& linha, PictureCache& imagens, EscopoVariaveis& textos)
{
    const QPointer<PictureControl> imagem = static_cast<PictureControl*>(CarregarElemento(kImagem));
    PosicionarDaLinha(imagem, linha);
    const QString nome = linha.value(QStringLiteral("Nome_Imagem")).toString();
    const QString arquivo = ArquivoTemp::Caminho(nome);
    if (!arquivo.isEmpty()) {
        // The control has been placed by now, so the size handed to the cache is the one this
        // object has on the dashboard and not that of the model.
        const PictureCache::Picture figura = imagens.Load(arquivo, imagem->ShownSize());
        // The window closed while the picture decoded: the picture went with it.
        if (!imagem)
            return;
        // The note is a text the dashboard shows: it counts against the texts' budget.
        const auto anotar = [&](Texto porque) {
            imagem->setNote(textos.Mostrar(nome + QLatin1Char('\n') + modSistema::ObterTexto(porque)));
        };
        // A picture that passes a limit shows its name and the reason in its place. With any other
        // result, as with an empty path, the control keeps what it was copied with and says
        // nothing.
        if (figura.result == PictureCache::Result::Shown)
            imagem->setPicture(figura.image, arquivo, figura.fileSize);
        else if (figura.result == PictureCache::Result::OverBudget)
            anotar(Texto::ImagemNaoExibidaLimitePixels);
        else if (figura.result == PictureCache::Result::TooCostly)
            anotar(Texto::ImagemNaoExibidaDecodificacao);
        else if (figura.result == PictureCache::Result::OverMemory)
            anotar(Texto::ImagemNaoExibidaLimiteMemoria);
    }
    imagem->raise();
    const bool visivel = linha.value(QStringLiteral("Visivel")).toBool();
    imagem->setVisible(visivel);
    clsObjetos& slot = SlotDoControle(imagem);
    slot.ID_Painel_Objeto_Base = linha.value(QStringLiteral("ID_Painel_Objeto_Base")).toInt();
    slot.ID_Painel_Ligacao = linha.value(QStringLiteral("ID_Painel_Ligacao")).toString();
    slot.Visivel = visivel;
}

// Builds one shape: a label whose background is the shape and whose frame is its border.
void frmPainel::CarregarForma(const platform::ado::Recordset& linha)
{
    auto* forma = static_cast<QLabel*>(CarregarElemento(kForma));
    PosicionarDaLinha(forma, linha);
    definirCor(forma, QPalette::Window, corDaLinha(linha.value(QStringLiteral("Cor")), corDe(forma, QPalette::Window)));
    if (linha.value(QStringLiteral("Borda")).toBool()) {
        forma->setFrameShape(QFrame::Box);
        forma->setLineWidth(1);
    } else {
        forma->setFrameShape(QFrame::NoFrame);
    }
    // Shapes go to the bottom while texts, links and pictures are raised, so a shape lies behind
    // them whatever the order of the rows. Among shapes, one loaded later lies beneath those
    // before it.
    forma->lower();
    const bool visivel = linha.value(QStringLiteral("Visivel")).toBool();
    forma->setVisible(visivel);
    clsObjetos& slot = SlotDoControle(forma);
    slot.ID_Painel_Objeto_Base = linha.value(QStringLiteral("ID_Painel_Objeto_Base")).toInt();
    slot.Visivel = visivel;
}
