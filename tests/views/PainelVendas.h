#pragma once

#include "common/FakeDashboard.h"
#include "platform/ScriptedServices.h"
#include "views/CubosRecusados.h"
#include "views/PainelVendasDados.h"

#include <QPoint>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Texts in the failure messages as text.
inline void PrintTo(const QString& texto, std::ostream* saida)
{
    *saida << '"' << texto.toStdString() << '"';
}

namespace pivotcontrol {
class Quadrixtended;
}
namespace pivotgrid {
class PivotGrid;
}

namespace views_test {

// A fresh working repository holding the dashboard, loaded on a fake dashboard with the real view and chart
// controllers and shown.
class PainelVendasTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds the dashboard afresh from the repository.
    FakeDashboard& abrir();
    // View A, B, C or D.
    pivotcontrol::Quadrixtended* visao(char letra) const;
    static pivotgrid::PivotGrid* grade(pivotcontrol::Quadrixtended* visao);
    // Shows or hides one item of a view's field, as the program or the user does.
    static void mostrar(pivotcontrol::Quadrixtended* visao, const char* campo, const char* item, bool visivel);
    static bool visivel(pivotcontrol::Quadrixtended* visao, const char* campo, const char* item);
    // A press and release of the button on the view's grid, at a point of its viewport.
    static void clicar(pivotcontrol::Quadrixtended* visao, Qt::MouseButton botao, QPoint ponto = QPoint(2, 2));
    QList<platform::ScriptedServices::Request> caixas() const;

    platform::ScriptedServices services;
    std::unique_ptr<FakeDashboard> host;
};

} // namespace views_test
