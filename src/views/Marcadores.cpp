/*
 * Colours dashboard objects by comparing a value with two thresholds, and carries out the choice
 * or removal of a marker. Both commands set the slot's id, store the choice in the object's row,
 * fill or empty the slot's copy of the marker, and show the result last. Colouring works from that
 * copy alone: cells and captions pass through TemMarcador, Simples and CorMarcador. The repository
 * classes are shared instances, so each use sets the id and reads the row before relying on the
 * other fields.
 */
#include "views/Marcadores.h"

#include "core/modSistema.h"
#include "pivotcontrol/Quadrixtended.h"
#include "platform/Color.h"
#include "platform/VbCompat.h"
#include "repository/NumeroDigitado.h"
#include "repository/clsMarcadores.h"
#include "repository/clsPaineis_Objetos.h"
#include "ui/IDashboardRegistry.h"
#include "ui/TiposObjeto.h"
#include "views/CuboVisao.h"

#include <QLabel>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Marcadores {

namespace {

using TiposObjeto::kVisao;
using TiposObjeto::kTexto;
using TiposObjeto::kTextoLigacao;

void definirCorTexto(QLabel* rotulo, qint32 cor)
{
    // Works on a copy of the palette, so the label's other colour roles stay as they are.
    QPalette p = rotulo->palette();
    p.setColor(QPalette::WindowText, platform::Color::fromVb(cor));
    rotulo->setPalette(p);
}

// The choice stored in the object's row; every other column is written back as read. The row's
// stored colour is returned for the texts.
QString gravarEscolha(qint32 idObjeto, qint32 idMarcador)
{
    auto& objeto = clsPaineis_Objetos::instance();
    objeto.ID_Painel_Objeto = idObjeto;
    // Must come before the assignment and Alterar: the shared instance may still hold another
    // object's columns, which would otherwise be written into this row.
    objeto.Consultar();
    objeto.ID_Marcador = idMarcador;
    objeto.Alterar();
    return objeto.Cor;
}

// Shows the slot's copy on the object after a choice.
void mostrar(const IDashboardRegistry& janela, QWidget* controle, const clsObjetos& slot, const QString& corDaLinha)
{
    // A control without a registry entry gets an empty type, and nothing is shown. The casts below
    // are unchecked, so the registered type name must match the control's real class.
    const ControlRegistry::Entry* entrada = janela.Controles().entryOf(controle);
    const QString tipo = entrada ? entrada->name : QString();
    if (tipo == kVisao) {
        static_cast<pivotcontrol::Quadrixtended*>(controle)->Refresh();
    } else if (tipo == kTexto || tipo == kTextoLigacao) {
        auto* rotulo = static_cast<QLabel*>(controle);
        if (TemMarcador(slot)) {
            ColorirTexto(rotulo, slot);
        } else {
            // Without a marker the text takes its stored colour; a stored colour that is empty or
            // no colour keeps the one it shows.
            const qint32 atual = platform::Color::toVb(rotulo->palette().color(QPalette::WindowText));
            definirCorTexto(rotulo, platform::Color::parseDecimal(corDaLinha, atual));
        }
    }
}

} // namespace

bool TemMarcador(const clsObjetos& slot)
{
    // Only the copied name decides. A slot whose ID_Marcador is set but whose copy is empty counts
    // as having no marker.
    return !slot.Marcador_Nome.isEmpty() && slot.Marcador_Nome != QLatin1String("Novo");
}

// With red 10 and green 20, 10 gives the bad colour, 15 the regular one and 20 the good one. With
// red 20 and green 10, 15 is already bad. A NaN would fail both tests and come out regular, so
// callers pass values through Simples first.
qint32 CorMarcador(const clsObjetos& slot, float valor)
{
    if (valor <= slot.Marcador_Vermelho)
        return slot.Marcador_Cor_Ruim;
    if (valor >= slot.Marcador_Verde)
        return slot.Marcador_Cor_Bom;
    return slot.Marcador_Cor_Regular;
}

std::optional<float> Simples(double valor)
{
    // The range is checked before the cast because converting a double beyond the float range is
    // undefined in C++. 1e38 still converts; 1e39 gives nothing.
    if (!std::isfinite(valor) || std::fabs(valor) > double(std::numeric_limits<float>::max()))
        return std::nullopt;
    // Values and thresholds are both rounded this way, so a value of 0.1 meets a green threshold
    // of 0.1. Left as a double it would fall just below the rounded threshold.
    return static_cast<float>(valor);
}

float Limiar(const platform::Variant& armazenado, const QLocale& local)
{
    const std::optional<double> valor = NumeroDigitado::ler(armazenado, local);
    // NaN has to be caught here: Simples refuses it as well, and it would then be turned into an
    // infinity.
    if (!valor || std::isnan(*valor))
        return 0;
    if (const std::optional<float> simples = Simples(*valor))
        return *simples;
    // A red threshold of 1e39 becomes plus infinity, so every finite value is bad; as a green
    // threshold no finite value reaches it.
    return *valor < 0 ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
}

void CopiarMarcador(clsObjetos& slot, qint32 idMarcador)
{
    auto& marcadores = clsMarcadores::instance();
    marcadores.ID_Marcador = idMarcador;
    // Reads into the shared instance by the id just set. The slot takes its own copy of the
    // fields, so reading another marker later does not change this object.
    marcadores.Consultar();
    slot.Marcador_Nome = marcadores.Nome;
    slot.Marcador_Medida = marcadores.Medida;
    slot.Marcador_Vermelho = Limiar(marcadores.Valor_Vermelho);
    slot.Marcador_Verde = Limiar(marcadores.Valor_Verde);
    slot.Marcador_Cor_Ruim = marcadores.Cor_Ruim;
    slot.Marcador_Cor_Regular = marcadores.Cor_Regular;
    slot.Marcador_Cor_Bom = marcadores.Cor_Bom;
}

void LimparMarcador(clsObjetos& slot)
{
    slot.Marcador_Nome.clear();
    slot.Marcador_Medida.clear();
    slot.Marcador_Vermelho = 0;
    slot.Marcador_Verde = 0;
    slot.Marcador_Cor_Ruim = 0;
    slot.Marcador_Cor_Regular = 0;
    slot.Marcador_Cor_Bom = 0;
}

void ColorirCelula(const clsObjetos& slot, const pivot::FieldCollection& dados, pivot::CellAttributes& celula)
{
    // Runs for every cell drawn: the cheap tests first, the value last.
    if (!TemMarcador(slot))
        return;
    const qint32 n = celula.DataFieldNumber;
    if (n == 0)
        return;
    // Positive and negative numbers both count from 1: 1 and -1 give position 0, 3 and -3 give
    // position 2. Widening to 64 bits first keeps the negation of the smallest qint32 from
    // overflowing. As 0 has already left, the position is never negative and the upper bound is
    // the only one to test.
    const qint64 posicao = n > 0 ? qint64(n) - 1 : -qint64(n) - 1;
    if (posicao >= dados.Count())
        return;
    if (dados.Item(int(posicao)).Name() != slot.Marcador_Medida)
        return;
    if (celula.Text.isEmpty())
        return;
    const std::optional<float> valor = Simples(celula.Value);
    if (!valor)
        return;
    const qint32 cor = CorMarcador(slot, *valor);
    celula.BackColor = cor;
    celula.ForeColor = modSistema::CorContraste(cor);
}

// No marker, a caption that is no number and a number beyond the single's range all give the same
// empty result, on which ColorirTexto leaves the label alone.
std::optional<qint32> CorDoTexto(const clsObjetos& slot, const QString& legenda, const QLocale& local)
{
    if (!TemMarcador(slot))
        return std::nullopt;
    double numero = 0;
    if (!platform::VbCompat::parseNumber(legenda, local, &numero))
        return std::nullopt;
    const std::optional<float> valor = Simples(numero);
    if (!valor)
        return std::nullopt;
    return CorMarcador(slot, *valor);
}

void ColorirTexto(QLabel* rotulo, const clsObjetos& slot)
{
    // The colour follows the caption at the time of the call; a caption changed later needs
    // another call.
    if (const std::optional<qint32> cor = CorDoTexto(slot, rotulo->text()))
        definirCorTexto(rotulo, *cor);
}

void AplicarMarcador(IDashboardRegistry& janela, QWidget* controle, qint32 idMarcador)
{
    if (!controle)
        return;
    const qint32 idObjeto = janela.TagDe(controle).toInt();
    clsObjetos& slot = janela.PosicaoInicial(janela.IndicePosicaoInicial(idObjeto, false));
    slot.ID_Marcador = idMarcador;
    const QString corDaLinha = gravarEscolha(idObjeto, idMarcador);
    // Read by the chosen entry's id: of two markers that share a name the one chosen shows.
    CopiarMarcador(slot, idMarcador);
    // Comes last because it reads the copy just filled. The row's colour was kept from the earlier
    // read for the case that the copy carries no marker.
    mostrar(janela, controle, slot, corDaLinha);
}

void RemoverMarcador(IDashboardRegistry& janela, QWidget* controle)
{
    if (!controle)
        return;
    const qint32 idObjeto = janela.TagDe(controle).toInt();
    clsObjetos& slot = janela.PosicaoInicial(janela.IndicePosicaoInicial(idObjeto, false));
    // Id 1 stands for no marker, in the slot and in the row alike. The copy is emptied directly
    // instead of being read from that marker's row.
    slot.ID_Marcador = 1;
    const QString corDaLinha = gravarEscolha(idObjeto, 1);
    LimparMarcador(slot);
    mostrar(janela, controle, slot, corDaLinha);
}

QList<Medida> MedidasDoPainel(IDashboardRegistry& janela, QWidget* controle)
{
    QList<pivot::PivotCube*> cubos;
    // The cast gives null for a control that is not a view, so the list may start with the
    // window's views.
    if (pivot::PivotCube* atual = CuboVisao::Cubo(qobject_cast<pivotcontrol::Quadrixtended*>(controle)))
        cubos << atual;
    for (const FilterPropagation::Visao& v : CuboVisao::Visoes(janela)) {
        // Keeps the opened view's cube in its place at the front and from being walked twice.
        if (!cubos.contains(v.cubo))
            cubos << v.cubo;
    }
    QList<Medida> medidas;
    for (pivot::PivotCube* cubo : std::as_const(cubos)) {
        const pivot::FieldCollection campos = cubo->Fields();
        for (int i = 0; i < campos.Count(); ++i) {
            const pivot::Field campo = campos.Item(i);
            const bool listada = std::any_of(medidas.begin(), medidas.end(), [&](const Medida& m) { return m.nome == campo.Name(); });
            // A measure hidden in one view is still listed when a later view shows it. An empty
            // caption falls back to the Name, so that the entry has a text.
            if (campo.Orientation() == pivot::DataArea && campo.Visible() && !listada)
                medidas.append({campo.Name(), campo.Caption().isEmpty() ? campo.Name() : campo.Caption()});
        }
    }
    return medidas;
}

} // namespace Marcadores
