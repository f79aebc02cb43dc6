/*
 * Handles the events of a dashboard's pivot views, their popup menu, and the filter and item
 * requests that name a view by its control index. Ligar connects the menu actions for the whole
 * window; LigarEventos connects one view, which must be registered by then. Menu actions work on
 * the window's current control, which AbrirMenu sets before it shows the menu. A view's options
 * sit in a slot of the window, found through the object id in the view's tag. Handlers that let
 * pending events run check afterwards that the window or view still exists.
 */
#include "views/ViewController.h"

#include "core/PastaExportacao.h"
#include "core/modSistema.h"
#include "pivot/PivotCube.h"
#include "pivot/PivotError.h"
#include "pivotcontrol/Quadrixtended.h"
#include "platform/RuntimeError.h"
#include "platform/ShownLine.h"
#include "platform/Services.h"
#include "repository/clsMarcadores.h"
#include "repository/clsPaineis_Objetos.h"
#include "repository/clsPaineis_Objetos_Config.h"
#include "ui/IDashboardHost.h"
#include "ui/IMainWindow.h"
#include "ui/MenusPainel.h"
#include "ui/TiposObjeto.h"
#include "ui/mdlPublic.h"
#include "views/CuboVisao.h"
#include "views/Marcadores.h"
#include "views/TeclaMenu.h"
#include "views/frmExportar.h"
#include "views/frmFiltro.h"
#include "views/frmMarcador.h"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QMenu>
#include <QPointer>

using pivotcontrol::Quadrixtended;

namespace {

using TiposObjeto::kGrafico;
// One name for all marker entries: they are registered, found and discarded under it, and told
// apart by their index.
const QString kOpcaoMarcador = QStringLiteral("mnuOpcaoMarcador");

// Key code of Delete.
constexpr qint16 TeclaDelete = 46;

void avisar(Texto texto)
{
    platform::Services::instance().messageBox(modSistema::ObterTexto(texto), platform::vbExclamation | platform::vbOKOnly,
                                              modSistema::ObterTexto(Texto::Atencao));
}

} // namespace

// The warning object gets two functions: one shows the message, the other tells whether a filter
// is still under way, here or in the window's quick filters.
ViewController::ViewController(IDashboardHost& janela)
    : m_janela(janela),
      m_semResultados([] { avisar(Texto::SemResultadosFiltroSelecionado); }, [this] { return m_filtrosEmCurso > 0 || m_janela.ProcessandoFiltroRapido(); })
{
}

pivot::PivotCube* ViewController::Cubo(Quadrixtended* visao)
{
    return CuboVisao::Cubo(visao);
}

Quadrixtended* ViewController::Visao(int indice) const
{
    Quadrixtended* visao = m_janela.cubCubo(indice);
    // Raises instead of returning null, so callers use the result without a test.
    if (!visao)
        throw platform::RuntimeError(340, QStringLiteral("Control array element '%1' doesn't exist").arg(indice));
    return visao;
}

Quadrixtended* ViewController::VisaoDoMenu() const
{
    // Null when the current control is no pivot view, or when there is none; the menu handlers
    // have to test for it.
    return qobject_cast<Quadrixtended*>(m_janela.Controle());
}

// The way back from Visao: from the control to its index, raising the same error number when the
// window does not know the control.
int ViewController::Indice(const Quadrixtended* visao) const
{
    const ControlRegistry::Entry* entrada = m_janela.Controles().entryOf(visao);
    if (!entrada)
        throw platform::RuntimeError(340, QStringLiteral("The view is no element of this window"));
    return entrada->index;
}

qint32 ViewController::Id(const Quadrixtended* visao) const
{
    // The tag holds the object's id as text; a tag that is no number gives 0.
    return m_janela.TagDe(visao).toInt();
}

void ViewController::Protegido(const QString& rotina, const std::function<void()>& acao)
{
    mdlPublic::Protegido(m_janela.Janela(), rotina, acao);
}

void ViewController::Ligar()
{
    const auto ligar = [this](const char* nome, auto acao) {
        // The window is the context object of the connection, so Qt drops the connection when the
        // window is destroyed. A second call of Ligar would connect every action twice.
        QObject::connect(m_janela.Menu(QString::fromLatin1(nome)), &QAction::triggered, m_janela.Janela(), acao);
    };
    // triggered passes the check state after the click, so the handlers with a parameter get the
    // new value of the option.
    ligar("mnuAplicarFiltros", [this](bool marcado) { mnuAplicarFiltros_Click(marcado); });
    ligar("mnuIgnorarFiltros", [this](bool marcado) { mnuIgnorarFiltros_Click(marcado); });
    ligar("mnuLimparFiltros", [this] { mnuLimparFiltros_Click(); });
    ligar("mnuOcultarTotais", [this](bool marcado) { mnuOcultarTotais_Click(marcado); });
    ligar("mnuRecolher", [this] { mnuRecolher_Click(); });
    ligar("mnuExpandir", [this] { mnuExpandir_Click(); });
    ligar("mnuInverter", [this] { mnuInverter_Click(); });
    ligar("mnuImprimir", [this] { mnuImprimir_Click(); });
    ligar("mnuExportar", [this] { mnuExportar_Click(); });
    ligar("mnuNenhumMarcador", [this] { mnuNenhumMarcador_Click(); });
    ligar("mnuConfigurarMarcadores", [this] { mnuConfigurarMarcadores_Click(); });
    ligar("mnuFiltro", [this] { mnuFiltro_Click(); });
}

void ViewController::LigarEventos(Quadrixtended* visao)
{
    // Read once and kept by each handler below, so the view has to keep this index for as long as
    // it is connected.
    const int indice = Indice(visao);
    const QPointer<QWidget> janela(m_janela.Janela());
    // Each handler is an event boundary; a window already gone hears nothing more.
    auto ligar = [this, visao, indice, janela](auto sinal, const QString& rotina, auto acao) {
        // The signal's own arguments follow the index, however many there are: none for Filter,
        // two for KeyUp.
        pivot::connectDirect(visao, sinal, m_janela.Janela(), [this, indice, janela, rotina, acao](auto... argumentos) {
            if (!janela)
                return;
            Protegido(rotina, [&] { acao(indice, argumentos...); });
        });
    };
    ligar(&Quadrixtended::DblClick, QStringLiteral("cubCubo_DblClick"), [this](int i) { DblClick(i); });
    ligar(&Quadrixtended::Error, QStringLiteral("cubCubo_Error"), [this](int i, pivot::ErrorArgs* e) { Error(i, e); });
    ligar(&Quadrixtended::Filter, QStringLiteral("cubCubo_Filter"), [this](int i) { Filter(i); });
    ligar(&Quadrixtended::InvalidFilter, QStringLiteral("cubCubo_InvalidFilter"), [this](int i) { InvalidFilter(i); });
    ligar(&Quadrixtended::KeyUp, QStringLiteral("cubCubo_KeyUp"),
          [this](int i, pivot::KeyArgs* tecla, qint16) { KeyUp(i, tecla); });
    ligar(&Quadrixtended::MouseDown, QStringLiteral("cubCubo_MouseDown"),
          [this](int i, pivot::MouseArgs* args) { MouseDown(i, args); });
    ligar(&Quadrixtended::MouseUp, QStringLiteral("cubCubo_MouseUp"),
          [this](int i, pivot::MouseArgs* args) { MouseUp(i, args); });
    ligar(&Quadrixtended::Pivot, QStringLiteral("cubCubo_Pivot"), [this](int i) { Pivot(i); });
    // Raised for every cell drawn, inside the paint: kept light, and a cell that cannot be coloured
    // keeps its colours rather than stopping the paint with a message.
    const auto colorir = [this, indice, janela](pivot::CellAttributes* celula) {
        if (!janela)
            return;
        try {
            FetchAttributes(indice, celula);
        } catch (const std::exception&) {
        }
    };
    pivot::connectDirect(visao, &Quadrixtended::FetchAttributes, m_janela.Janela(), colorir);
    // The menu from the keyboard, where the mouse's right button opens it.
    TeclaMenu::Instalar(visao, [this, visao, janela](const QPoint& onde) {
        if (janela)
            Protegido(QStringLiteral("cubCubo_KeyDown"), [&] { AbrirMenu(visao, onde); });
    });
}

void ViewController::DblClick(int indice)
{
    Quadrixtended* visao = Visao(indice);
    const pivot::FieldCollection linhas = visao->RowFields();
    if (linhas.Count() <= 0)
        return;
    const pivot::Field primeiro = linhas.Item(0);
    // The position is passed on one higher than RankOn gives it: a field ranked on 0 goes out as
    // 1.
    clsPaineis_Objetos_Config::instance().AtualizarOrdenacao(Id(visao), primeiro.RankOn() + 1, primeiro.RankStyle());
}

void ViewController::Error(int, pivot::ErrorArgs* erro)
{
    // Cleared for any error; NoResults alone goes on to ask for the shared warning.
    erro->CancelDisplay.Value = false;
    if (erro->Number == pivot::PivotError::NoResults)
        m_semResultados.Pedir();
}

// True only when the view has a linked chart that is on this window and has been filled. Filter
// relies on the answer to decide whether to synchronise the fields; Pivot ignores it.
bool ViewController::PreencherGraficoVinculado(qint32 idVisao)
{
    const qint32 idGrafico = clsPaineis_Objetos::instance().ObterGraficoVinculado(idVisao);
    if (idGrafico == -1)
        return false;
    const int posicao = m_janela.IndiceGeral(idGrafico);
    // The test for -1 has to come first, as it keeps a missing position from reaching at().
    if (posicao == -1 || m_janela.Controles().at(posicao).name != kGrafico)
        return false;
    m_janela.PreencherGrafico(idVisao, idGrafico);
    return true;
}

// A filter is stored and its linked chart refilled in any case. Only then does the guard decide
// whether it may go on to the other views, which keeps views from passing the same filter back and
// forth.
void ViewController::Filter(int indice)
{
    // A filter and the filters it passes on are one action for the warning of empty views.
    struct EmCurso {
        int& profundidade;
        explicit EmCurso(int& p) : profundidade(p) { ++profundidade; }
        // Runs on every way out, exceptions included, so the count cannot stay above zero and hold
        // up the warning for good.
        ~EmCurso() { --profundidade; }
    } emCurso(m_filtrosEmCurso);
    Quadrixtended* visao = Visao(indice);
    const qint32 id = Id(visao);
    m_janela.GravarItensSelecionados(indice, id);
    if (PreencherGraficoVinculado(id))
        m_janela.SincronizarCampos(indice);
    if (!m_propagacao.PassaGuarda(indice, m_janela.ProcessandoFiltroRapido()))
        return;
    // The option belongs to the view that was filtered: it decides whether its filter is passed
    // on, and the quick filters are loaded again only in that case.
    if (m_janela.PosicaoInicial(m_janela.IndicePosicaoInicial(id, false)).Aplicar_Filtros) {
        m_janela.AplicarFiltrosOutrasVisoes(indice);
        m_janela.CarregarFiltrosRapidos();
    }
}

void ViewController::InvalidFilter(int)
{
    m_semResultados.Pedir();
}

void ViewController::KeyUp(int indice, pivot::KeyArgs* tecla)
{
    // Whatever fails here ends the key's handling silently.
    try {
        if (tecla->Value != TeclaDelete)
            return;
        Quadrixtended* visao = Visao(indice);
        // Delete works on the field under the mouse, not on a selected one.
        const pivot::Field sobMouse = visao->GetFieldFromHitRecord(visao->CalcHit());
        if (sobMouse.isNull())
            return;
        const pivot::FieldCollection dados = visao->DataFields();
        // Matched by name against the data fields, so a row, column or page field under the mouse
        // stays visible. The steps after the loop run either way.
        for (int i = 0; i < dados.Count(); ++i) {
            if (dados.Item(i).Name() == sobMouse.Name()) {
                sobMouse.setVisible(false);
                break;
            }
        }
        m_janela.SincronizarCampos(indice);
        // Taken before the pending events run, since one of them may close the window; after that,
        // m_janela may be used only if this pointer is still set.
        const QPointer<QWidget> janela(m_janela.Janela());
        QCoreApplication::processEvents();
        if (!janela)
            return;
        m_janela.ExpandCollapseCube(indice, false);
    } catch (const std::exception&) {
    }
}

void ViewController::MouseDown(int, pivot::MouseArgs*)
{
    // Forgets the view the last filter came from, before this click can raise a filter of its own.
    m_propagacao.setVisaoOrigemFiltro(0);
}

void ViewController::MouseUp(int indice, pivot::MouseArgs* args)
{
    Quadrixtended* visao = Visao(indice);
    if (args->Button == 1) {
        // Both counts must be 0; a view with rows but no columns, or the reverse, gets no message.
        if (visao->ColCount() == 0 && visao->RowCount() == 0) {
            // No data at all is a source that could not be reached; data that every row of the
            // filters excludes is an empty filter.
            const pivot::PivotCube* cubo = Cubo(visao);
            // A view that shows nothing but whose cube holds 500 fact rows gets the message about
            // the filter. With 0 fact rows, or no cube at all, the data source is reported.
            avisar(cubo && cubo->factRowCount() > 0 ? Texto::SemResultadosFiltroSelecionado : Texto::FalhaConectarFonteDados);
        }
    } else if (args->Button == 2) {
        AbrirMenu(visao, QCursor::pos());
    }
}

void ViewController::AbrirMenu(Quadrixtended* visao, const QPoint& onde)
{
    // Has to come before the menu is shown: the click handlers find their view through the current
    // control.
    m_janela.setControle(visao);
    // A view's items; the marker separator follows the markers, Delete and the properties the mode.
    MenusPainel::MostrarItensDe(m_janela.mnuObjeto(), MenusPainel::ItensObjeto::Visao);
    const clsObjetos& slot = m_janela.PosicaoInicial(m_janela.IndicePosicaoInicial(Id(visao), false));
    CarregarOpcoesMarcador(slot.ID_Marcador);
    MenusPainel::HabilitarItensEdicao(m_janela, m_janela.EmModoEdicao());
    // setChecked does not emit triggered, so bringing the marks up to date does not run the click
    // handlers and writes nothing back.
    m_janela.Menu(QStringLiteral("mnuAplicarFiltros"))->setChecked(slot.Aplicar_Filtros);
    m_janela.Menu(QStringLiteral("mnuIgnorarFiltros"))->setChecked(slot.Ignorar_Filtros_Externos);
    m_janela.Menu(QStringLiteral("mnuOcultarTotais"))->setChecked(slot.Ocultar_Totais);
    m_janela.Menu(QStringLiteral("mnuTipoObjeto"))->setText(modSistema::ObterTexto(Texto::VisaoMultidimensional));
    // popup returns at once, without waiting for a choice. The menu is placed so that the item
    // with the object's kind lies at the point.
    m_janela.mnuObjeto()->popup(onde, m_janela.Menu(QStringLiteral("mnuTipoObjeto")));
}

void ViewController::CarregarOpcoesMarcador(qint32 pID_Marcador)
{
    // The entries of the last opening go first, because the new ones take the same name and count
    // from 1 again.
    m_janela.DescarregarItensMenu(kOpcaoMarcador);
    QAction* separador = m_janela.Menu(QStringLiteral("mnu07"));
    auto marcadores = clsMarcadores::instance().Listar();
    // No recordset and an empty one are treated alike: the separator is hidden and the submenu
    // gets no markers.
    const bool algum = marcadores && !marcadores->isEOF();
    separador->setVisible(algum);
    if (!algum)
        return;
    QMenu* submenu = m_janela.Menu(QStringLiteral("mnuMarcador"))->menu();
    // The index is the entry's place in the list, the tag its marker's id. A third marker with id
    // 40 is registered under index 3 with the tag "40".
    for (int i = 1; !marcadores->isEOF(); ++i, marcadores->MoveNext()) {
        const qint32 id = marcadores->value(QStringLiteral("ID_Marcador")).toInt();
        // A marker's name is data, shown as one line shows it: an "&" in it is shown, not taken for a shortcut.
        QString nome = platform::ShownLine::cut(marcadores->value(QStringLiteral("Nome")).toString());
        // The "&" is doubled after the cut, so the cut cannot split a pair: "R&D" becomes "R&&D"
        // and is shown as "R&D".
        auto* item = new QAction(nome.replace(QLatin1Char('&'), QStringLiteral("&&")), submenu);
        item->setObjectName(kOpcaoMarcador);
        // Captures the index alone; the marker's id is read from the entry's tag when it is
        // clicked.
        QObject::connect(item, &QAction::triggered, m_janela.Janela(), [this, i] { mnuOpcaoMarcador_Click(i); });
        item->setCheckable(true);
        // An id that matches no marker leaves all entries unchecked.
        item->setChecked(id == pID_Marcador);
        submenu->addAction(item);
        m_janela.Registrar(kOpcaoMarcador, i, item, true);
        m_janela.DefinirTag(item, QString::number(id));
    }
}

void ViewController::Pivot(int indice)
{
    Quadrixtended* visao = Visao(indice);
    // Synchronised whether or not a chart is linked, unlike in Filter, and before the chart is
    // refilled.
    m_janela.SincronizarCampos(indice);
    PreencherGraficoVinculado(Id(visao));
}

void ViewController::FetchAttributes(int indice, pivot::CellAttributes* celula)
{
    Quadrixtended* visao = Visao(indice);
    // Looked up again for each cell, so a changed marker shows at the next paint without
    // connecting the view anew.
    const clsObjetos& slot = m_janela.PosicaoInicial(m_janela.IndicePosicaoInicial(Id(visao), false));
    Marcadores::ColorirCelula(slot, visao->DataFields(), *celula);
}

void ViewController::SincronizarCampos(int indice)
{
    Quadrixtended* visao = Visao(indice);
    FilterPropagation::SincronizarCampos(Id(visao), visao->Fields());
}

void ViewController::GravarItensSelecionados(int indice, qint32 pID_Painel_Objeto)
{
    Quadrixtended* visao = Visao(indice);
    // The object gets its slot if it has none yet.
    m_janela.PosicaoInicial(m_janela.IndicePosicaoInicial(pID_Painel_Objeto, false)).ID = pID_Painel_Objeto;
    FilterPropagation::GravarItensSelecionados(pID_Painel_Objeto, visao->Fields());
}

QList<FilterPropagation::Visao> ViewController::Visoes(IDashboardRegistry& janela)
{
    return CuboVisao::Visoes(janela);
}

void ViewController::AplicarFiltrosOutrasVisoes(int indice)
{
    const FilterPropagation::Visao origem{indice, Cubo(Visao(indice)), false};
    // The list of views is built at each call, so it follows the views the window holds at that
    // moment.
    m_propagacao.AplicarFiltrosOutrasVisoes(origem, Visoes(m_janela));
}

// Sets the option in three places: the window's slot, the stored object and the fields on screen.
// The parameter is the opposite of the option: mostrar false stores Ocultar_Totais as true.
void ViewController::OcultarTotaisGerais(Quadrixtended* visao, bool mostrar)
{
    const qint32 id = Id(visao);
    clsObjetos& slot = m_janela.PosicaoInicial(m_janela.IndicePosicaoInicial(id, false));
    slot.Ocultar_Totais = !mostrar;
    auto& objeto = clsPaineis_Objetos::instance();
    // The repository object is a shared instance, so the id is set and the row read by Consultar
    // before one value is changed and Alterar writes it.
    objeto.ID_Painel_Objeto = id;
    objeto.Consultar();
    objeto.Ocultar_Totais = slot.Ocultar_Totais;
    objeto.Alterar();
    const pivot::FieldCollection campos = visao->Fields();
    for (int i = 0; i < campos.Count(); ++i) {
        const pivot::Field campo = campos.Item(i);
        // Data fields are passed over; the footer switch goes to the fields of every other
        // orientation.
        if (campo.Orientation() != pivot::DataArea)
            campo.setGroupFooterVisible(mostrar);
    }
    // The view may be destroyed while pending events run, and Indice below needs it alive.
    const QPointer<Quadrixtended> viva(visao);
    QCoreApplication::processEvents();
    if (!viva)
        return;
    m_janela.ExpandCollapseCube(Indice(visao), false);
}

// Applies to all fields of the view, whatever their area. A Field refers to the view's own field,
// so setting it through the temporary that Item returns is enough.
void ViewController::ExpandCollapseCube(int indice, bool expandir)
{
    const pivot::FieldCollection campos = Visao(indice)->Fields();
    for (int i = 0; i < campos.Count(); ++i)
        campos.Item(i).setExpanded(expandir);
}

void ViewController::mnuAplicarFiltros_Click(bool marcado)
{
    Protegido(QStringLiteral("mnuAplicarFiltros_Click"), [&] {
        if (Quadrixtended* visao = VisaoDoMenu())
            m_janela.GravarOpcao(Id(visao), &OpcoesObjeto::Aplicar_Filtros, marcado);
    });
}

void ViewController::mnuIgnorarFiltros_Click(bool marcado)
{
    Protegido(QStringLiteral("mnuIgnorarFiltros_Click"), [&] {
        if (Quadrixtended* visao = VisaoDoMenu())
            m_janela.GravarOpcao(Id(visao), &OpcoesObjeto::Ignorar_Filtros_Externos, marcado);
    });
}

void ViewController::mnuLimparFiltros_Click()
{
    Protegido(QStringLiteral("mnuLimparFiltros_Click"), [&] {
        if (pivot::PivotCube* cubo = Cubo(VisaoDoMenu()))
            FilterPropagation::LimparFiltros(*cubo);
    });
}

void ViewController::mnuOcultarTotais_Click(bool marcado)
{
    Protegido(QStringLiteral("mnuOcultarTotais_Click"), [&] {
        // The menu item says hide and the method takes show, hence the negation: checked gives
        // mostrar false.
        if (Quadrixtended* visao = VisaoDoMenu())
            m_janela.OcultarTotaisGerais(visao, !marcado);
    });
}

void ViewController::mnuRecolher_Click()
{
    Protegido(QStringLiteral("mnuRecolher_Click"), [&] {
        if (Quadrixtended* visao = VisaoDoMenu())
            m_janela.ExpandCollapseCube(Indice(visao), false);
    });
}

void ViewController::mnuExpandir_Click()
{
    Protegido(QStringLiteral("mnuExpandir_Click"), [&] {
        if (Quadrixtended* visao = VisaoDoMenu())
            m_janela.ExpandCollapseCube(Indice(visao), true);
    });
}

void ViewController::mnuInverter_Click()
{
    Protegido(QStringLiteral("mnuInverter_Click"), [&] {
        Quadrixtended* visao = VisaoDoMenu();
        if (!visao)
            return;
        const int indice = Indice(visao);
        const pivot::FieldCollection campos = visao->Fields();
        // The else keeps a field just moved to the rows from being moved straight back. Page and
        // data fields stay where they are.
        for (int i = 0; i < campos.Count(); ++i) {
            const pivot::Field campo = campos.Item(i);
            if (campo.Orientation() == pivot::ColumnArea)
                campo.setOrientation(pivot::RowArea);
            else if (campo.Orientation() == pivot::RowArea)
                campo.setOrientation(pivot::ColumnArea);
        }
        // The index was read while the view was surely alive; after the events only this pointer
        // tells whether it still is.
        const QPointer<Quadrixtended> viva(visao);
        QCoreApplication::processEvents();
        if (!viva)
            return;
        m_janela.ExpandCollapseCube(indice, false);
        // Comes last, when the fields have their new areas and are collapsed.
        m_janela.SincronizarCampos(indice);
    });
}

void ViewController::mnuImprimir_Click()
{
    Quadrixtended* visao = VisaoDoMenu();
    if (!visao)
        return;
    // Not run through Protegido, because the errors are sorted here. Whether the preview works or
    // fails, control goes on to the main window's activation below; only the return for a missing
    // view skips it.
    try {
        visao->setPrinterOrientation(2);
        visao->setHeaderCaption(m_janela.Caption());
        // Only the words come from the text table; the codes &P and &PP go to the control as they
        // are.
        visao->setFooterCaption(modSistema::ObterTexto(Texto::Pagina) + QStringLiteral(" &P ") + modSistema::ObterTexto(Texto::PaginaDe) +
                                QStringLiteral(" &PP"));
        // The print job, the preview's title and the PDF's are the dashboard's own name; only the file a PDF printer
        // proposes is made from it in a name any folder takes as it is.
        visao->setPrinterJobName(m_janela.Caption());
        visao->setPrintFileName(PastaExportacao::NomeArquivo(m_janela.Caption()));
        // Called last, so that the captions and names set above are in place when the preview
        // opens.
        visao->PrintPreview();
    } catch (const platform::RuntimeError& e) {
        // Only a missing printer is worth a word; any other failure ends the preview quietly.
        if (e.number() == pivot::PivotError::NoPrinter)
            platform::Services::instance().messageBox(modSistema::ObterTexto(Texto::VerifiqueImpressora), platform::vbCritical | platform::vbOKOnly,
                                                      modSistema::ObterTexto(Texto::Erro));
    } catch (const std::exception&) {
    }
    // The main window takes the keyboard back from the preview, so that its keys (F6 among them) work at once.
    if (shell::IMainWindow* principal = shell::IMainWindow::Instancia())
        principal->activateWindow();
}

void ViewController::mnuExportar_Click()
{
    Protegido(QStringLiteral("mnuExportar_Click"), [&] { frmExportar::Mostrar(&m_janela); });
}

void ViewController::mnuOpcaoMarcador_Click(int indice)
{
    Protegido(QStringLiteral("mnuOpcaoMarcador_Click"), [&] {
        // The entry has to be in the registry under the index CarregarOpcoesMarcador gave it; its
        // tag then yields the marker's id.
        QObject* entrada = m_janela.Controles().control(kOpcaoMarcador, indice);
        if (!entrada)
            throw platform::RuntimeError(340, QStringLiteral("Control array element '%1' doesn't exist").arg(indice));
        // The current control goes on as it is, without a cast to a pivot view, unlike in the
        // handlers that call VisaoDoMenu.
        Marcadores::AplicarMarcador(m_janela, m_janela.Controle(), m_janela.TagDe(entrada).toInt());
    });
}

void ViewController::mnuNenhumMarcador_Click()
{
    Protegido(QStringLiteral("mnuNenhumMarcador_Click"), [&] { Marcadores::RemoverMarcador(m_janela, m_janela.Controle()); });
}

void ViewController::mnuConfigurarMarcadores_Click()
{
    Protegido(QStringLiteral("mnuConfigurarMarcadores_Click"), [&] { frmMarcador::Mostrar(&m_janela); });
}

void ViewController::mnuFiltro_Click()
{
    Protegido(QStringLiteral("mnuFiltro_Click"), [&] { frmFiltro::Mostrar(&m_janela); });
}

// Common lookup of the four item methods below. Their pControleTag is used as the control's index
// in the window, not as the object id kept in the tag.
pivot::Field ViewController::CampoPorLegenda(int indice, const QString& legenda) const
{
    const pivot::Field campo = Visao(indice)->GetFieldbyCaption(legenda);
    // A caption that names no field raises here, so the callers can chain DataItems onto the
    // result.
    if (campo.isNull())
        throw platform::RuntimeError(91, QStringLiteral("Object variable or With block variable not set"));
    return campo;
}

// The count bounds pIndice in the methods that follow: items run from 0 to one less than this
// number.
int ViewController::PegarNumeroItens(int pControleTag, const QString& pDimensao) const
{
    return CampoPorLegenda(pControleTag, pDimensao).DataItems().Count();
}

QString ViewController::PegarCaptionItem(int pControleTag, const QString& pDimensao, int pIndice) const
{
    return CampoPorLegenda(pControleTag, pDimensao).DataItems().Item(pIndice).Caption();
}

bool ViewController::PegarCheckItem(int pControleTag, const QString& pDimensao, int pIndice) const
{
    // Read from the view itself at each call, so it includes filters set by other means.
    return CampoPorLegenda(pControleTag, pDimensao).DataItems().Item(pIndice).Visible();
}

// Writes a single item per call, so changing ten items takes ten separate writes to the view. It
// is const because the change is made in the view, not in this object.
void ViewController::PassarCheck(int pControleTag, const QString& pDimensao, int pIndice, bool pMarcado) const
{
    CampoPorLegenda(pControleTag, pDimensao).DataItems().Item(pIndice).setVisible(pMarcado);
}
