#pragma once

#include "common/FakeDashboard.h"
#include "common/PainelGraficosBase.h"

#include <memory>

namespace charts_test {

// The charts of dashboard 1 on the fake dashboard: its real view and chart controllers, without the window.
class PainelGraficosTest : public PainelGraficosBase {
protected:
    void TearDown() override;

    // Builds dashboard 1 afresh from the repository, in design mode or not, shown.
    FakeDashboard* abrir(bool edicao = false);
    IDashboardRegistry& Registro() const override { return *janela; }

    std::unique_ptr<FakeDashboard> janela;
};

} // namespace charts_test
