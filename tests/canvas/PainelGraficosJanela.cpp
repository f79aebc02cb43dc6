/*
 * Keeps at most one dashboard window per test: abrir replaces it, Registro exposes it and TearDown
 * deletes it.
 */
#include "canvas/PainelGraficosJanela.h"

#include "canvas/frmPainel.h"

#include <QApplication>

namespace charts_test {

void PainelGraficosJanelaTest::TearDown()
{
    delete janela.data();
    PainelGraficosBase::TearDown();
}

frmPainel* PainelGraficosJanelaTest::abrir(bool edicao)
{
    // Does nothing on the first call, when the pointer is null; a deleted window clears its
    // QPointer by itself.
    delete janela.data();
    janela = new frmPainel();
    janela->setCaption(QStringLiteral("Vendas"));
    janela->setTag(QStringLiteral("P1"));
    janela->CarregarObjetos(1);
    janela->ModoEdicao(edicao);
    janela->resize(1200, 800);
    janela->show();
    QApplication::processEvents();
    return janela;
}

IDashboardRegistry& PainelGraficosJanelaTest::Registro() const
{
    // Needs a prior abrir, since the pointer is null until then.
    return *janela;
}

} // namespace charts_test
