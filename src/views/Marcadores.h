#pragma once

#include "pivot/EventArgs.h"
#include "pivot/FieldCollection.h"
#include "platform/Variant.h"
#include "ui/clsObjetos.h"

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>

class IDashboardRegistry;
class QLabel;
class QWidget;

// Performance markers on dashboard objects: the colour rule, the copy of a marker that each object
// keeps in its slot, and how views, texts and link texts show it. The rule and the copies need no
// window; the commands work on a control of a dashboard window.
namespace Marcadores {

// A copy carries a marker when its name is neither empty nor "Novo".
bool TemMarcador(const clsObjetos& slot);

// The marker rule: up to the red threshold the bad colour, else from the green threshold the good
// colour, else the regular one. The red test comes first, so a green threshold at or below the red
// one leaves no regular values.
qint32 CorMarcador(const clsObjetos& slot, float valor);

// A value as a single; nothing when it is not finite or lies beyond the single's range.
std::optional<float> Simples(double valor);

// A stored threshold as a single: the invariant form or the user's; 0 for what reads as no number
// (the reserved "no marker" row holds empty texts), the infinity of its sign beyond the single's range.
float Limiar(const platform::Variant& armazenado, const QLocale& local = QLocale());

// Reads marker idMarcador and copies it into the slot; a marker without a row leaves an empty copy,
// which carries none. The slot's ID_Marcador is not touched.
void CopiarMarcador(clsObjetos& slot, qint32 idMarcador);
// Empties the copy: no name or measure, thresholds and colours 0.
void LimparMarcador(clsObjetos& slot);

// Colours a cell of a view being drawn: a cell of the marker's measure (the data field whose Name is
// the copy's measure, case counting) with text gets the marker colour as its back colour and that
// colour's contrast as its fore colour. Every other cell, and one whose value is no single or whose
// data-field number names no data field, keeps the colours it has.
void ColorirCelula(const clsObjetos& slot, const pivot::FieldCollection& dados, pivot::CellAttributes& celula);

// The text colour a marker gives a caption that reads as a number in the user's format; nothing
// when the copy carries no marker or the caption is no such number.
std::optional<qint32> CorDoTexto(const clsObjetos& slot, const QString& legenda, const QLocale& local = QLocale());
// Gives a text or link text the marker colour of its caption; any other caption keeps its colour.
void ColorirTexto(QLabel* rotulo, const clsObjetos& slot);

// A measure a marker may name: the data field's Name, which the marker stores, and its Caption, which
// the view shows.
struct Medida {
    QString nome;
    QString legenda;
    bool operator==(const Medida&) const = default;
};
// The measures a marker may name on the dashboard: the data fields the views show, those of the view
// whose menu was opened last (controle) first, then the other views' in window order, each Name once
// (with the caption of the first view that shows it).
QList<Medida> MedidasDoPainel(IDashboardRegistry& janela, QWidget* controle);

// The marker submenu's commands on a view, text or link text of the window: the choice goes into
// the object's slot and its row, the copy is read by the marker's id (or emptied for none), and the
// object shows it: a view is redrawn, a text takes the marker colour of its caption, or its stored
// colour when the copy carries no marker. Any other kind of control only stores the choice.
void AplicarMarcador(IDashboardRegistry& janela, QWidget* controle, qint32 idMarcador);
void RemoverMarcador(IDashboardRegistry& janela, QWidget* controle);

} // namespace Marcadores
