#include "common/PaineisAbertos.h"

#include "shell/frmBarraLateral.h"
#include "ui/IDashboardHost.h"
#include "ui/WindowRegistry.h"

#include <QApplication>
#include <QTest>
#include <QTreeWidget>

namespace testing_support {

QList<IDashboardHost*> PaineisAbertos::todos()
{
    QList<IDashboardHost*> paineis;
    for (QWidget* w : shell::WindowRegistry::instance().windowsOfKind(QStringLiteral("frmPainel"))) {
        if (auto* painel = dynamic_cast<IDashboardHost*>(w))
            paineis << painel;
    }
    return paineis;
}

IDashboardHost* PaineisAbertos::doPainel(qint32 id)
{
    for (IDashboardHost* painel : todos()) {
        if (painel->Tag() == QStringLiteral("P%1").arg(id))
            return painel;
    }
    return nullptr;
}

IDashboardHost* PaineisAbertos::abrirPelaArvore(const QString& nome)
{
    QTreeWidget* arvore = frmBarraLateral::Instancia()->tvwBarraLateral();
    QTreeWidgetItem* no = nullptr;
    for (QTreeWidgetItem* achado : arvore->findItems(nome, Qt::MatchExactly | Qt::MatchRecursive)) {
        // Other kinds of node may carry the same text, so these are passed over. With two
        // dashboards of one name the last match is the one opened.
        if (frmBarraLateral::EhPainel(achado))
            no = achado;
    }
    if (!no)
        return nullptr;
    arvore->setCurrentItem(no);
    QTest::keyClick(arvore, Qt::Key_Return);
    QApplication::processEvents();
    for (IDashboardHost* painel : todos()) {
        if (painel->Caption() == nome)
            return painel;
    }
    return nullptr;
}

} // namespace testing_support
