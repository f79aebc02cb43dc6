#pragma once

#include "pivot/Field.h"
#include "views/FilterPropagation.h"

#include <QHash>
#include <QList>
#include <QLocale>
#include <QString>
#include <Qt>

#include <functional>

// What the quick-filter pane does to a dashboard's views, without the pane: which field a dimension
// lists, how a rule checks the listed items, and how the checks reach every view holding the
// dimension. Dimensions are field captions, matched without regard to case.
namespace FiltroRapido {

// An entry of the pane's item list.
struct Entrada {
    QString texto;
    bool marcado = false;
    bool operator==(const Entrada&) const = default;
};

// Operator codes of the rules, as the operator list keeps them.
inline const QString kIgual = QStringLiteral("1");
inline const QString kEntre = QStringLiteral("2");
inline const QString kContem = QStringLiteral("3");

// True when a field caption is the dimension (both in upper case).
bool MesmaDimensao(const QString& legenda, const QString& dimensao);

// The first row, column or page field captioned as the dimension, in the views' order and each
// view's field order; a null field when no view holds one.
pivot::Field CampoFonte(const QList<FilterPropagation::Visao>& visoes, const QString& dimensao);

// True when an item shown as texto bears the name nome, case aside: the whole text, or the text up to
// a qualifier in brackets that tells apart items sharing a name ("The Trooper (Piece of Mind)").
bool MesmoNome(const QString& texto, const QString& nome);

// Checks the entries by a rule on the texts a and b: "1" an item of name a (MesmoNome), "3" containing a (case aside),
// "2" between a and b inclusive, as dates when both are dates, else as numbers when both are numbers
// (an entry that is not of that kind keeps its check), else as texts code unit by code unit. Dates
// and numbers are read in the locale. Any other code changes nothing.
void Selecionar(const QString& codigo, const QString& a, const QString& b, QList<Entrada>& lista,
                const QLocale& locale = QLocale());

// The select-all box mirrors the list: ticked when every entry is checked, unticked when none is (an
// empty list too), partly ticked otherwise.
Qt::CheckState EstadoSelecionarTodos(const QList<Entrada>& lista);
// A click on the select-all box: every entry checked, unless every one already is; then none.
void SelecionarTodos(QList<Entrada>& lista);

// The item states of the list: "S" checked, "N" not, by item text; of entries that differ only in
// case the first one counts.
QHash<QString, QString> EstadoDaLista(const QList<Entrada>& lista);

// Gives every view that does not ignore external filters, in every dimension field captioned as the
// dimension, its items' states by estadoItem: "N" hides an item, "S" and "E" (not listed) show it,
// anything else leaves it; only changes are written. Each view's writes are one batch (one filter
// event). A step that fails is skipped.
void Aplicar(const QList<FilterPropagation::Visao>& visoes, const QString& dimensao,
             const std::function<QString(const QString&)>& estadoItem);

} // namespace FiltroRapido
