#pragma once

#include "ui/ControlRegistry.h"
#include "ui/clsObjetos.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QAction;
class QLabel;
class QMenu;
class QScrollBar;

namespace charts {
class ChartControl;
}
namespace pivotcontrol {
class Quadrixtended;
}
namespace platform::ado {
class Recordset;
}

// What the controllers of a dashboard window and the windows of its views and charts may ask of
// it: its registry of controls and the elements of its control arrays, the object slots and tags,
// its menus and scroll bars, the loading of a new element and the opening of another dashboard, and
// the hand-overs from one subsystem's controller to another's. frmPainel is the one implementation:
// it builds its controllers and hands each this interface, so that none of them includes the window
// that includes them.
class IDashboardHost : public QWidget {
    Q_OBJECT
public:
    // ---- state shared with the other windows
    // The object whose menu was opened last; every object-menu command works on it.
    QPointer<QWidget> Controle;
    // True once the opener has filled the window; from then on each activation refills the quick filters.
    bool Carregado = false;
    // Several views are being filtered by code; their filter handling must not spread further.
    bool ProcessandoFiltroRapido = false;

    // ---- the window
    virtual QString Caption() const = 0;
    // "P" and the dashboard's id.
    virtual QString Tag() const = 0;
    virtual void setBackColor(qint32 cor) = 0;
    virtual bool EmModoEdicao() const = 0;
    // Places the handles around the object dropped last (when asked to show them), then shows or hides them.
    virtual void ShowHandles(bool bShowHandles) = 0;
    // Opens another dashboard, as the tree does; aoAbrir gets the new window before it shows.
    virtual bool AbrirOutroPainel(const QString& nome, qint32 idPainel,
                                  const std::function<void(IDashboardHost&)>& aoAbrir = {}) = 0;

    // ---- object registry: one slot per object, slot 0 never holds one
    // The slot of an object: found, or appended when there is none. With Apagar the slot found
    // is retired (its ID set to 0) and 0 is returned, found or not; nothing is appended then.
    virtual int IndicePosicaoInicial(qint32 pID_Painel_Objeto, bool Apagar) = 0;
    // Position in Controles() of the first control, menu items aside, whose tag is the id; -1 when none.
    virtual int IndiceGeral(qint32 pID_Painel_Objeto) const = 0;
    virtual bool IgnorarFiltrosExternos(int pIndice) const = 0;
    // A slot by index; an index outside the registry is run-time error 9.
    virtual clsObjetos& PosicaoInicial(int indice) = 0;
    virtual const clsObjetos& PosicaoInicial(int indice) const = 0;
    // The slot of a loaded control, found by its tag, with the control's place as its start.
    virtual clsObjetos& SlotDoControle(const QWidget* controle) = 0;

    // ---- controls
    virtual const ControlRegistry& Controles() const = 0;
    // An element of a control array (element 0 is the template); null when not loaded.
    virtual QWidget* Elemento(const QString& matriz, int indice) const = 0;
    virtual pivotcontrol::Quadrixtended* cubCubo(int indice) const = 0;
    virtual QLabel* lblTexto(int indice) const = 0;
    virtual QLabel* lblTextoLigacao(int indice) const = 0;
    virtual QLabel* shpForma(int indice) const = 0;
    virtual charts::ChartControl* crtGrafico(int indice) const = 0;
    virtual QWidget* picHandle(int indice) const = 0;
    // The tag of a control of this window ("" for none), and a new one.
    virtual QString TagDe(const QObject* controle) const = 0;
    virtual void DefinirTag(QObject* controle, const QString& tag) = 0;
    // Loads the next element of an array from its template, hidden, and lists it.
    virtual QWidget* CarregarElemento(const QString& matriz) = 0;
    // Lists a control (or a menu item) the window did not load itself.
    virtual void Registrar(const QString& nome, int indice, QObject* controle, bool menu = false) = 0;
    // Takes the loaded items of a menu array (all but element 0) off the list and out of their menu at once, and
    // deletes them when the event loop runs again: the item whose command rebuilt the menu is still being triggered.
    virtual void DescarregarItensMenu(const QString& matriz) = 0;
    // Places a loaded control where its repository row says and tags it with the row's id.
    virtual void PosicionarDaLinha(QWidget* controle, const platform::ado::Recordset& linha) = 0;
    // Connects a new view's or chart's own events to the window's controllers.
    virtual void LigarEventosVisao(pivotcontrol::Quadrixtended* visao) = 0;
    virtual void LigarEventosGrafico(charts::ChartControl* grafico) = 0;

    // Menu items by name (mnuModoEdicao, mnuOpcaoBases element i as "mnuOpcaoBases(i)", ...).
    virtual QAction* Menu(const QString& nome) const = 0;
    virtual QMenu* mnuObjeto() const = 0;
    virtual QAction* mnuExibirBarras() const = 0;
    virtual QAction* mnuModoEdicao() const = 0;
    virtual QScrollBar* HScroll1() const = 0;
    virtual QScrollBar* VScroll1() const = 0;
    virtual QWidget* picGrafico() const = 0;
    // Where the canvas menu was last opened, in twips of the client area.
    virtual qint32 PontoCliqueX() const = 0;
    virtual qint32 PontoCliqueY() const = 0;

    // ---- hand-overs between the subsystems' controllers
    // Makes the quick-filter pane serve this window.
    virtual void CarregarFiltrosRapidos() = 0;
    virtual void setVisaoOrigemFiltro(qint32 pIndice) = 0;
    virtual void SincronizarCampos(int pIndice) = 0;
    virtual void GravarItensSelecionados(int pIndice, qint32 pID_Painel_Objeto) = 0;
    virtual void AplicarFiltrosOutrasVisoes(int pIndice) = 0;
    virtual void OcultarTotaisGerais(pivotcontrol::Quadrixtended* pVisao, bool pMostrar) = 0;
    virtual void ExpandCollapseCube(int pIndice, bool pExpandir) = 0;
    virtual void CarregarOpcoesMarcador(qint32 pID_Marcador) = 0;
    virtual int PegarNumeroItens(int pControleTag, const QString& pDimensao) const = 0;
    virtual QString PegarCaptionItem(int pControleTag, const QString& pDimensao, int pIndice) const = 0;
    virtual bool PegarCheckItem(int pControleTag, const QString& pDimensao, int pIndice) const = 0;
    virtual void PassarCheck(int pControleTag, const QString& pDimensao, int pIndice, bool pMarcado) = 0;
    // Refills the chart built on a view from that view.
    virtual void PreencherGrafico(qint32 pID_Painel_Objeto_Base, qint32 pID_Painel_Objeto_Grafico) = 0;

protected:
    IDashboardHost() = default;
};
