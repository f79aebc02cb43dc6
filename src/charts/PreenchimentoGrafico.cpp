#include "charts/PreenchimentoGrafico.h"

#include "charts/chartcontrol/ChartControl.h"
#include "core/PastaExportacao.h"
#include "core/modSistema.h"
#include "pivot/FieldCollection.h"
#include "pivot/ItemCollection.h"
#include "pivotcontrol/DynamiCubeExports.h"
#include "pivotcontrol/Quadrixtended.h"
#include "platform/PictureSaver.h"
#include "platform/Services.h"
#include "platform/ShownLine.h"
#include "platform/Variant.h"
#include "platform/VbCompat.h"
#include "repository/CodigosGrafico.h"
#include "repository/NumeroDigitado.h"
#include "repository/clsMetas.h"
#include "ui/mdlSaveAs.h"

#include <QStringList>

#include <algorithm>
#include <exception>
#include <limits>
#include <vector>

using charts::ChartControl;

namespace PreenchimentoGrafico {

namespace {

const QString kFonte = QStringLiteral("Segoe UI");
constexpr int ClearAll = 0x4000000;
// RGB(224, 223, 223) as &HBBGGRR.
constexpr qint32 CorBorda = 0xDFDFE0;

// The export array as rows of cells; anything that is no list of rows is no data.
class Matriz {
public:
    explicit Matriz(const QVariant& dados)
    {
        if (!lista(dados))
            return;
        const QVariantList linhas = dados.toList();
        m_linhas.reserve(static_cast<size_t>(linhas.size()));
        for (const QVariant& linha : linhas)
            m_linhas.push_back(lista(linha) ? linha.toList() : QVariantList());
    }
    // Upper bounds of the two dimensions; -1 when there is no row.
    int m() const { return static_cast<int>(m_linhas.size()) - 1; }
    int n() const { return m_linhas.empty() ? -1 : static_cast<int>(m_linhas.front().size()) - 1; }
    // A cell of the array, a heading or a value, as a line of the chart shows it.
    QString operator()(int a, int b) const
    {
        const QVariantList& linha = m_linhas[static_cast<size_t>(a)];
        return b < linha.size() ? platform::ShownLine::cut(linha.at(b).toString()) : QString();
    }

private:
    // Only a real list counts: a text would convert to one.
    static bool lista(const QVariant& v) { return v.typeId() == QMetaType::QVariantList; }

    std::vector<QVariantList> m_linhas;
};

// How many items of the second side are written: all for 0, the first limite for a positive limit,
// none for a negative one; never more than ItensMaximos.
int limitar(int n, qint32 limite)
{
    if (limite < 0)
        return 0;
    return std::min(n, limite == 0 ? ItensMaximos : std::min(limite, ItensMaximos));
}

// The number as a point's value, with its exact digits where the text gives them.
void escrever(ChartControl& g, int serie, int ponto, const Numero& numero)
{
    if (numero.exato)
        g.setValue(serie, ponto, *numero.exato);
    else
        g.setValue(serie, ponto, numero.valido ? numero.valor : charts::ChartModel::nullValue());
}

// The cell written as a point's value; the number format follows its text when it is a number.
void escreverCelula(ChartControl& g, int serie, int ponto, const QString& texto, const QLocale& locale,
                    bool& formatoMonetario)
{
    const Numero numero = LerNumero(texto, locale);
    if (numero.valido)
        formatoMonetario = numero.decimais;
    escrever(g, serie, ponto, numero);
}

// The digits of a reduced number text, read as the locale writes them, as an exact decimal; none when the
// decimal cannot hold them.
std::optional<platform::Decimal> decimalDe(const QString& reduzido, const QLocale& locale, bool negativo)
{
    const QString grupo = locale.groupSeparator();
    const QString ponto = locale.decimalPoint();
    platform::Decimal::Int128 unidades = 0;
    int casas = -1;
    int digitos = 0;
    for (const QChar c : reduzido) {
        if (c.isDigit()) {
            if (unidades == 0 && c == u'0') {
                casas += casas >= 0;
            } else if (++digitos > 38) {
                return std::nullopt;
            } else {
                unidades = unidades * 10 + c.digitValue();
                casas += casas >= 0;
            }
        } else if (ponto.size() == 1 && c == ponto.at(0) && casas < 0) {
            casas = 0;
        } else if (!(grupo.size() == 1 && c == grupo.at(0))) {
            return std::nullopt;
        }
    }
    casas = std::max(casas, 0);
    if (casas > platform::Decimal::kMostPlaces)
        return std::nullopt;
    return platform::Decimal(negativo ? -unidades : unidades, casas);
}

void testarFormato(const QString& texto, const QLocale& locale, bool& formatoMonetario)
{
    const Numero numero = LerNumero(texto, locale);
    if (numero.valido)
        formatoMonetario = numero.decimais;
}

void reiniciar(ChartControl& g)
{
    g.ClearData(ClearAll);
    g.BorderObject().setType(1);
    g.BorderObject().setColor(CorBorda);
    g.setPointLabels(true);
    g.AxisX().setPixPerUnit(20);
    g.PointLabelFont().setName(kFonte);
    g.PointLabelFont().setSize(8);
}

void formatarEixos(ChartControl& g, bool formatoMonetario)
{
    for (charts::ChartAxis* eixo : {&g.AxisX(), &g.AxisY()}) {
        eixo->Font().setName(kFonte);
        eixo->Font().setSize(8);
    }
    g.AxisY().LabelsFormat().setCustomFormat(formatoMonetario ? QStringLiteral("#,##0.00") : QStringLiteral("#,##0"));
}

void intitular(ChartControl& g, int indice, const QString& texto, int doca)
{
    charts::ChartTitle& titulo = g.Titles(indice);
    titulo.setText(texto);
    titulo.Font().setName(kFonte);
    titulo.Font().setBold(false);
    titulo.Font().setSize(10);
    titulo.setLineGap(30);
    titulo.setDockArea(doca);
}

// A comparison names its two series in a legend of its own: one colour per series, so that the
// bars of the earlier selection and the line of this one read apart.
void nomearComparacao(ChartControl& g, const QString& anterior, const QString& atual)
{
    g.setMultipleColors(false);
    g.setLegendBox(false);
    g.setSerLegBox(true);
    g.series(0).setLegend(anterior);
    g.series(1).setLegend(atual);
}

void umaSerie(ChartControl& g, const Matriz& v, const Opcoes& opcoes, bool& formato, const QLocale& locale)
{
    // X values left by an earlier scatter chart would place the points.
    if (g.Gallery() == charts::Scatter)
        g.ClearData(ClearAll);
    g.setSerLegBox(false);
    if (opcoes.legendaPontos)
        g.setLegendBox(true);
    g.setMultipleColors(true);
    const int pontos = limitar(v.n(), opcoes.limite);
    g.OpenData(charts::ValuesData, 1, pontos);
    const bool comparar = opcoes.anteriores != nullptr;
    if (comparar) {
        // Series by series: the last one's values stay.
        for (const std::vector<double>& serie : *opcoes.anteriores)
            for (size_t p = 0; p < serie.size(); ++p)
                g.setValue(0, static_cast<int>(p), serie[p]);
    }
    const int serie = comparar ? 1 : 0;
    for (int b = 1; b <= pontos; ++b) {
        escreverCelula(g, serie, b - 1, v(1, b), locale, formato);
        g.setLegend(b - 1, v(0, b));
    }
    formatarEixos(g, formato);
    g.CloseData(charts::ValuesData);
    if (comparar) {
        // The earlier values as bars, the new ones as a line over them on the same scale.
        g.series(0).setGallery(charts::Bars);
        charts::ChartAxis& y2 = g.AxisY2();
        y2.setMin(g.AxisY().Min());
        y2.setMax(g.AxisY().Max());
        y2.setStep(g.AxisY().Step());
        y2.LabelsFormat().setCustomFormat(g.AxisY().LabelsFormat().CustomFormat());
        y2.setVisible(false);
        g.series(1).setGallery(charts::Lines);
        g.series(1).setYAxis(1);
        nomearComparacao(g, opcoes.nomeAnterior, v(1, 0));
        LegendarCaixa(g.SerLegBoxObj(), v(0, 0));
    }
    LegendarCaixa(g.LegendBoxObj(), v(0, 0));
    intitular(g, 0, v(1, 0), charts::ChartTitle::Top);
}

void variasSeries(ChartControl& g, const Matriz& v, const Opcoes& opcoes, bool& formato, const QLocale& locale)
{
    const qint32 limite = opcoes.limite;
    // The series legend names the series; the points are named along the category axis.
    g.setSerLegBox(true);
    g.setLegendBox(false);
    g.setMultipleColors(false);
    const int series = limitar(v.n(), limite);
    const int pontos = v.m();
    g.OpenData(charts::ValuesData, series, pontos);
    for (int b = 1; b <= series; ++b) {
        for (int a = 1; a <= pontos; ++a) {
            escreverCelula(g, b - 1, a - 1, v(a, b), locale, formato);
            g.setLegend(a - 1, v(a, 0));
        }
        g.series(b - 1).setLegend(v(0, b));
    }
    formatarEixos(g, formato);
    g.CloseData(charts::ValuesData);
    LegendarCaixa(g.SerLegBoxObj(), opcoes.tituloSeries.isEmpty() ? v(0, 0) : opcoes.tituloSeries);
}

void dispersao(ChartControl& g, const Matriz& v, qint32 limite, bool& formato, const QLocale& locale)
{
    g.ClearData(ClearAll);
    g.setSerLegBox(false);
    g.setLegendBox(true);
    g.setMultipleColors(false);
    // One series of the limited points: a click on a point then drills by its label.
    const int pontos = limitar(v.n(), limite);
    g.OpenData(charts::ValuesData, 1, pontos);
    g.OpenData(charts::XValuesData, 1, pontos);
    for (int b = 1; b <= pontos; ++b) {
        for (int a = 1; a <= v.m(); ++a)
            testarFormato(v(a, b), locale, formato);
        const Numero y = LerNumero(v(2, b), locale);
        const Numero x = LerNumero(v(1, b), locale);
        escrever(g, 0, b - 1, y);
        g.setXValue(0, b - 1, x.valido ? x.valor : charts::ChartModel::nullValue());
        g.setLegend(b - 1, v(0, b));
    }
    formatarEixos(g, formato);
    LegendarCaixa(g.LegendBoxObj(), v(0, 0));
    intitular(g, 0, v(2, 0), charts::ChartTitle::Top);
    intitular(g, 1, v(1, 0), charts::ChartTitle::Bottom);
}

struct TipoGrafico {
    int gallery;
    int stacked;      // -1: left as it is
    int labelsInside; // -1: left as it is
};

const TipoGrafico* tipo(qint32 codigo)
{
    static const TipoGrafico tipos[] = {
        {charts::Area, -1, -1},    {charts::Bars, 0, -1},     {charts::Bars, 1, -1},
        {charts::HorizontalBars, -1, -1}, {charts::Lines, -1, -1}, {charts::Pie, -1, 0},
        {charts::Pyramid, -1, -1}, {charts::Doughnut, -1, 0}, {charts::Scatter, -1, -1},
    };
    return codigo >= TiposGrafico::Primeiro && codigo <= TiposGrafico::Ultimo ? &tipos[codigo - TiposGrafico::Primeiro]
                                                                              : nullptr;
}

} // namespace

Numero LerNumero(const QString& texto, const QLocale& locale)
{
    Numero numero;
    const QString reduzido = modSistema::ExtrairNumero(texto);
    double valor = 0;
    if (reduzido.isEmpty() || !platform::VbCompat::parseNumber(reduzido, locale, &valor))
        return numero;
    // The reduction drops the sign; a minus before the first digit still makes the number negative.
    for (const QChar c : texto) {
        if (c.isDigit())
            break;
        if (c == QLatin1Char('-')) {
            valor = -valor;
            break;
        }
    }
    numero.valido = true;
    numero.valor = valor;
    numero.decimais = texto.contains(locale.decimalPoint());
    numero.exato = decimalDe(reduzido, locale, valor < 0);
    return numero;
}

Tomada TomadaDoGrafico(qint32 limite)
{
    Tomada t;
    t.segundo = limitar(std::numeric_limits<int>::max(), limite);
    t.primeiro = std::max(2, CelulasMaximas / std::max(t.segundo, 1));
    return t;
}

QString TituloDasSeries(const pivotcontrol::Quadrixtended& visao)
{
    const bool linhasPrimeiro = pivotcontrol::DynamiCubeExports::RowsFirst(visao.SelStartCol(), visao.SelEndCol(),
                                                                           visao.SelStartRow(), visao.SelEndRow());
    // The series are the items of the array's second side.
    const pivot::FieldCollection campos = linhasPrimeiro ? visao.ColFields() : visao.RowFields();
    QStringList legendas;
    for (int i = 0; i < campos.Count(); ++i)
        legendas << campos.ItemByPosition(i).Caption();
    return platform::ShownLine::cut(legendas.join(QStringLiteral(" - ")));
}

QStringList ItensDasCores(const pivotcontrol::Quadrixtended& visao)
{
    const bool linhasPrimeiro =
        pivotcontrol::DynamiCubeExports::RowsFirst(0, visao.ColCount() - 1, 0, visao.RowCount() - 1);
    const pivot::FieldCollection campos = linhasPrimeiro ? visao.ColFields() : visao.RowFields();
    if (campos.Count() == 0)
        return {};
    const pivot::ItemCollection itens = campos.ItemByPosition(0).DataItems();
    const int n = itens.Count();
    if (n > ItensCoresMaximos)
        return {};
    QStringList rotulos;
    rotulos.reserve(n);
    for (int i = 0; i < n; ++i)
        rotulos << platform::ShownLine::cut(itens.Item(i).Caption());
    return rotulos;
}

bool PreencherDados(ChartControl& grafico, const QVariant& dados, qint32 limite, bool& formatoMonetario,
                    const QLocale& locale)
{
    reiniciar(grafico);
    Opcoes opcoes;
    opcoes.limite = limite;
    return DesenharDados(grafico, dados, opcoes, formatoMonetario, locale) != Layout::Nenhum;
}

Layout DesenharDados(ChartControl& grafico, const QVariant& dados, const Opcoes& opcoes, bool& formatoMonetario,
                     const QLocale& locale)
{
    const Matriz v(dados);
    if (v.m() < 1)
        return Layout::Nenhum;
    if (v.m() == 1) {
        umaSerie(grafico, v, opcoes, formatoMonetario, locale);
        return Layout::UmaSerie;
    }
    // The series kinds an earlier comparison gave outlive a clear of the values alone.
    if (opcoes.anteriores)
        grafico.ClearData(ClearAll);
    if (grafico.Gallery() != charts::Scatter) {
        variasSeries(grafico, v, opcoes, formatoMonetario, locale);
        return Layout::VariasSeries;
    }
    dispersao(grafico, v, opcoes.limite, formatoMonetario, locale);
    return Layout::Dispersao;
}

void DarMensagens(ChartControl& grafico)
{
    grafico.SetMessage(QStringLiteral("NoData"), modSistema::ObterTexto(Texto::SemDadosDisponiveis));
    grafico.SetMessage(QStringLiteral("LeftOut"), modSistema::ObterTexto(Texto::ItensNaoPositivosForaDoGrafico));
}

void LegendarCaixa(charts::ChartLegendBox& caixa, const QString& titulo)
{
    caixa.setAlignment(1);
    charts::ChartTitle& t = caixa.Titles(0);
    t.setText(titulo);
    t.Font().setName(kFonte);
    t.Font().setItalic(true);
    t.Font().setSize(8);
    caixa.Font().setName(kFonte);
    caixa.Font().setItalic(true);
    caixa.Font().setSize(8);
}

void AplicarLegenda(ChartControl& grafico, bool legenda)
{
    const bool series = legenda && grafico.NSeries() > 1 && grafico.Gallery() != charts::Scatter;
    grafico.setLegendBox(legenda && !series);
    grafico.setSerLegBox(series);
}

bool AceitaLinhaMeta(const ChartControl& grafico)
{
    return grafico.model().hasAxes();
}

void AcrescentarLinhasMeta(ChartControl& grafico, qint32 idMeta, const QLocale& locale)
{
    auto& metas = clsMetas::instance();
    metas.ID_Meta = idMeta;
    metas.Consultar();
    const int eixo = metas.Eixo == QStringLiteral("X") ? charts::ChartConstantLine::CategoryAxis
                                                      : charts::ChartConstantLine::ValueAxis;
    charts::ChartConstantLines& linhas = grafico.ConstantLines();
    for (const QString& parte : metas.Valor.split(QLatin1Char(';'))) {
        const std::optional<double> valor = NumeroDigitado::ler(platform::Variant(parte), locale);
        if (!valor)
            continue;
        charts::ChartConstantLine& linha = linhas.item(linhas.Count());
        linha.setValue(*valor);
        linha.setColor(metas.Cor);
        linha.setAxis(eixo);
        linha.setText(platform::ShownLine::cut(metas.Nome));
        linha.setWidth(metas.Espessura);
        linha.setStyle(metas.Estilo == 2 ? 1 : 0);
    }
}

void DesenharLinhasMeta(ChartControl& grafico, qint32 idMeta, const QLocale& locale)
{
    grafico.ConstantLines().Clear();
    AcrescentarLinhasMeta(grafico, idMeta, locale);
}

bool AplicarTipo(ChartControl& grafico, qint32 codigo)
{
    const TipoGrafico* t = tipo(codigo);
    if (!t)
        return false;
    grafico.setGallery(t->gallery);
    if (t->stacked >= 0)
        grafico.setStacked(t->stacked);
    if (t->labelsInside >= 0)
        grafico.GalleryObj().setLabelsInside(t->labelsInside != 0);
    return true;
}

int GalleryDoTipo(qint32 codigo)
{
    const TipoGrafico* t = tipo(codigo);
    return t ? t->gallery : 0;
}

QString NomePaleta(qint32 codigo)
{
    static const char* const paletas[] = {
        "Default.Windows",  "Nature.Sky",        "Default.EarthTones",        "Default.ModernBusiness",
        "DarkPastels.Pastels", "Mesa.Mesa",      "Nature.Adventure",          "ChartFX5.ChartFX5",
        "HighContrast.HighContrast", "Vivid.Vivid",
    };
    return codigo >= PaletasGrafico::Primeira && codigo <= PaletasGrafico::Ultima
               ? QString::fromLatin1(paletas[codigo - PaletasGrafico::Primeira])
               : QString();
}

bool AplicarPaleta(ChartControl& grafico, qint32 codigo)
{
    const QString nome = NomePaleta(codigo);
    return !nome.isEmpty() && grafico.setPalette(nome);
}

QString RotuloClicado(const ChartControl& grafico, const charts::ChartMouseArgs& args)
{
    const charts::ChartModel& modelo = grafico.model();
    if (modelo.NSeries() == 1)
        return modelo.Legend(args.PointIndex);
    const int indice = args.HitType == 3 ? args.SeriesIndex : args.HitType == 12 ? args.PointIndex : -1;
    const charts::ChartSeries* serie = modelo.seriesAt(indice);
    return serie ? serie->Legend() : QString();
}

QString LegendaClicada(const ChartControl& grafico)
{
    const charts::ChartModel& modelo = grafico.model();
    const charts::ChartLegendBox& caixa = modelo.NSeries() == 1 ? modelo.LegendBoxObj() : modelo.SerLegBoxObj();
    const charts::ChartTitle* titulo = caixa.title(0);
    return titulo ? titulo->Text() : QString();
}

bool Copiar(ChartControl& grafico)
{
    return grafico.Export(ChartControl::BitmapFormat, platform::Variant::null());
}

namespace {

// What the export writes for a file name: the type its ending names, whatever filter the dialog was left on.
enum class Tipo { Nenhum, Metafile, Bitmap, Imagem };

Tipo TipoDoNome(const QString& arquivo)
{
    if (arquivo.right(4).compare(QLatin1String(".wmf"), Qt::CaseInsensitive) == 0)
        return Tipo::Metafile;
    switch (platform::PictureSaver::formatFor(arquivo)) {
    case platform::PictureSaver::Format::None: return Tipo::Nenhum;
    case platform::PictureSaver::Format::Bmp: return Tipo::Bitmap;
    default: return Tipo::Imagem;
    }
}

bool Gravar(QWidget* janela, ChartControl& grafico, const QString& arquivo, Tipo tipo)
{
    switch (tipo) {
    case Tipo::Metafile: return grafico.Export(ChartControl::MetafileFormat, platform::Variant(arquivo));
    case Tipo::Bitmap: return grafico.Export(ChartControl::BitmapFormat, platform::Variant(arquivo));
    // PNG, JPEG, GIF and TIFF go by way of the clipboard.
    case Tipo::Imagem: return Copiar(grafico) && mdlSaveAs::SavePictureAs(janela, grafico.renderImage(), arquivo, 100);
    case Tipo::Nenhum: break;
    }
    return false;
}

} // namespace

void Exportar(QWidget* janela, ChartControl& grafico)
{
    try {
        platform::Services& servicos = platform::Services::instance();
        platform::FileDialogRequest pedido;
        pedido.title = modSistema::ObterTexto(Texto::ExportarGrafico);
        pedido.filter = QStringLiteral("Portable Network Graphics (*.png);;Microsoft Windows Bitmap (*.bmp);;"
                                       "Windows Metafile (*.wmf)");
        pedido.filterIndex = 1;
        pedido.folder = PastaExportacao::Inicial();
        // A bare name is written in the type chosen in the dialog.
        const QString arquivo = pedido.withChosenSuffix(servicos.saveFileName(pedido));
        if (arquivo.isEmpty())
            return;
        // A name the export cannot honour, or a file that could not be written, is said: an older file of
        // that name may still be there.
        const Tipo tipo = TipoDoNome(arquivo);
        if (tipo == Tipo::Nenhum || !Gravar(janela, grafico, arquivo, tipo)) {
            const Texto motivo = tipo == Tipo::Nenhum ? Texto::GraficoNaoExportadoFormato : Texto::GraficoNaoGravado;
            servicos.messageBox(modSistema::ObterTexto(motivo) + QStringLiteral("\n\n") + arquivo, platform::vbExclamation,
                                modSistema::ObterTexto(Texto::Atencao));
            return;
        }
        PastaExportacao::Lembrar(arquivo);
        servicos.messageBox(modSistema::ObterTexto(Texto::GraficoExportadoSucesso), platform::vbInformation, modSistema::ObterTexto(Texto::Informacao));
    } catch (const std::exception&) {
    }
}

} // namespace PreenchimentoGrafico
