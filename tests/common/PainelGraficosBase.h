#pragma once

#include "platform/ScriptedServices.h"
#include "platform/Variant.h"
#include "repository/modADO.h"

#include <QRect>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

class IDashboardRegistry;
class clsObjetos;
class clsPaineis_Objetos;
namespace charts {
class ChartControl;
}
namespace pivotcontrol {
class Quadrixtended;
}

// Texts in the failure messages as text.
inline void PrintTo(const QString& texto, std::ostream* saida)
{
    *saida << '"' << texto.toStdString() << '"';
}

namespace charts_test {

// Dashboard 1 ("Vendas") holds view 10 over source 7 and chart 20 built on it; dashboard 2
// ("Regioes") holds views 30 and 31 over source 8, the second ignoring external filters.
// Source 7 (Temp/7.cub): Regiao (caption "Regiao", rows: Leste, Norte, Sul), Ano (columns: 2024)
// and the data field Vendas: 7, 30, 35. Source 8: Regiao captioned "REGIAO" (rows: Leste, Norte,
// Sul), Ano on the page, Vendas.
namespace painel {
constexpr qint32 Visao = 10, Grafico = 20, VisaoRegioes = 30, VisaoIgnora = 31;

void gravarCubos(const QString& pasta);
// Stores an object of dashboard 1 at the place given (twips); the caller sets the rest. The new id.
qint32 incluir(const QString& tipo, QRect lugar, const std::function<void(clsPaineis_Objetos&)>& preencher = {},
               qint32 id = 0, qint32 painel = 1);
void gravarPaineis();
platform::ado::RecordsetPtr sql(const QString& comando, const modADO::Valores& valores = {});
// Sets a column of chart 20's row.
void alterarGrafico(const QString& coluna, const platform::Variant& valor);
// Rows of Itens_Selecionados of an object as their item texts, in text order.
QStringList ocultos(qint32 idObjeto);
// A goal line stored; its id.
qint32 meta(const QString& nome, const QString& valor, const QString& eixo = QStringLiteral("Y"), qint32 estilo = 1);
} // namespace painel

// The three regions of source 7.
extern const QStringList Todas;

// A mouse release on a chart as the chart reports it.
void soltar(charts::ChartControl* grafico, int botao, int hit = 0, int ponto = -1, int serie = 0);
// The visible items of a view's field, in text order.
QStringList visiveis(pivotcontrol::Quadrixtended* visao, const char* campo = "Regiao");
// The chart's point labels, in order.
QStringList rotulos(const charts::ChartControl* grafico);

// The repository of the dashboards above, for a test of their charts on whatever dashboard the
// subclass opens: the helpers read the dashboard open through Registro().
class PainelGraficosBase : public ::testing::Test {
protected:
    void SetUp() override;
    // A subclass lets go of its dashboard first.
    void TearDown() override;

    // The dashboard open now.
    virtual IDashboardRegistry& Registro() const = 0;
    pivotcontrol::Quadrixtended* visao() const;
    charts::ChartControl* grafico() const;
    clsObjetos& slot(qint32 id) const;
    // The row of an object, read into the shared instance.
    static clsPaineis_Objetos& linha(qint32 id);
    QList<platform::ScriptedServices::Request> caixas() const;

    platform::ScriptedServices services;
};

} // namespace charts_test
