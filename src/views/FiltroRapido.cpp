/*
 * Turns a rule or a click into checks on a list of item texts, and writes item states into the
 * cubes of the dashboard's views. CampoFonte picks a field for a dimension, Selecionar and
 * SelecionarTodos change the checks in place, and EstadoDaLista condenses them into a map of
 * states. Aplicar takes its states from a function the caller supplies, so it does not depend on
 * the list itself. Nothing is remembered between calls: list and views belong to the caller.
 */
#include "views/FiltroRapido.h"

#include "pivot/PivotCube.h"
#include "pivot/UpdateBatch.h"
#include "platform/VbCompat.h"
#include "views/RestauracaoVisao.h"

#include <algorithm>

namespace FiltroRapido {

namespace {

using platform::Variant;

// Both bounds inclusive; reversed bounds take nothing.
template <class T>
bool entre(const T& a, const T& t, const T& b)
{
    return a <= t && t <= b;
}

// The bounds alone decide the kind, and the first kind that fits both wins. With 2 and 10 taken as
// numbers an entry 9 is checked; taken as texts nothing would be, because "2" sorts after "10".
void selecionarEntre(const QString& a, const QString& b, QList<Entrada>& lista, const QLocale& locale)
{
    namespace vb = platform::VbCompat;
    if (vb::IsDate(Variant(a), locale) && vb::IsDate(Variant(b), locale)) {
        const QDateTime inicio = vb::CDate(Variant(a), locale);
        const QDateTime fim = vb::CDate(Variant(b), locale);
        for (Entrada& e : lista) {
            if (vb::IsDate(Variant(e.texto), locale))
                e.marcado = entre(inicio, vb::CDate(Variant(e.texto), locale), fim);
        }
        // Returning here keeps the later branches from overwriting the checks that entries without
        // a date have kept.
        return;
    }
    double inicio = 0, fim = 0;
    if (vb::parseNumber(a, locale, &inicio) && vb::parseNumber(b, locale, &fim)) {
        for (Entrada& e : lista) {
            double valor = 0;
            if (vb::parseNumber(e.texto, locale, &valor))
                e.marcado = entre(inicio, valor, fim);
        }
        return;
    }
    // Bounds of mixed kinds end up here too, and every entry is rewritten. Between "A" and "C",
    // "B" is checked but "Casa" is not, since it sorts after "C".
    for (Entrada& e : lista)
        e.marcado = QString::compare(a, e.texto) <= 0 && QString::compare(e.texto, b) <= 0;
}

} // namespace

bool MesmaDimensao(const QString& legenda, const QString& dimensao)
{
    return legenda.toUpper() == dimensao.toUpper();
}

// Views that Aplicar would skip, for their number or their flag, can still supply the field.
// Exceptions from a cube are not caught here and reach the caller.
pivot::Field CampoFonte(const QList<FilterPropagation::Visao>& visoes, const QString& dimensao)
{
    for (const FilterPropagation::Visao& v : visoes) {
        if (!v.cubo)
            continue;
        const pivot::FieldCollection campos = v.cubo->Fields();
        for (int i = 0; i < campos.Count(); ++i) {
            const pivot::Field campo = campos.Item(i);
            if (FilterPropagation::Dimensao(campo.Orientation()) && MesmaDimensao(campo.Caption(), dimensao))
                return campo;
        }
    }
    return {};
}

bool MesmoNome(const QString& texto, const QString& nome)
{
    // Sizes and positions are taken from the folded texts, because upper-casing can lengthen a
    // text (ß becomes SS). For "Aces" and "Aces (Live)", 11 is more than 4 + 3 and " (" stands at
    // position 4, so they match; "Aces ()" has only 7 characters and does not.
    const QString t = texto.toUpper();
    const QString n = nome.toUpper();
    if (t == n)
        return true;
    // "Name (qualifier)": a name that several items share, told apart by what follows it.
    return !n.isEmpty() && t.size() > n.size() + 3 && t.startsWith(n) && t.endsWith(QLatin1Char(')')) &&
           QStringView(t).mid(n.size(), 2) == QLatin1String(" (");
}

void Selecionar(const QString& codigo, const QString& a, const QString& b, QList<Entrada>& lista, const QLocale& locale)
{
    // Each entry's old check is replaced, not added to. An empty a checks only entries with an
    // empty text.
    if (codigo == kIgual) {
        for (Entrada& e : lista)
            e.marcado = MesmoNome(e.texto, a);
    } else if (codigo == kEntre) {
        selecionarEntre(a, b, lista, locale);
    } else if (codigo == kContem) {
        // The empty text lies in every text but the empty one.
        for (Entrada& e : lista)
            e.marcado = !e.texto.isEmpty() && e.texto.contains(a, Qt::CaseInsensitive);
    }
}

Qt::CheckState EstadoSelecionarTodos(const QList<Entrada>& lista)
{
    const auto marcadas = std::count_if(lista.begin(), lista.end(), [](const Entrada& e) { return e.marcado; });
    // Tested before the comparison with the size: in an empty list 0 equals the size as well, and
    // the box would come out ticked.
    if (marcadas == 0)
        return Qt::Unchecked;
    return marcadas == lista.size() ? Qt::Checked : Qt::PartiallyChecked;
}

void SelecionarTodos(QList<Entrada>& lista)
{
    // Decided before the loop, which changes the very checks it is computed from. With one of
    // three entries checked, the first click checks all three and the next one clears them.
    const bool marcar = EstadoSelecionarTodos(lista) != Qt::Checked;
    for (Entrada& e : lista)
        e.marcado = marcar;
}

QHash<QString, QString> EstadoDaLista(const QList<Entrada>& lista)
{
    QHash<QString, QString> estados;
    for (const Entrada& e : lista) {
        // FilterPropagation::EstadoItem looks texts up by this same key, so the map can serve as
        // its item states.
        const QString chave = RestauracaoVisao::ChaveItem(e.texto);
        if (!estados.contains(chave))
            estados.insert(chave, e.marcado ? QStringLiteral("S") : QStringLiteral("N"));
    }
    return estados;
}

void Aplicar(const QList<FilterPropagation::Visao>& visoes, const QString& dimensao,
             const std::function<QString(const QString&)>& estadoItem)
{
    for (const FilterPropagation::Visao& v : visoes) {
        if (!v.cubo || v.indice == 0 || v.ignorarFiltrosExternos)
            continue;
        pivot::PivotCube& cubo = *v.cubo;
        try {
            // Opened outside the field loop and inside the view's try: it spans all matching
            // fields, and a field that fails does not end it early.
            const pivot::UpdateBatch lote(&cubo);
            const pivot::FieldCollection campos = cubo.Fields();
            for (int i = 0; i < campos.Count(); ++i) {
                try {
                    const pivot::Field campo = campos.Item(i);
                    if (FilterPropagation::Dimensao(campo.Orientation()) && MesmaDimensao(campo.Caption(), dimensao))
                        RestauracaoVisao::AplicarEstadoItens(campo, estadoItem);
                } catch (const std::exception&) {
                    // The next field goes on.
                }
            }
        } catch (const std::exception&) {
            // The next view goes on.
        }
    }
}

} // namespace FiltroRapido
