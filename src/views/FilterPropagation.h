#pragma once

#include "pivot/Field.h"
#include "pivot/FieldCollection.h"

#include <QHash>
#include <QList>
#include <QString>

namespace pivot {
class PivotCube;
}

// How the item filter of one pivot view reaches the other views of its dashboard, and how a view's
// layout and hidden items are stored. No window: the dashboard's views come in as cubes with
// their element number and flags, so tests and benchmarks drive it directly.
//
// A filter chain starts at the view whose filter event finds no origin; only that view passes its
// item states on, one step: the changes it makes raise the other views' filter events, which store
// and stop at the guard.
class FilterPropagation {
public:
    // One pivot view of the window: its element number, its cube and whether it ignores the
    // filters of the other views.
    struct Visao {
        int indice = 0;
        pivot::PivotCube* cubo = nullptr;
        bool ignorarFiltrosExternos = false;
    };

    // Element number of the view whose filter started the current chain; 0 for none.
    qint32 VisaoOrigemFiltro() const { return m_visaoOrigemFiltro; }
    void setVisaoOrigemFiltro(qint32 indice) { m_visaoOrigemFiltro = indice; }

    // The chain guard of a view's filter event: false when another view started the chain or the
    // window filters several views at once; otherwise the view becomes the origin if there is none.
    bool PassaGuarda(int indice, bool processandoFiltroRapido);

    // Item states "S" (shown) and "N" (hidden) of one field, by item text; texts that differ only
    // in case share one entry, the first one written.
    QHash<QString, QString>& EstadoItens() { return m_estadoItens; }
    const QHash<QString, QString>& EstadoItens() const { return m_estadoItens; }
    // The state of an item text; "E" when it has no entry.
    QString EstadoItem(const QString& texto) const;
    // Shows and hides the field's items by EstadoItens: "N" hides, "S" and items without an entry
    // are shown. Only real changes are written.
    void AplicarEstadoItens(const pivot::Field& campo) const;

    // Gives every other view that does not ignore external filters, in the order given, the
    // visibility of the origin's items in each of its fields that has the Name of a row, column or
    // page field of the origin (case counts; items matched by caption, case ignored; items the
    // origin lacks are shown). The writes into one view are one batch, so that each view raises
    // one filter event. A step that fails is skipped and the next one runs.
    void AplicarFiltrosOutrasVisoes(const Visao& origem, const QList<Visao>& visoes);

    // Rewrites the layout rows of view pID_Painel_Objeto: one per field with an area, in Fields
    // order. Reads the view's object row into the shared object instance as well.
    static void SincronizarCampos(qint32 pID_Painel_Objeto, const pivot::FieldCollection& campos);
    // Rewrites the hidden-item rows of the view: one per hidden item of its row, column and page
    // fields, under the field's VarName.
    static void GravarItensSelecionados(qint32 pID_Painel_Objeto, const pivot::FieldCollection& campos);
    // Shows every item of the cube's row, column and page fields, in one batch.
    static void LimparFiltros(pivot::PivotCube& cubo);

    // The area code of an orientation ("1L" row, "2C" column, "3F" page, "4D" data); "" for none.
    static QString Posicao(int orientacao);
    // Row, column and page fields take part in filtering; data fields never do.
    static bool Dimensao(int orientacao);

private:
    qint32 m_visaoOrigemFiltro = 0;
    QHash<QString, QString> m_estadoItens;
};
