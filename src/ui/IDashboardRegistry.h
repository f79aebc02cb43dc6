#pragma once

#include "ui/ControlRegistry.h"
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
};
