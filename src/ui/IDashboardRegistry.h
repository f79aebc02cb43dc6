#pragma once

#include "ui/ControlRegistry.h"
#include "ui/TiposObjeto.h"
#include "ui/clsObjetos.h"

#include <QString>

class QLabel;
class QObject;
class QWidget;

namespace charts {
class ChartControl;
}
namespace pivotcontrol {
class Quadrixtended;
}
namespace platform::ado {
class Recordset;
}

// The objects of a dashboard: one registry slot per object and the controls of the window's arrays, with
// the loading, tagging and placing of a new element.
class IDashboardRegistry {
public:
    virtual ~IDashboardRegistry() = default;

    // ---- slots: one per object, slot 0 never holds one
    // The slot of an object: found, or appended when there is none. With Apagar the slot found
    // is retired (its ID set to 0) and 0 is returned, found or not; nothing is appended then.
    virtual int IndicePosicaoInicial(qint32 pID_Painel_Objeto, bool Apagar) = 0;
    // Position in Controles() of the first control, menu items aside, whose tag is the id; -1 when none.
    int IndiceGeral(qint32 pID_Painel_Objeto) const;
    bool IgnorarFiltrosExternos(int pIndice) const { return PosicaoInicial(pIndice).Ignorar_Filtros_Externos; }
    // A slot by index; an index outside the registry is run-time error 9.
    virtual clsObjetos& PosicaoInicial(int indice) = 0;
    virtual const clsObjetos& PosicaoInicial(int indice) const = 0;
    // The slot of a loaded control, found by its tag, with the control's place as its start.
    clsObjetos& SlotDoControle(const QWidget* controle);
    // A setting of object id from its menu: into its slot, then into its row (the whole row read and written back;
    // neither result is examined).
    void GravarOpcao(qint32 id, bool OpcoesObjeto::*campo, bool valor);
    void GravarOpcao(qint32 id, qint32 OpcoesObjeto::*campo, qint32 valor);

    // ---- controls
    virtual const ControlRegistry& Controles() const = 0;
    // An element of a control array (element 0 is the template); null when not loaded.
    QWidget* Elemento(const QString& matriz, int indice) const;
    // The elements of the dashboard's arrays as the controls they are; null when not loaded. Each is
    // a template only so that the control's class needs to be complete where it is called, not here.
    template <class Visao = pivotcontrol::Quadrixtended>
    Visao* cubCubo(int indice) const { return qobject_cast<Visao*>(Elemento(TiposObjeto::kVisao, indice)); }
    template <class Rotulo = QLabel>
    Rotulo* lblTexto(int indice) const { return qobject_cast<Rotulo*>(Elemento(TiposObjeto::kTexto, indice)); }
    template <class Rotulo = QLabel>
    Rotulo* lblTextoLigacao(int indice) const
    {
        return qobject_cast<Rotulo*>(Elemento(TiposObjeto::kTextoLigacao, indice));
    }
    template <class Rotulo = QLabel>
    Rotulo* shpForma(int indice) const { return qobject_cast<Rotulo*>(Elemento(TiposObjeto::kForma, indice)); }
    template <class Grafico = charts::ChartControl>
    Grafico* crtGrafico(int indice) const { return qobject_cast<Grafico*>(Elemento(TiposObjeto::kGrafico, indice)); }
    QWidget* picHandle(int indice) const { return Elemento(TiposObjeto::kAlca, indice); }
    // The tag of a control of this window ("" for none), and a new one.
    QString TagDe(const QObject* controle) const { return Controles().tag(controle); }
    virtual void DefinirTag(QObject* controle, const QString& tag) = 0;
    // Loads the next element of an array from its template, hidden, and lists it.
    virtual QWidget* CarregarElemento(const QString& matriz) = 0;
    // Lists a control (or a menu item) the window did not load itself.
    virtual void Registrar(const QString& nome, int indice, QObject* controle, bool menu = false) = 0;
    // Takes the loaded items of a menu array (all but element 0) off the list and out of their menu at once, and
    // deletes them when the event loop runs again: the item whose command rebuilt the menu is still being triggered.
    virtual void DescarregarItensMenu(const QString& matriz) = 0;
    // Places a loaded control where its repository row says and tags it with the row's id.
    void PosicionarDaLinha(QWidget* controle, const platform::ado::Recordset& linha);
    // Connects a new view's or chart's own events to the window's controllers.
    virtual void LigarEventosVisao(pivotcontrol::Quadrixtended* visao) = 0;
    virtual void LigarEventosGrafico(charts::ChartControl* grafico) = 0;
};
