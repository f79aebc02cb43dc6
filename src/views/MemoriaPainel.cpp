#include "views/MemoriaPainel.h"

#include "pivot/MeasureStates.h"
#include "pivot/PivotCube.h"
#include "platform/ShownLine.h"
#include "ui/TiposObjeto.h"

#include <QFileInfo>

#include <algorithm>
#include <vector>

namespace {

// What each kind of object holds whatever it shows, measured on a dashboard window under the program's skin (the
// style sheet keeps what it works out for each widget): a view's control with its grid, scroll bars, fonts, helpers
// and its cube object; a chart's control and model; a label; a picture's control.
constexpr qint64 BytesVisao = 144 * 1024;
constexpr qint64 BytesGrafico = 24 * 1024;
constexpr qint64 BytesRotulo = 16 * 1024;
constexpr qint64 BytesImagem = 16 * 1024;
// Per item of each field: its hidden flag, its places in the shown or hidden list, in item order and in rank.
constexpr double BytesPorItem = 16;
// Per node of an axis: the node and its place among its parent's children, its item and total lines, its line
// number, and the first slot and slot count of a row node.
constexpr double BytesPorNo = 80;
// Per cell: its row count and its column node.
constexpr double BytesPorCelula = 8;
// Per value of a cell: a data field's value, or a formula's operand.
constexpr double BytesPorValor = 8;
// The arrays of a result's cells are reserved ahead of the cells, by doubling.
constexpr double FolgaCelulas = 2;
// Per point of a chart: its value and X value, and the cell text it is read from while the chart is filled.
constexpr double BytesPorPonto = 96;
// Per item label of a chart: the levels of the heading joined, at most as long as a line shows a text, held by the
// array its view hands over and by the chart.
constexpr double BytesPorRotulo = 2 * (2 * double(platform::ShownLine::Maximo + 1) + 64);
// The most node pairs the engine lays out as one dense matrix of cells.
constexpr double CelulasDensas = double(std::size_t(1) << 24);

QString chave(const QString& arquivo)
{
    const QString canonico = QFileInfo(arquivo).canonicalFilePath();
    return canonico.isEmpty() ? arquivo : canonico;
}

// The aggregate states of one measure a cell or group keeps: its sum (split in two parts when its units may pass
// what a double adds exactly), its counts, and the least and greatest values or the deviations' terms when asked.
double bytesEstados(int agregado)
{
    double bytes = 24;
    if (agregado == pivot::Maximum || agregado == pivot::Minimum)
        bytes += 16;
    if (agregado >= pivot::StdDevSample && agregado <= pivot::VariancePopulation)
        bytes += 16;
    return bytes;
}

// The most nodes each level of an axis can have (level 0 the root): no more than the groups, nor than the item
// paths of the levels down to it.
template <typename ItensDe>
std::vector<double> nosPorNivel(const pivot::FieldCollection& campos, double grupos, const ItensDe& itensDe)
{
    std::vector<double> nos{1};
    double caminhos = 1;
    for (int i = 0; i < campos.Count(); ++i) {
        caminhos *= itensDe(campos.Item(i));
        nos.push_back(std::min(grupos, caminhos));
    }
    return nos;
}

// Bytes counted as a number, held to what a count of bytes can hold.
qint64 inteiros(double bytes)
{
    return bytes >= double(qint64(1) << 62) ? qint64(1) << 62 : qint64(bytes);
}

double soma(const std::vector<double>& v)
{
    double s = 0;
    for (const double x : v)
        s += x;
    return s;
}

} // namespace

MemoriaPainel::MemoriaPainel(qint64 limite)
    : m_limite(limite > 0 ? limite : qint64(pivot::PivotCube::loadMemoryLimit()))
{
}

bool MemoriaPainel::Reservar(qint64 bytes)
{
    if (bytes < 0 || bytes > Livre())
        return false;
    m_usada += bytes;
    return true;
}

qint64 MemoriaPainel::CustoVisao(pivot::PivotCube& cubo)
{
    return inteiros(MedirVisao(cubo).bytes);
}

MemoriaPainel::Custo MemoriaPainel::MedirVisao(pivot::PivotCube& cubo)
{
    Custo custo;
    const pivot::CubeData* dados = cubo.factData();
    if (!dados || dados->rows == 0)
        return custo;
    const pivot::FieldCollection todos = cubo.Fields();
    double itens = 0;
    // A field's column, or none (a formula's field has none).
    const auto coluna = [dados](const pivot::Field& f) -> const pivot::Column* {
        const std::size_t id = std::size_t(f.fieldId());
        return id < dados->columns.size() ? &dados->columns[id] : nullptr;
    };
    const auto itensDe = [&coluna](const pivot::Field& f) {
        const pivot::Column* c = coluna(f);
        return c ? std::max<double>(1, c->dict.size()) : 1.0;
    };
    for (int i = 0; i < todos.Count(); ++i)
        itens += itensDe(todos.Item(i));

    // The measures a computation asks for: those of the shown data fields, every one when a shown field is a formula
    // (its operands are measures of any field) or an axis is ranked by a data field.
    const pivot::FieldCollection dadosCampos = cubo.DataFields();
    double mostrados = 0;
    bool todasMedidas = false;
    for (int i = 0; i < dadosCampos.Count(); ++i) {
        const pivot::Field f = dadosCampos.Item(i);
        if (f.Visible()) {
            ++mostrados;
            todasMedidas = todasMedidas || f.Calculated();
        }
    }
    const pivot::FieldCollection linhas = cubo.RowFields();
    const pivot::FieldCollection colunas = cubo.ColFields();
    for (const pivot::FieldCollection& eixo : {linhas, colunas})
        for (int i = 0; i < eixo.Count(); ++i)
            todasMedidas = todasMedidas || (eixo.Item(i).RankStyle() != 0 && eixo.Item(i).RankOn() >= 0);
    double estados = 0;
    double operandos = 0;
    for (int i = 0; i < todos.Count(); ++i) {
        const pivot::Field f = todos.Item(i);
        const pivot::Column* c = coluna(f);
        if (!c || !c->measure || f.Calculated())
            continue;
        if (todasMedidas || (f.Orientation() == pivot::DataArea && f.Visible())) {
            estados += bytesEstados(f.AggregateFunc());
            ++operandos;
        }
    }

    // The finest groups: at most one per row, and no more than the key paths of every row and column level.
    const double chaves = linhas.Count() + colunas.Count();
    double caminhos = 1;
    for (const pivot::FieldCollection& eixo : {linhas, colunas})
        for (int i = 0; i < eixo.Count(); ++i)
            caminhos *= itensDe(eixo.Item(i));
    const double grupos = std::min(double(dados->rows), caminhos);
    // The groups are kept for the next computation, and a filtered or merged copy of them may be kept beside.
    const double bytesGrupos = 2 * grupos * (4 * chaves + 4 + estados);

    // Both axes at every level, and the cells of the node pairs: every pair, or the pairs that hold rows (at most one
    // per group and pair of levels), whichever are fewer. The engine lays the cells out as a dense matrix of every
    // pair only when there are no more pairs than that (AdmitirVisao tells it so), else sparsely.
    const std::vector<double> nosLinha = nosPorNivel(linhas, grupos, itensDe);
    const std::vector<double> nosColuna = nosPorNivel(colunas, grupos, itensDe);
    const double pares = soma(nosLinha) * soma(nosColuna);
    double esparsas = 0;
    for (const double r : nosLinha)
        for (const double c : nosColuna)
            esparsas += std::min(grupos, r * c);
    custo.pares = pares;
    custo.celulas = std::min(pares, FolgaCelulas * esparsas);
    const double porCelula =
        BytesPorCelula + BytesPorValor * (mostrados + (todasMedidas ? operandos : 0)) + estados;

    custo.bytes += BytesPorItem * itens + bytesGrupos + BytesPorNo * (soma(nosLinha) + soma(nosColuna))
        + custo.celulas * porCelula;
    return custo;
}

qint64 MemoriaPainel::CustoObjeto(const QString& tipo)
{
    if (tipo == TiposObjeto::kVisao)
        return BytesVisao;
    if (tipo == TiposObjeto::kGrafico)
        return BytesGrafico;
    if (tipo == TiposObjeto::kImagem)
        return BytesImagem;
    if (tipo == TiposObjeto::kTexto || tipo == TiposObjeto::kTextoLigacao || tipo == TiposObjeto::kForma)
        return BytesRotulo;
    return 0;
}

qint64 MemoriaPainel::CustoGrafico(qint64 pontos, qint64 rotulos)
{
    return qint64(BytesPorPonto * double(std::max<qint64>(pontos, 0)) + BytesPorRotulo * double(std::max<qint64>(rotulos, 0)));
}

bool MemoriaPainel::ReservarCubo(const QString& arquivo)
{
    Arquivo& a = m_arquivos[chave(arquivo)];
    if (a.carregado)
        return true;
    const qint64 carga = qint64(pivot::PivotCube::loadBudget(quint64(QFileInfo(arquivo).size())));
    if (!Reservar(carga))
        return false;
    a.reservado += carga;
    return true;
}

void MemoriaPainel::Carregado(const QString& arquivo, const pivot::PivotCube& cubo, bool carregou)
{
    Arquivo& a = m_arquivos[chave(arquivo)];
    if (a.carregado || a.reservado == 0)
        return;
    m_usada -= a.reservado;
    a.reservado = 0;
    if (!carregou)
        return;
    a.carregado = true;
    m_usada += qint64(cubo.dataMemoryBytes());
}

bool MemoriaPainel::AdmitirVisao(pivot::PivotCube& cubo, const QString& arquivo, const QString& layout)
{
    const Custo custo = MedirVisao(cubo);
    if (Reservar(inteiros(custo.bytes))) {
        // A dense matrix of more cells than were counted would pass what the view was given.
        if (custo.celulas < std::min(custo.pares, CelulasDensas))
            cubo.setDenseMatrixLimit(std::size_t(custo.celulas));
        return true;
    }
    m_recusadas.insert(chave(arquivo) + QLatin1Char('\n') + layout);
    return false;
}

bool MemoriaPainel::Recusada(const QString& arquivo, const QString& layout) const
{
    return m_recusadas.contains(chave(arquivo) + QLatin1Char('\n') + layout);
}
