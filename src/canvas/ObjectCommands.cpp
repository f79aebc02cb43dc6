/*
 * Connects a dashboard window's menu items and the mouse releases on its objects to handlers that
 * open menus, follow links, delete objects and insert new ones. A release arrives through the
 * event filter and a menu choice through Executar, and both run their handler inside Protegido. An
 * object is a control whose tag holds the row id, a row reached through the shared
 * clsPaineis_Objetos instance, and a slot in the window found by that id. Insertion therefore
 * stores the row first, and only then tags the control and fills the slot. Object menu commands
 * work on the window's current control.
 */
#include "canvas/ObjectCommands.h"

#include "canvas/frmPropriedades.h"
#include "core/ArquivoLigado.h"
#include "core/modSistema.h"
#include "datasources/frmFonteDados.h"
#include "pivot/PivotCube.h"
#include "pivotcontrol/Quadrixtended.h"
#include "platform/Color.h"
#include "platform/RuntimeError.h"
#include "platform/Services.h"
#include "platform/TwipsPerPixel.h"
#include "platform/VbCompat.h"
#include "platform/WaitCursor.h"
#include "repository/clsPaineis.h"
#include "repository/clsPaineis_Objetos.h"
#include "ui/IDashboardHost.h"
#include "ui/MenusPainel.h"
#include "ui/TiposObjeto.h"
#include "ui/mdlPublic.h"
#include "views/Marcadores.h"
#include "views/ViewController.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QSet>
#include <QUrl>

using platform::TwipsPerPixel;

namespace {

using namespace TiposObjeto;

// Side of a new view, twips.
constexpr qint32 LadoVisao = 5000;

// The colours a new view starts with.
constexpr qint32 Branco = 0xFFFFFF;
constexpr qint32 CorCampos = 10910312;
constexpr qint32 CorCabecalhos = 12153171;
constexpr qint32 CorGrade = 14737632;
constexpr qint32 CorTotais = 15724527;

// The colour columns are text, so a colour is stored as its plain decimal value: 0xC0C0C0 becomes
// "12632256".
QString decimal(qint32 cor)
{
    return QString::number(cor);
}

// The ten colours of a new view: the control's setter, the row's column, the colour.
struct CorVisaoNova {
    // Pointers to members let one table entry serve both the control and the row, so an entry
    // needs a setter and a column that mean the same colour.
    void (pivotcontrol::Quadrixtended::*aplicar)(qint32);
    QString clsPaineis_Objetos::*coluna;
    qint32 cor;
};
// ArrumarVisaoNova walks this table to paint the control and GravarVisaoNova walks it to fill the
// row. A colour changed here therefore changes in both places, and the view looks the same when it
// is rebuilt from its row.
const CorVisaoNova CoresVisaoNova[] = {
    {&pivotcontrol::Quadrixtended::setBackColor, &clsPaineis_Objetos::BackColor, Branco},
    {&pivotcontrol::Quadrixtended::setCubeBackColor, &clsPaineis_Objetos::CubeBackColor, Branco},
    {&pivotcontrol::Quadrixtended::setFieldsBackColor, &clsPaineis_Objetos::FieldsBackColor, CorCampos},
    {&pivotcontrol::Quadrixtended::setFieldsForeColor, &clsPaineis_Objetos::FieldsForeColor, Branco},
    {&pivotcontrol::Quadrixtended::setHeadingsBackColor, &clsPaineis_Objetos::HeadingsBackColor, CorCabecalhos},
    {&pivotcontrol::Quadrixtended::setHeadingsForeColor, &clsPaineis_Objetos::HeadingsForeColor, Branco},
    {&pivotcontrol::Quadrixtended::setGridColor, &clsPaineis_Objetos::GridColor, CorGrade},
    {&pivotcontrol::Quadrixtended::setTotalsBackColor, &clsPaineis_Objetos::TotalsBackColor, CorTotais},
    {&pivotcontrol::Quadrixtended::setFilteredFieldBackColor, &clsPaineis_Objetos::FilteredFieldBackColor, CorCampos},
    {&pivotcontrol::Quadrixtended::setFilteredFieldForeColor, &clsPaineis_Objetos::FilteredFieldForeColor, Branco},
};

} // namespace

// The template is defined here and not in the header, which works because it is private and used
// only in this source file.
template <typename F>
void ObjectCommands::Protegido(const char* rotina, F&& f)
{
    // The window is passed along with the handler's name, so a failure can be reported against the
    // routine it came from.
    mdlPublic::Protegido(m_painel->Janela(), QString::fromLatin1(rotina), std::forward<F>(f));
}

// The window must already have its menus and element 0 of the link texts when this runs: the
// pointer for linked pictures is copied from that element, and the menu items are looked up and
// connected at once.
ObjectCommands::ObjectCommands(IDashboardHost* painel)
    : m_painel(painel)
    , m_cursorLigacao(painel->lblTextoLigacao(0)->cursor())
{
    // The table is static because the lambdas below keep a reference to its entries; a local array
    // would be gone by the time an item is triggered.
    static const Comando comandos[] = {
        {"mnuExcluir", "mnuExcluir_Click", &ObjectCommands::mnuExcluir_Click},
        {"mnuPropriedades", "mnuPropriedades_Click", &ObjectCommands::mnuPropriedades_Click},
        {"mnuPropriedadesGrafico", "mnuPropriedadesGrafico_Click", &ObjectCommands::mnuPropriedadesGrafico_Click},
        {"mnuPropriedadesPainel", "mnuPropriedadesPainel_Click", &ObjectCommands::mnuPropriedadesPainel_Click},
        {"mnuAdicionarFonteDados", "mnuAdicionarFonteDados_Click", &ObjectCommands::mnuAdicionarFonteDados_Click},
        {"mnuInserirTexto", "mnuInserirTexto_Click", &ObjectCommands::mnuInserirTexto_Click},
        {"mnuInserirTextoLigacao", "mnuInserirTextoLigacao_Click", &ObjectCommands::mnuInserirTextoLigacao_Click},
        {"mnuInserirImagem", "mnuInserirImagem_Click", &ObjectCommands::mnuInserirImagem_Click},
        {"mnuInserirForma", "mnuInserirForma_Click", &ObjectCommands::mnuInserirForma_Click},
    };
    // With this object as the context of the connection, Qt drops the connection when the object
    // is destroyed, so a menu that outlives it calls nothing.
    for (const Comando& c : comandos)
        connect(m_painel->Menu(QString::fromLatin1(c.item)), &QAction::triggered, this, [this, &c] { Executar(c); });

    // The data sources are loaded afresh at each opening; their submenu reports which element was
    // chosen. The marker options are the views' (shared by the text menus).
    static const ComandoMatriz matrizes[] = {
        {"mnuInserirVisao", "mnuOpcaoBases", "mnuOpcaoBases_Click", &ObjectCommands::mnuOpcaoBases_Click},
    };
    // The connection is made on the submenu and not on its items, so items added or replaced later
    // are covered without connecting again.
    for (const ComandoMatriz& c : matrizes) {
        connect(m_painel->Menu(QString::fromLatin1(c.submenu))->menu(), &QMenu::triggered, this,
                [this, &c](QAction* acao) { Executar(c, acao); });
    }
}

// Runs the command of a plain menu item; the member pointer from the table is called on this
// object within the event boundary.
void ObjectCommands::Executar(const Comando& comando)
{
    const auto membro = comando.membro;
    Protegido(comando.rotina, [this, membro] { (this->*membro)(); });
}

// Finds which array element the action is and passes its index to the command. QMenu::triggered
// reports any action of the submenu, so one that is unregistered, belongs to another array or has
// index 0 or less is ignored.
void ObjectCommands::Executar(const ComandoMatriz& comando, QAction* acao)
{
    const ControlRegistry::Entry* e = m_painel->Controles().entryOf(acao);
    if (!e || e->name != QLatin1String(comando.matriz) || e->index <= 0)
        return;
    // Member and index are copied before the call, so the handler does not depend on the registry
    // entry, which may change while it runs.
    const auto membro = comando.membro;
    const int indice = e->index;
    Protegido(comando.rotina, [this, membro, indice] { (this->*membro)(indice); });
}

// Views and charts are passed over silently, as their releases are not handled here. Calling this
// twice for one control does no harm, since Qt keeps a single installation of the same filter.
void ObjectCommands::LigarObjeto(const QString& tipo, QWidget* controle)
{
    if (tipo == kTexto || tipo == kTextoLigacao || tipo == kImagem || tipo == kForma)
        controle->installEventFilter(this);
}

// Turns a mouse release on a registered control into the handler for its kind. The kind comes from
// the registry entry's name and not from the widget class, because texts, link texts and shapes
// may share one class.
bool ObjectCommands::eventFilter(QObject* alvo, QEvent* evento)
{
    if (evento->type() != QEvent::MouseButtonRelease)
        return false;
    const ControlRegistry::Entry* e = m_painel->Controles().entryOf(alvo);
    if (!e)
        return false;
    // Name, index and button are copied out first: a handler can open a dashboard or show a
    // message, and the entry may be gone when it returns.
    const QString tipo = e->name;
    const int indice = e->index;
    const Qt::MouseButton botao = static_cast<QMouseEvent*>(evento)->button();
    // The guarded pointer becomes null if the control is destroyed during the handler. Returning
    // true then stops Qt from delivering the event to a dead object; otherwise false lets the
    // control process its release as usual.
    const QPointer<QObject> vivo(alvo);
    if (tipo == kTexto)
        Protegido("lblTexto_MouseUp", [&] { lblTexto_MouseUp(indice, botao); });
    else if (tipo == kTextoLigacao)
        Protegido("lblTextoLigacao_MouseUp", [&] { lblTextoLigacao_MouseUp(indice, botao); });
    else if (tipo == kImagem)
        Protegido("picImagem_MouseUp", [&] { picImagem_MouseUp(indice, botao); });
    else if (tipo == kForma)
        Protegido("shpForma_MouseUp", [&] { shpForma_MouseUp(indice, botao); });
    // An object that went away while its release was handled hears nothing more of it.
    return !vivo;
}

// ---------------------------------------------------------------------------------------------
// Mouse releases

void ObjectCommands::lblTexto_MouseUp(int Index, Qt::MouseButton Button)
{
    // A text has no link, so a left release does nothing; outside design mode the right button
    // does nothing either.
    if (Button == Qt::RightButton && m_painel->EmModoEdicao())
        AbrirMenuObjeto(m_painel->lblTexto(Index), Texto::ObjetoTexto, true);
}

void ObjectCommands::lblTextoLigacao_MouseUp(int Index, Qt::MouseButton Button)
{
    // The mode decides which button counts: left follows the link while viewing, right opens the
    // menu while designing. The other two combinations are ignored, so a link cannot fire while
    // the object is being arranged.
    if (Button == Qt::LeftButton && !m_painel->EmModoEdicao())
        SeguirLigacao(m_painel->lblTextoLigacao(Index), false);
    else if (Button == Qt::RightButton && m_painel->EmModoEdicao())
        AbrirMenuObjeto(m_painel->lblTextoLigacao(Index), Texto::ObjetoTextoLigacao, true);
}

void ObjectCommands::picImagem_MouseUp(int Index, Qt::MouseButton Button)
{
    // Same split by mode as for link texts, but the true passed here also makes SeguirLigacao
    // refresh the picture's pointer.
    if (Button == Qt::LeftButton && !m_painel->EmModoEdicao())
        SeguirLigacao(m_painel->Elemento(kImagem, Index), true);
    else if (Button == Qt::RightButton && m_painel->EmModoEdicao())
        AbrirMenuObjeto(m_painel->Elemento(kImagem, Index), Texto::Imagem, false);
}

void ObjectCommands::shpForma_MouseUp(int Index, Qt::MouseButton Button)
{
    if (Button == Qt::RightButton && m_painel->EmModoEdicao())
        AbrirMenuObjeto(m_painel->shpForma(Index), Texto::Forma, false);
}

// Prepares the one object menu shared by the four kinds and opens it at the mouse. Visibility is
// set again at each opening because the previous opening may have been for another kind.
void ObjectCommands::AbrirMenuObjeto(QWidget* controle, Texto textoTipo, bool comMarcadores)
{
    // An index without a control raises error 340, which the event boundary around the mouse
    // handler receives.
    if (!controle)
        throw platform::RuntimeError(340, QStringLiteral("Control array element doesn't exist"));
    // The menu's commands find their object through this, so it has to be set before the menu
    // opens; popup returns at once and the command runs later.
    m_painel->setControle(controle);

    // Every top-level item after the kind's name and its separator: nothing another kind showed stays.
    static const QSet<QString> sempre = {QStringLiteral("mnuPropriedades"), QStringLiteral("mnu12"),
                                         QStringLiteral("mnuExcluir")};
    static const QSet<QString> marcadores = {QStringLiteral("mnuMarcador"), QStringLiteral("mnu08")};
    const QList<QAction*> itens = m_painel->mnuObjeto()->actions();
    // Counting starts at 2 to leave the kind's name and its separator alone. For a picture
    // mnuMarcador ends up hidden; for a text it is shown, as comMarcadores is true.
    for (qsizetype i = 2; i < itens.size(); ++i) {
        const QString nome = itens[i]->objectName();
        itens[i]->setVisible(sempre.contains(nome) || (comMarcadores && marcadores.contains(nome)));
    }
    if (comMarcadores) {
        m_painel->Menu(QStringLiteral("mnuConfigurarMarcadores"))->setVisible(true);
        m_painel->Menu(QStringLiteral("mnuNenhumMarcador"))->setVisible(true);
        const qint32 id = m_painel->TagDe(controle).toInt();
        // The marker options are loaded from the slot of this object, so the submenu reflects its
        // own marker and not that of the object opened before.
        m_painel->CarregarOpcoesMarcador(m_painel->PosicaoInicial(m_painel->IndicePosicaoInicial(id, false)).ID_Marcador);
    } else {
        m_painel->Menu(QStringLiteral("mnuConfigurarMarcadores"))->setVisible(false);
        m_painel->Menu(QStringLiteral("mnu07"))->setVisible(false);
    }
    MenusPainel::HabilitarItensEdicao(*m_painel, m_painel->EmModoEdicao());
    QAction* tipo = m_painel->Menu(QStringLiteral("mnuTipoObjeto"));
    tipo->setText(modSistema::ObterTexto(textoTipo));
    // Passing the kind's item as the second argument makes Qt place the menu so that this item
    // lies at the mouse position.
    m_painel->mnuObjeto()->popup(QCursor::pos(), tipo);
}

// ---------------------------------------------------------------------------------------------
// Links

void ObjectCommands::SeguirLigacao(QWidget* controle, bool imagem)
{
    // Refreshes the link from the object's row, then opens what it names according to TipoLigacao:
    // a file, another dashboard or a web address. A link of another type, such as none at all,
    // opens nothing.
    if (!controle)
        throw platform::RuntimeError(340, QStringLiteral("Control array element doesn't exist"));
    const qint32 id = m_painel->TagDe(controle).toInt();
    clsObjetos& slot = m_painel->PosicaoInicial(m_painel->IndicePosicaoInicial(id, false));
    // A link changed in the properties is in the row already; the slot follows it.
    auto& objetos = clsPaineis_Objetos::instance();
    // The shared instance still holds whatever row was used last, so the id is set and the row
    // read before the link is taken from it.
    objetos.ID_Painel_Objeto = id;
    objetos.Consultar();
    if (objetos.ID_Painel_Ligacao != slot.ID_Painel_Ligacao)
        slot.ID_Painel_Ligacao = objetos.ID_Painel_Ligacao;
    // A copy and not a reference, so the text stays valid even if opening the target changes the
    // window's slots.
    const QString ligacao = slot.ID_Painel_Ligacao;
    if (imagem) {
        // A picture shows the link pointer only while it has a link. If the link was removed in
        // the properties, this click restores the plain pointer and then opens nothing.
        if (ligacao.isEmpty())
            controle->unsetCursor();
        else
            controle->setCursor(m_cursorLigacao);
    }
    const QString tipo = modSistema::TipoLigacao(ligacao);
    if (tipo == QStringLiteral("Arquivo"))
        AbrirArquivo(ligacao);
    else if (tipo == QStringLiteral("Painel"))
        AbrirPainelLigado(ligacao);
    else if (tipo == QStringLiteral("URL"))
        AbrirEndereco(ligacao);
}

// Lets ArquivoLigado judge the link before anything is opened. The file opened is the path it
// returned in caminho, not the text of the link.
void ObjectCommands::AbrirArquivo(const QString& ligacao)
{
    QString caminho;
    QString tipo;
    switch (ArquivoLigado::Verificar(ligacao, &caminho, &tipo)) {
    case ArquivoLigado::Situacao::Ausente:
        Avisar(Texto::ArquivoNaoEncontrado);
        break;
    case ArquivoLigado::Situacao::Recusado:
        // A file refused for its type names the type the desktop would have taken it for.
        if (tipo.isEmpty())
            Avisar(Texto::ArquivoBloqueadoSeguranca);
        else
            platform::Services::instance().messageBox(modSistema::ObterTexto(Texto::TipoArquivoNaoPermitido) + QLatin1Char(' ') + tipo,
                                                      platform::vbExclamation | platform::vbOKOnly, modSistema::ObterTexto(Texto::Atencao));
        break;
    case ArquivoLigado::Situacao::Permitido:
        if (!platform::Services::instance().openFile(caminho))
            Avisar(Texto::FalhaAbrirEndereco);
        break;
    }
}

// A link without a scheme, such as a bare host name, parses as a path with an empty host and ends
// in the message. So does another scheme such as ftp.
void ObjectCommands::AbrirEndereco(const QString& ligacao)
{
    // Only a well-formed web address reaches the desktop; nothing of it is ever read by a shell.
    const QUrl endereco(ligacao, QUrl::StrictMode);
    const QString esquema = endereco.scheme().toLower();
    const bool valido = endereco.isValid() && !endereco.host().isEmpty() &&
                        (esquema == QStringLiteral("http") || esquema == QStringLiteral("https"));
    // The desktop is asked only when the checks pass, because || stops at the first true side; a
    // refusal by the desktop gives the same message.
    if (!valido || !platform::Services::instance().openUrl(endereco))
        Avisar(Texto::FalhaAbrirEndereco);
}

void ObjectCommands::AbrirPainelLigado(const QString& ligacao)
{
    // A number beyond any id names no dashboard, as a deleted one does.
    qint32 idPainel = 0;
    // CLng raises an error for text that is not a number or does not fit 32 bits: 3000000000 is
    // above 2147483647, so it becomes 0.
    try {
        idPainel = platform::VbCompat::CLng(platform::Variant(ligacao));
    } catch (const platform::RuntimeError&) {
        idPainel = 0;
    }
    m_painel->AbrirOutroPainel(clsPaineis::instance().ObterNome(idPainel), idPainel);
}

// ---------------------------------------------------------------------------------------------
// Object menu commands

void ObjectCommands::mnuExcluir_Click()
{
    // Deletes the current object's row, slot and control, and for a chart also those of the view
    // that feeds it. Does nothing when there is no current control or it is not registered.
    QWidget* controle = m_painel->Controle();
    const ControlRegistry::Entry* e = controle ? m_painel->Controles().entryOf(controle) : nullptr;
    if (!e)
        return;
    // Kind and id are copied because the entry belongs to the control deleted below, yet both are
    // needed after that.
    const QString tipo = e->name;
    const qint32 id = e->tag.toInt();
    auto& objetos = clsPaineis_Objetos::instance();
    // The base view is looked up while the chart's row still exists, since its id is needed after
    // the row is gone. Other kinds take 0, which skips the second deletion.
    const qint32 base = tipo == kGrafico ? objetos.ObterCuboVinculado(id) : 0;

    // A refused deletion was shown by the repository; the object still leaves the window, and its
    // row brings it back the next time the dashboard opens.
    objetos.ID_Painel_Objeto = id;
    objetos.Excluir();
    m_painel->IndicePosicaoInicial(id, true);
    delete controle;
    m_painel->ShowHandles(false);

    // A chart's hidden base view goes with it; a base view without a control leaves only its row and slot.
    if (tipo == kGrafico && base > 0) {
        objetos.ID_Painel_Objeto = base;
        objetos.Excluir();
        m_painel->IndicePosicaoInicial(base, true);
        // The base view is searched among the window's controls by id; a negative position means
        // it has no control here.
        const int posicao = m_painel->IndiceGeral(base);
        if (posicao >= 0)
            delete m_painel->Controles().at(posicao).object.data();
    }
    // The quick filters are rebuilt only for views and charts, once the controls are gone, so that
    // they no longer count the deleted one.
    if (tipo == kVisao || tipo == kGrafico)
        m_painel->CarregarFiltrosRapidos();
}

void ObjectCommands::mnuPropriedades_Click()
{
    if (!m_painel->Controle())
        return;
    const qint32 id = m_painel->TagDe(m_painel->Controle()).toInt();
    const clsObjetos& slot = m_painel->PosicaoInicial(m_painel->IndicePosicaoInicial(id, false));
    // The marker values travel through static members of the form, so they must be filled before
    // Mostrar opens it.
    frmPropriedades::MarcadorAtualNome = slot.Marcador_Nome;
    frmPropriedades::MarcadorAtualVermelho = slot.Marcador_Vermelho;
    frmPropriedades::MarcadorAtualVerde = slot.Marcador_Verde;
    frmPropriedades::MarcadorAtualCorRuim = slot.Marcador_Cor_Ruim;
    frmPropriedades::MarcadorAtualCorRegular = slot.Marcador_Cor_Regular;
    frmPropriedades::MarcadorAtualCorBom = slot.Marcador_Cor_Bom;
    frmPropriedades::Mostrar(m_painel, 0, id);
}

void ObjectCommands::mnuPropriedadesGrafico_Click()
{
    if (!m_painel->Controle())
        return;
    // Mostrar takes the dashboard id second and the object id third; the one that does not apply
    // is 0. Unlike mnuPropriedades_Click, this passes on no marker values.
    frmPropriedades::Mostrar(m_painel, 0, m_painel->TagDe(m_painel->Controle()).toInt());
}

// ---------------------------------------------------------------------------------------------
// Canvas menu commands

void ObjectCommands::mnuPropriedadesPainel_Click()
{
    // The window's tag is one character followed by the dashboard id, so mid(1) drops the first: a
    // tag of one letter and 12 gives 12.
    frmPropriedades::Mostrar(m_painel, m_painel->Tag().mid(1).toInt(), 0);
}

void ObjectCommands::mnuAdicionarFonteDados_Click()
{
    frmFonteDados::Mostrar();
}

void ObjectCommands::mnuInserirTexto_Click()
{
    InserirObjeto(kTexto);
}

void ObjectCommands::mnuInserirTextoLigacao_Click()
{
    InserirObjeto(kTextoLigacao);
}

void ObjectCommands::mnuInserirImagem_Click()
{
    InserirObjeto(kImagem);
}

void ObjectCommands::mnuInserirForma_Click()
{
    InserirObjeto(kForma);
}

bool ObjectCommands::LimiteAtingido() const
{
    // The comparison is >=, so a window with 249 controls takes one more and a window with 250
    // takes none.
    return m_painel->Controles().count() >= LimiteControles;
}

// An object raised on insertion lies above the scroll bars, so they are raised again after it.
void ObjectCommands::TrazerBarrasFrente()
{
    m_painel->HScroll1()->raise();
    m_painel->VScroll1()->raise();
}

// Creates the control at the clicked point, writes its row, and ties both together with the new
// id. Past the control limit it returns without a message.
void ObjectCommands::InserirObjeto(const QString& tipo)
{
    if (LimiteAtingido())
        return;
    QWidget* novo = m_painel->CarregarElemento(tipo);
    novo->move(TwipsPerPixel::toPixelsX(m_painel->PontoCliqueX()), TwipsPerPixel::toPixelsY(m_painel->PontoCliqueY()));
    if (tipo == kTextoLigacao)
        novo->unsetCursor();
    // A shape goes behind the other objects so that it can serve as their background; the other
    // kinds go on top.
    if (tipo == kForma)
        novo->lower();
    else
        novo->raise();
    novo->show();

    // The control is placed relative to the visible area, but the row stores the place on the
    // whole canvas. A click at 3000 twips with the bar at 1500 stores 4500, while the control sits
    // at 3000, which is pixel 200 at 15 twips to the pixel.
    const qint32 x = m_painel->PontoCliqueX() + m_painel->HScroll1()->value();
    const qint32 y = m_painel->PontoCliqueY() + m_painel->VScroll1()->value();
    auto& objetos = clsPaineis_Objetos::instance();
    // The instance is shared, so it is cleared first; otherwise columns not set below would keep
    // the values of the row used before.
    objetos.Limpar();
    objetos.ID_Painel = m_painel->Tag().mid(1).toInt();
    objetos.Nome = tipo;
    objetos.Posicao_X = x;
    objetos.Posicao_Y = y;
    // Rows hold sizes in twips, so the control's pixels are converted back: 100 pixels wide is
    // 1500 at 15 twips to the pixel.
    objetos.Largura = TwipsPerPixel::toTwipsX(novo->width());
    objetos.Altura = TwipsPerPixel::toTwipsY(novo->height());
    if (tipo == kTexto || tipo == kTextoLigacao) {
        const bool ligacao = tipo == kTextoLigacao;
        objetos.Texto = static_cast<QLabel*>(novo)->text();
        objetos.Fonte = QStringLiteral("Segoe UI");
        objetos.Fonte_Tamanho = ligacao ? 12 : 18;
        objetos.Fonte_Sublinhado = ligacao;
        objetos.Cor = decimal(ligacao ? 0xD09208 : 0x808080);
    } else if (tipo == kForma) {
        objetos.Cor = decimal(0xC0C0C0);
    }
    objetos.ID_Marcador = 1;
    objetos.ID_Meta = 1;
    objetos.Visivel = true;
    // A refused row leaves no object behind: the control would carry the id of another row.
    if (!objetos.Incluir()) {
        delete novo;
        return;
    }
    // Incluir leaves the new row's id in the shared instance. It is read at once, before another
    // use of the instance can replace it.
    const qint32 id = objetos.ID_Painel_Objeto;
    m_painel->DefinirTag(novo, QString::number(id));
    clsObjetos& slot = m_painel->PosicaoInicial(m_painel->IndicePosicaoInicial(id, false));
    // The slot repeats the canvas position from the row and not the control's own, which depends
    // on how far the window was scrolled.
    slot.ID = id;
    slot.X_Inicial = x;
    slot.Y_Inicial = y;
    slot.Visivel = true;
    if (tipo == kTextoLigacao || tipo == kImagem)
        slot.ID_Painel_Ligacao.clear();
    TrazerBarrasFrente();
}

// Inserts a view on the cube of the chosen data source. The cube is checked before the control
// limit, so a missing cube is reported even on a full window.
void ObjectCommands::mnuOpcaoBases_Click(int Index)
{
    QString fonte;
    const QString cubo = CuboDaOpcao(Index, &fonte);
    if (cubo.isEmpty() || LimiteAtingido())
        return;

    auto* visao = static_cast<pivotcontrol::Quadrixtended*>(m_painel->CarregarElemento(kVisao));
    const platform::WaitCursor espera;
    m_painel->LigarEventosVisao(visao);
    // The password has to be in place before Load opens the cube file.
    visao->setPassword(modSistema::SenhaCubo);
    // A file the grid refuses leaves the view without fields, as on the dashboard's load.
    visao->Load(cubo);
    {
        // Nothing is stored back while the view is set up: the two stores below are the only ones.
        const pivot::EventSuppressor quieto(ViewController::Cubo(visao));
        ArrumarVisaoNova(visao);
        const qint32 x = m_painel->PontoCliqueX() + m_painel->HScroll1()->value();
        const qint32 y = m_painel->PontoCliqueY() + m_painel->VScroll1()->value();
        // The row comes before the registration because the tag, the selected items and the slot
        // all need its id; without a row the view is removed again.
        if (!GravarVisaoNova(fonte.toInt(), x, y)) {
            delete visao;
            return;
        }
        RegistrarVisaoNova(visao, clsPaineis_Objetos::instance().ID_Painel_Objeto, x, y);
        visao->CollapseAll();
    }
    // Runs after the block above has ended, when the cube's events are no longer held back.
    m_painel->CarregarFiltrosRapidos();
    TrazerBarrasFrente();
}

// The option's tag is both the data source id and the name of its cube: a tag of 7 means 7.cub in
// the temporary folder. It is stored in fonte even when the result is empty.
QString ObjectCommands::CuboDaOpcao(int Index, QString* fonte)
{
    QObject* opcao = m_painel->Controles().control(QStringLiteral("mnuOpcaoBases"), Index);
    if (!opcao)
        throw platform::RuntimeError(340, QStringLiteral("Control array element '%1' doesn't exist").arg(Index));
    *fonte = m_painel->TagDe(opcao);
    const QString cubo = QDir(modSistema::PastaTemporaria()).filePath(*fonte + QStringLiteral(".cub"));
    // isFile is false for a missing file and for a folder. The user is then told to process the
    // source and taken to the data source window.
    if (!QFileInfo(cubo).isFile()) {
        Avisar(Texto::ProcesseFonteDadosAntesAdicionar);
        frmFonteDados::Mostrar();
        return {};
    }
    return cubo;
}

// Sets the view's behaviour, place and colours before it becomes visible, so it first appears in
// its final form. 5000 twips are 333 pixels at 15 twips to the pixel.
void ObjectCommands::ArrumarVisaoNova(pivotcontrol::Quadrixtended* visao)
{
    visao->setAutoDataRefresh(true);
    visao->setGeometry(TwipsPerPixel::toPixelsX(m_painel->PontoCliqueX()), TwipsPerPixel::toPixelsY(m_painel->PontoCliqueY()),
                       TwipsPerPixel::toPixelsX(LadoVisao), TwipsPerPixel::toPixelsY(LadoVisao));
    visao->setAllowFiltering(false);
    visao->setAllowSplitters(false);
    visao->setAllowUserPivotFields(false);
    for (const CorVisaoNova& c : CoresVisaoNova)
        (visao->*c.aplicar)(c.cor);
    visao->raise();
    visao->setVisible(true);
}

// The size stored is LadoVisao itself and not the control's width converted back, so rounding to
// pixels does not creep into the row: 333 pixels would give 4995 twips.
bool ObjectCommands::GravarVisaoNova(qint32 fonte, qint32 x, qint32 y)
{
    auto& objetos = clsPaineis_Objetos::instance();
    objetos.Limpar();
    objetos.ID_Painel = m_painel->Tag().mid(1).toInt();
    objetos.Nome = kVisao;
    objetos.Posicao_X = x;
    objetos.Posicao_Y = y;
    objetos.Largura = LadoVisao;
    objetos.Altura = LadoVisao;
    objetos.ID_Fonte_Dados = fonte;
    objetos.Aplicar_Filtros = true;
    objetos.ID_Marcador = 1;
    objetos.ID_Meta = 1;
    objetos.Visivel = true;
    for (const CorVisaoNova& c : CoresVisaoNova)
        objetos.*c.coluna = decimal(c.cor);
    return objetos.Incluir();
}

// The tag is set first, so the control carries its row id before its fields are synchronised and
// its selected items are stored under that id.
void ObjectCommands::RegistrarVisaoNova(pivotcontrol::Quadrixtended* visao, qint32 id, qint32 x, qint32 y)
{
    m_painel->DefinirTag(visao, QString::number(id));
    const int indice = m_painel->Controles().entryOf(visao)->index;
    m_painel->SincronizarCampos(indice);
    m_painel->GravarItensSelecionados(indice, id);

    clsObjetos& slot = m_painel->PosicaoInicial(m_painel->IndicePosicaoInicial(id, false));
    slot.ID = id;
    slot.X_Inicial = x;
    slot.Y_Inicial = y;
    // These values match what GravarVisaoNova put in the row, so the view behaves the same now as
    // after the dashboard is opened again.
    slot.Aplicar_Filtros = true;
    slot.Ignorar_Filtros_Externos = false;
    slot.Ocultar_Totais = false;
    slot.ID_Marcador = 1;
    slot.ID_Meta = 1;
    Marcadores::LimparMarcador(slot);
    slot.Visivel = true;
}

void ObjectCommands::Avisar(Texto texto)
{
    platform::Services::instance().messageBox(modSistema::ObterTexto(texto), platform::vbExclamation | platform::vbOKOnly,
                                              modSistema::ObterTexto(Texto::Atencao));
}
