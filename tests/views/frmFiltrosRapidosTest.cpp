#include "core/modSistema.h"
#include "views/frmFiltrosRapidos.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

TEST(QuickFilterPane, EmptyingClearsTheListsAndDisablesApplyOnly)
{
    modSistema::Idioma = 1;
    frmFiltrosRapidos* pane = frmFiltrosRapidos::Instancia();
    EXPECT_EQ(frmFiltrosRapidos::Instancia(), pane);
    EXPECT_EQ(pane->lblDimensao()->text(), QStringLiteral("Dimensão:"));
    EXPECT_EQ(pane->cmdAplicar()->text(), QStringLiteral("Filtrar"));
    EXPECT_FALSE(pane->cmdAplicar()->isEnabled());

    QWidget painel;
    pane->FormularioPainel = &painel;
    pane->cboDimensao()->addItems({QStringLiteral("Região"), QStringLiteral("Produto")});
    pane->lstItens()->addItems({QStringLiteral("Norte"), QStringLiteral("Sul")});
    pane->cmdAplicar()->setEnabled(true);

    pane->LimparFiltrosRapidos();
    EXPECT_EQ(pane->cboDimensao()->count(), 0);
    EXPECT_EQ(pane->lstItens()->count(), 0);
    EXPECT_FALSE(pane->cmdAplicar()->isEnabled());
    EXPECT_EQ(pane->FormularioPainel, &painel);
    delete pane;
    EXPECT_EQ(frmFiltrosRapidos::InstanciaCarregada(), nullptr);
}

} // namespace
