#include "charts/PainelGraficos.h"

#include "views/CubosRecusados.h"

#include <QWidget>

namespace charts_test {

void PainelGraficosTest::TearDown()
{
    janela.reset();
    PainelGraficosBase::TearDown();
}

FakeDashboard* PainelGraficosTest::abrir(bool edicao)
{
    janela.reset();
    janela = std::make_unique<FakeDashboard>();
    janela->caption = QStringLiteral("Vendas");
    janela->modoEdicao = edicao;
    janela->Janela()->resize(1200, 800);
    // The window would name a refused cube in a message box.
    EXPECT_TRUE(janela->Abrir(1).Vazio());
    return janela.get();
}

} // namespace charts_test
