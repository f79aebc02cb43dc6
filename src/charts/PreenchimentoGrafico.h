#pragma once

#include "charts/chartcontrol/ChartModel.h"
#include "platform/Decimal.h"

#include <QLocale>
#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

class QWidget;

namespace pivotcontrol {
class Quadrixtended;
}
namespace charts {
class ChartControl;
class ChartLegendBox;
struct ChartMouseArgs;
} // namespace charts

// Drawing a chart from a pivot view's chart export array, and the chart settings every chart of the
// program shares: how cell texts become numbers, the three layouts, the legend rule, goal lines,
// the type and palette codes, copy and export. Nothing here knows a window: the dashboard's charts
// and the chart window of selected cells both use it.
//
// The export array is a QVariantList of rows: row a is index a of the first dimension, element b of
// a row index b of the second; row 0 and element 0 hold the headings, the rest the cell texts. An
// empty QVariant reads as "".
namespace PreenchimentoGrafico {

// A cell text read as a chart value: its digits, commas and points read as a number under the
// locale, negative when a "-" comes before its first digit. `decimais` is whether the text holds
// the locale's decimal separator (the value axis then shows two decimals). `exato` is the same number
// with every digit the text writes, where a decimal holds them (up to 38 digits, 30 of them decimals):
// a chart's label then writes the digits the view writes.
struct Numero {
    bool valido = false;
    double valor = 0;
    bool decimais = false;
    std::optional<platform::Decimal> exato;
};
Numero LerNumero(const QString& texto, const QLocale& locale = QLocale());

// The most items a chart draws of the side its item limit counts, whatever the limit: as many series
// as a chart holds.
inline constexpr qint32 ItensMaximos = charts::ChartModel::MaxSeries;
// The most cells a chart takes from its view: the first side is cut to keep within them.
inline constexpr qint32 CelulasMaximas = 1 << 18;

// How many items of each side of the export array a chart of this item limit draws: of the second
// side what the limit keeps, of the first as many as CelulasMaximas allows beside them, and never
// fewer than two, which is what tells one series from several. A chart asks its view for no more.
struct Tomada {
    qint32 primeiro = 0;
    qint32 segundo = 0;
};
Tomada TomadaDoGrafico(qint32 limite);

// Rebuilds the chart's data from the array: the reset every fill starts with, then one series
// (one item on the first side), several series, or a scatter chart when the chart's Gallery is 4.
// A positive limite keeps the first limite items of the second side; 0 keeps them all; neither
// keeps more than ItensMaximos. Each numeric tested cell sets formatoMonetario (the last one
// decides; a fill without one keeps it).
// False when there was nothing to draw: the chart is left empty, showing its no-data message,
// with its titles, legend boxes and goal lines as they were.
bool PreencherDados(charts::ChartControl& grafico, const QVariant& dados, qint32 limite, bool& formatoMonetario,
                    const QLocale& locale = QLocale());

// The layout a drawing chose.
enum class Layout { Nenhum, UmaSerie, VariasSeries, Dispersao };

// How a drawing may differ from a dashboard chart's fill.
struct Opcoes {
    // A positive limite keeps the first limite items of the second side; 0 keeps them all.
    qint32 limite = 0;
    // The one-series layout shows the points' legend box itself.
    bool legendaPontos = false;
    // Comparison with the chart drawn before: its values by series and point. The one-series layout
    // gives series 0 the values of the last earlier series, drawn as bars, and draws the new values
    // as a line over them (series 1, on a hidden copy of the value axis) under the usual title; a
    // series legend names series 0 nomeAnterior and series 1 after the new selection. The other
    // layouts draw plain series.
    const std::vector<std::vector<double>>* anteriores = nullptr;
    QString nomeAnterior;
    // The title of the series legend of several series; empty: the array's corner caption.
    QString tituloSeries;
};

// What the series of a view's selected cells are items of: the captions of the column fields when the
// rows come first in the selection's export array, else of the row fields, joined by " - "; empty when
// that side holds no field.
QString TituloDasSeries(const pivotcontrol::Quadrixtended& visao);

// The items a dashboard chart of the whole view colours, each by its place here: every item, shown or hidden, of
// the outer field of the export array's second side (the rows, or the columns when the rows come first), in the
// field's own order, so that an item's colour follows neither the filters nor the data. Empty when that side holds
// no field, or a field of more items than a chart could ever tell apart (ItensCoresMaximos).
inline constexpr qint32 ItensCoresMaximos = 1 << 16;
QStringList ItensDasCores(const pivotcontrol::Quadrixtended& visao);

// The layouts of PreencherDados without its reset: the data are cleared as the caller chose. Nothing
// is drawn (Layout::Nenhum) when the array has no item on its first side.
Layout DesenharDados(charts::ChartControl& grafico, const QVariant& dados, const Opcoes& opcoes,
                     bool& formatoMonetario, const QLocale& locale = QLocale());

// The texts a chart writes of itself, in the program's language: while it holds no data, and under a pie's
// legend when it leaves out items of zero or less.
void DarMensagens(charts::ChartControl& grafico);

// Alignment, title and fonts of a legend box.
void LegendarCaixa(charts::ChartLegendBox& caixa, const QString& titulo);

// The legend rule: none; the series legend for several series that are not a scatter chart; else
// the points' legend.
void AplicarLegenda(charts::ChartControl& grafico, bool legenda);

// Whether the chart can show a goal line: only a chart with axes (no pie, doughnut or pyramid) can.
bool AceitaLinhaMeta(const charts::ChartControl& grafico);

// The goal line idMeta (a Metas row) appended: one constant line per ";"-separated value. Values
// are stored in invariant form; older rows written in the user's locale still read. A value that
// is no number draws nothing.
void AcrescentarLinhasMeta(charts::ChartControl& grafico, qint32 idMeta, const QLocale& locale = QLocale());
// The chart's constant lines replaced by those of the goal line idMeta.
void DesenharLinhasMeta(charts::ChartControl& grafico, qint32 idMeta, const QLocale& locale = QLocale());

// The chart type codes (Tipo_Grafico, TiposGrafico): Gallery, and Stacked or labels inside where the code
// sets them. False, and the chart unchanged, for another code.
bool AplicarTipo(charts::ChartControl& grafico, qint32 codigo);
// The Gallery of a type code; 0 for another code.
int GalleryDoTipo(qint32 codigo);
// The palette codes (Paleta_Grafico, PaletasGrafico); "" for another code.
QString NomePaleta(qint32 codigo);
bool AplicarPaleta(charts::ChartControl& grafico, qint32 codigo);

// The label of the item a mouse event hit: the point label with one series, else the name of the
// series hit ("" when there is none).
QString RotuloClicado(const charts::ChartControl& grafico, const charts::ChartMouseArgs& args);
// The title of the legend box that names what the chart shows.
QString LegendaClicada(const charts::ChartControl& grafico);

// Copies a picture of the chart to the clipboard.
bool Copiar(charts::ChartControl& grafico);
// Asks for a file, starting in the folder of the last export, and writes the chart's picture there in the
// type its name ends in (.png, .bmp, .wmf, .jpg, .gif or .tif; a name without an ending takes that of the type
// chosen in the dialog), then says so. Cancel ends it silently; a name with another ending, or a file that
// could not be written, is said.
void Exportar(QWidget* janela, charts::ChartControl& grafico);

} // namespace PreenchimentoGrafico
