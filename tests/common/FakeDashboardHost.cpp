/*
 * Keeps the dashboard's controls in named arrays whose element 0 is a hidden template.
 * CarregarElemento takes the class of a new element from that template, and Colocar gives the
 * control its parent, name, place in the registry and tag. The tag is what later ties a control to
 * its stored object, and it also identifies views and charts in some lines of Chamadas. The filter
 * dialogs' queries go another way, through chave and ItemDe to the lists a test put in Itens.
 */
#include "common/FakeDashboardHost.h"

#include "charts/chartcontrol/ChartControl.h"
#include "pivotcontrol/Quadrixtended.h"
#include "platform/RuntimeError.h"
#include "platform/TwipsPerPixel.h"
#include "platform/ado/Recordset.h"
#include "ui/MenusPainel.h"
#include "ui/TiposObjeto.h"
#include "views/CarregamentoVisao.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QWidget>

using namespace TiposObjeto;

namespace {

// Builds the key of Itens, which a test must spell the same way: tag 3 and dimension "Regiao" give
// "3/Regiao".
QString chave(int tag, const QString& dimensao)
{
    return QString::number(tag) + QLatin1Char('/') + dimensao;
}
} // namespace

FakeDashboardHost::FakeDashboardHost() : m_janela(std::make_unique<QWidget>())
{
    m_janela->resize(800, 600);
    m_hScroll = new QScrollBar(Qt::Horizontal, m_janela.get());
    m_vScroll = new QScrollBar(Qt::Vertical, m_janela.get());
    m_picGrafico = new QLabel(m_janela.get());
    // The templates, element 0 of each array, as the window makes them.
    Colocar(kVisao, 0, new pivotcontrol::Quadrixtended(m_janela.get()));
    Colocar(kTexto, 0, new QLabel(m_janela.get()));
    Colocar(kTextoLigacao, 0, new QLabel(m_janela.get()));
    Colocar(kForma, 0, new QLabel(m_janela.get()));
    Colocar(kGrafico, 0, new charts::ChartControl(m_janela.get()));
    Colocar(kAlca, 0, new QWidget(m_janela.get()));
    // A template only lends its class to later elements, so it is not to be seen on the dashboard.
    for (QObject* modelo : {Elemento(kVisao, 0), Elemento(kTexto, 0), Elemento(kTextoLigacao, 0),
                            Elemento(kForma, 0), Elemento(kGrafico, 0), Elemento(kAlca, 0)})
        static_cast<QWidget*>(modelo)->hide();
    // The menus receive the same registry as the controls, so it must outlive them; the member
    // order sees to that, as m_menus is declared after m_controles.
    m_menus = std::make_unique<MenusPainel>(m_janela.get(), m_controles);
    m_menus->AplicarIdioma();
}

// The registry lets go of the controls before the widget that owns them is deleted.
FakeDashboardHost::~FakeDashboardHost() = default;

// The window becomes the owner, so a test must not delete the control through an owner of its own.
// Qt hides a widget whose parent changes, so one made elsewhere has to be shown again after this
// call. With id 0 no tag is set, which is how the templates stay untagged.
void FakeDashboardHost::Colocar(const QString& matriz, int indice, QWidget* controle, qint32 id)
{
    controle->setParent(m_janela.get());
    controle->setObjectName(matriz);
    m_controles.add(matriz, indice, controle);
    if (id != 0)
        DefinirTag(controle, QString::number(id));
}

QWidget* FakeDashboardHost::Janela()
{
    return m_janela.get();
}

void FakeDashboardHost::setBackColor(qint32 cor)
{
    Chamadas << QStringLiteral("setBackColor(%1)").arg(cor);
}

void FakeDashboardHost::ShowHandles(bool bShowHandles)
{
    // The bool is written as a number: true gives "ShowHandles(1)" and false "ShowHandles(0)". The
    // other calls with a bool are recorded the same way.
    Chamadas << QStringLiteral("ShowHandles(%1)").arg(bShowHandles);
}

bool FakeDashboardHost::AbrirOutroPainel(const QString& nome, qint32 idPainel,
                                         const std::function<void(IDashboardHost&)>& aoAbrir)
{
    // Recorded before the test's function runs, so the request comes ahead of whatever that
    // function adds to Chamadas, and is kept even when no function was set and the answer is
    // false.
    Chamadas << QStringLiteral("AbrirOutroPainel(%1,%2)").arg(nome).arg(idPainel);
    return aoAbrirOutro ? aoAbrirOutro(nome, idPainel, aoAbrir) : false;
}

int FakeDashboardHost::IndicePosicaoInicial(qint32 pID_Painel_Objeto, bool Apagar)
{
    return m_slots.Indice(pID_Painel_Objeto, Apagar);
}

clsObjetos& FakeDashboardHost::PosicaoInicial(int indice)
{
    return m_slots.at(indice);
}

const clsObjetos& FakeDashboardHost::PosicaoInicial(int indice) const
{
    return m_slots.at(indice);
}

// A chart holds a tag of its own besides the registry's, and both are set here. Setting only one
// of them would leave the two disagreeing about which object the chart is.
void FakeDashboardHost::DefinirTag(QObject* controle, const QString& tag)
{
    m_controles.setTag(controle, tag);
    if (auto* grafico = qobject_cast<charts::ChartControl*>(controle))
        grafico->setTag(tag);
}

// Makes a new element of the array and returns it hidden, without a tag; the caller sets the tag
// and shows it. The array must have its element 0, or error 340 is thrown before anything is
// created.
QWidget* FakeDashboardHost::CarregarElemento(const QString& matriz)
{
    QWidget* modelo = Elemento(matriz, 0);
    if (!modelo)
        throw platform::RuntimeError(340, QStringLiteral("Control array element '0' doesn't exist"));
    QWidget* novo = nullptr;
    // The specific classes are asked for first, and whatever is none of them becomes a plain
    // QWidget, as for the kAlca array.
    if (qobject_cast<pivotcontrol::Quadrixtended*>(modelo)) {
        auto* visao = new pivotcontrol::Quadrixtended(m_janela.get());
        // Only loaded views are prepared; the template made in the constructor is not.
        CarregamentoVisao::Preparar(visao);
        novo = visao;
    } else if (qobject_cast<charts::ChartControl*>(modelo)) {
        novo = new charts::ChartControl(m_janela.get());
    } else if (qobject_cast<QLabel*>(modelo)) {
        novo = new QLabel(m_janela.get());
    } else {
        novo = new QWidget(m_janela.get());
    }
    novo->hide();
    // The new element goes after the highest index in use: an array holding just its template, at
    // 0, gets element 1, and the next call gives 2.
    Colocar(matriz, m_controles.upperBound(matriz) + 1, novo);
    return novo;
}

void FakeDashboardHost::Registrar(const QString& nome, int indice, QObject* controle, bool menu)
{
    m_controles.add(nome, indice, controle, menu);
}

void FakeDashboardHost::DescarregarItensMenu(const QString& matriz)
{
    // Element 0 stays, as it is the template of the array. The index is read from the registry
    // entry, so this has to come before the item is removed from it.
    for (QObject* item : m_controles.elements(matriz)) {
        if (m_controles.entryOf(item)->index == 0)
            continue;
        // Out of its menus at once, as the window takes it; deleted later, as its own signal may be running.
        if (auto* acao = qobject_cast<QAction*>(item)) {
            // Qt returns this list by value, so removeAction can change the action's associations
            // while the loop runs. The cast passes over associated objects that are not widgets.
            for (QObject* menu : acao->associatedObjects())
                if (auto* w = qobject_cast<QWidget*>(menu))
                    w->removeAction(acao);
        }
        // Taken out of the registry now, so that its index is free and lookups no longer find an
        // item that is only waiting for the event loop to delete it.
        m_controles.remove(item);
        item->deleteLater();
    }
}

// Connects no signal here: it only notes the view by its tag, so the tag has to be set before the
// call for the line to show it.
void FakeDashboardHost::LigarEventosVisao(pivotcontrol::Quadrixtended* visao)
{
    Chamadas << QStringLiteral("LigarEventosVisao(%1)").arg(TagDe(visao));
}

void FakeDashboardHost::LigarEventosGrafico(charts::ChartControl* grafico)
{
    Chamadas << QStringLiteral("LigarEventosGrafico(%1)").arg(TagDe(grafico));
}

QAction* FakeDashboardHost::Menu(const QString& nome) const
{
    return m_menus->Item(nome);
}

QMenu* FakeDashboardHost::mnuObjeto() const
{
    return m_menus->Objeto();
}

void FakeDashboardHost::CarregarFiltrosRapidos()
{
    Chamadas << QStringLiteral("CarregarFiltrosRapidos()");
}

void FakeDashboardHost::setVisaoOrigemFiltro(qint32 pIndice)
{
    Chamadas << QStringLiteral("setVisaoOrigemFiltro(%1)").arg(pIndice);
}

void FakeDashboardHost::SincronizarCampos(int pIndice)
{
    Chamadas << QStringLiteral("SincronizarCampos(%1)").arg(pIndice);
}

void FakeDashboardHost::GravarItensSelecionados(int pIndice, qint32 pID_Painel_Objeto)
{
    Chamadas << QStringLiteral("GravarItensSelecionados(%1,%2)").arg(pIndice).arg(pID_Painel_Objeto);
}

void FakeDashboardHost::AplicarFiltrosOutrasVisoes(int pIndice)
{
    Chamadas << QStringLiteral("AplicarFiltrosOutrasVisoes(%1)").arg(pIndice);
}

void FakeDashboardHost::OcultarTotaisGerais(pivotcontrol::Quadrixtended* pVisao, bool pMostrar)
{
    Chamadas << QStringLiteral("OcultarTotaisGerais(%1,%2)").arg(TagDe(pVisao)).arg(pMostrar);
}

void FakeDashboardHost::ExpandCollapseCube(int pIndice, bool pExpandir)
{
    Chamadas << QStringLiteral("ExpandCollapseCube(%1,%2)").arg(pIndice).arg(pExpandir);
}

void FakeDashboardHost::CarregarOpcoesMarcador(qint32 pID_Marcador)
{
    Chamadas << QStringLiteral("CarregarOpcoesMarcador(%1)").arg(pID_Marcador);
}

void FakeDashboardHost::PreencherGrafico(qint32 pID_Painel_Objeto_Base, qint32 pID_Painel_Objeto_Grafico)
{
    Chamadas << QStringLiteral("PreencherGrafico(%1,%2)").arg(pID_Painel_Objeto_Base).arg(pID_Painel_Objeto_Grafico);
}

// Finds an item for the reading and writing queries alike. An unknown key, a negative index and an
// index equal to the list's size all throw error 9; a list of two items accepts 0 and 1. The
// reference points into Itens, so it must not be kept across a change of that table.
const FakeDashboardHost::Item& FakeDashboardHost::ItemDe(int tag, const QString& dimensao, int indice) const
{
    const auto lista = Itens.constFind(chave(tag, dimensao));
    if (lista == Itens.cend() || indice < 0 || indice >= lista->size())
        throw platform::RuntimeError(9, QStringLiteral("Subscript out of range"));
    return lista->at(indice);
}

// An unknown tag or dimension counts as 0 items instead of throwing as ItemDe does, and adds no
// entry to Itens.
int FakeDashboardHost::PegarNumeroItens(int pControleTag, const QString& pDimensao) const
{
    return static_cast<int>(Itens.value(chave(pControleTag, pDimensao)).size());
}

QString FakeDashboardHost::PegarCaptionItem(int pControleTag, const QString& pDimensao, int pIndice) const
{
    return ItemDe(pControleTag, pDimensao, pIndice).caption;
}

bool FakeDashboardHost::PegarCheckItem(int pControleTag, const QString& pDimensao, int pIndice) const
{
    return ItemDe(pControleTag, pDimensao, pIndice).marcado;
}

void FakeDashboardHost::PassarCheck(int pControleTag, const QString& pDimensao, int pIndice, bool pMarcado)
{
    // Writes to the entry in Itens itself, so the next PegarCheckItem and the test both see the
    // new mark.
    const_cast<Item&>(ItemDe(pControleTag, pDimensao, pIndice)).marcado = pMarcado;
}
