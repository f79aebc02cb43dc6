#pragma once

#include "platform/ScriptedServices.h"

#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <ostream>
#include <utility>

class IDashboardHost;
class IDashboardRegistry;
class frmPrincipal;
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

namespace demo_test {

// The demo package, built once for the whole test program into its program folder from the
// Chinook file of the source tree, with the shipped secrets and a template made from the schema.
// Each test starts with no package open and a scripted desktop.
class DemoTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Opens the package (the demo, or the one named) as the program does when started with it: a main window of
    // 1280 by 800 over it, shown; true when the package is open.
    bool abrirPacote();
    bool abrirPacote(const QString& arquivo);
    // Closes the main window with its dashboards, and the package.
    void fecharPacote();
    // Opens a dashboard of the open package from its node of the tree; its window, or null.
    IDashboardHost* abrirPainel(qint32 id);
    // The open dashboard window of that id, or null.
    static IDashboardHost* janelaDoPainel(qint32 id);
    // The view of a window whose object has that id.
    static pivotcontrol::Quadrixtended* visao(const IDashboardRegistry* janela, qint32 idObjeto);
    // The chart of a window whose object has that id.
    static charts::ChartControl* grafico(const IDashboardRegistry* janela, qint32 idObjeto);

    platform::ScriptedServices services;
    QPointer<frmPrincipal> principal;
};

// The package and the Chinook file it was built from.
QString pacote();
QString chinook();
// Rows of a statement on the Chinook file, every value as text.
QList<QStringList> consultarChinook(const QString& sql);
// Rows of a statement on the open package's working repository, every value as text.
QList<QStringList> consultarRepositorio(const QString& sql);
// The object ids of one kind on a dashboard of the open package, ascending, each with whether it is shown.
QList<std::pair<qint32, bool>> objetos(qint32 painel, const char* tipo);

// Cell values of a view by (row heading, column heading); "*" stands for a total.
QMap<std::pair<QString, QString>, double> celulas(pivotcontrol::Quadrixtended* v);
// The sum of the view's first shown data field over the items of its row field (and of its column
// field when it has one): its grand total, also where the view hides its totals.
double somaDaPrimeiraMedida(pivotcontrol::Quadrixtended* v);

// A labelled value: a row item of a view with its first shown data field, or a point of a chart.
using Ponto = std::pair<QString, double>;
// The row items of a view without column fields, in the order shown, totals left out.
QList<Ponto> itensDaPrimeiraMedida(pivotcontrol::Quadrixtended* v);
// The points of a chart's first series with their labels.
QList<Ponto> pontos(charts::ChartControl* g);

} // namespace demo_test
