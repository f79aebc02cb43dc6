#pragma once

#include "common/PainelGraficosBase.h"

#include <QPointer>

class frmPainel;

namespace charts_test {

// The charts of dashboard 1 on the real dashboard window, for what the window itself does with them.
class PainelGraficosJanelaTest : public PainelGraficosBase {
protected:
    void TearDown() override;

    // Builds dashboard 1 afresh from the repository, in design mode or not, shown.
    frmPainel* abrir(bool edicao = false);
    IDashboardRegistry& Registro() const override;

    QPointer<frmPainel> janela;
};

} // namespace charts_test
