#include "ui/modSistema.h"

#include "platform/Services.h"
#include "platform/TwipsPerPixel.h"
#include "ui/CollapsiblePane.h"
#include "ui/IMainWindow.h"
#include "ui/WindowRegistry.h"

#include <QAction>
#include <QComboBox>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPalette>
#include <QWidget>

#include <functional>

namespace modSistema {

void AlternarTelaCheia(QWidget* cabecalho, shell::CollapsiblePane* painel)
{
    const bool entrar = !EmTelaCheia(cabecalho);
    cabecalho->setFixedHeight(entrar ? 0 : platform::TwipsPerPixel::toPixelsY(975));
    if (painel)
        painel->setCollapsed(entrar);
    cabecalho->setFocus();
}

bool EmTelaCheia(const QWidget* cabecalho)
{
    // The header's fixed height, which a resize of the window leaves alone: any but the normal one is
    // full screen, so that the next toggle brings the normal height back.
    return cabecalho && cabecalho->maximumHeight() != platform::TwipsPerPixel::toPixelsY(975);
}

void AlternarTelaCheia()
{
    if (shell::IMainWindow* principal = shell::IMainWindow::Instancia())
        AlternarTelaCheia(principal->picCabecalho(), BarraLateralEsquerda);
}

bool EmTelaCheia()
{
    const shell::IMainWindow* principal = shell::IMainWindow::Instancia();
    return principal && EmTelaCheia(principal->picCabecalho());
}

void MarcarItemTelaCheia(QAction* item)
{
    // The state belongs to the main window: the mark is read again whenever a menu holding the item
    // opens, and after the item's own toggle (connected before this).
    item->setCheckable(true);
    for (QObject* dono : item->associatedObjects()) {
        if (auto* menu = qobject_cast<QMenu*>(dono))
            QObject::connect(menu, &QMenu::aboutToShow, item, [item] { item->setChecked(EmTelaCheia()); });
    }
    QObject::connect(item, &QAction::triggered, item, [item] { item->setChecked(EmTelaCheia()); }, Qt::DirectConnection);
}

bool AtivarJanelaAberta(const QString& legenda)
{
    for (QWidget* w : shell::WindowRegistry::instance().windows()) {
        if (w->windowTitle() != legenda)
            continue;
        // A window that cannot take the focus (still hidden) still counts as found.
        for (QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
            if (auto* sub = qobject_cast<QMdiSubWindow*>(p)) {
                if (sub->mdiArea())
                    sub->mdiArea()->setActiveSubWindow(sub);
                break;
            }
        }
        if (w->isVisible()) {
            w->window()->activateWindow();
            w->setFocus();
        }
        return true;
    }
    return false;
}

namespace {
template <typename ItemData>
int findItem(int count, ItemData itemData, const std::function<bool(qint32)>& matches)
{
    for (int i = 0; i < count; ++i) {
        if (matches(itemData(i)))
            return i;
    }
    return -1;
}
} // namespace

int LocalizarItemPorValor(const QComboBox* caixa, qint32 valor)
{
    return findItem(caixa->count(), [caixa](int i) { return caixa->itemData(i).toInt(); },
                    [valor](qint32 d) { return d == valor; });
}

int LocalizarItemPorValor(const QListWidget* lista, qint32 valor)
{
    return findItem(lista->count(), [lista](int i) { return lista->item(i)->data(Qt::UserRole).toInt(); },
                    [valor](qint32 d) { return d == valor; });
}

int LocalizarItemPorTexto(const QComboBox* caixa, const QString& texto)
{
    return findItem(caixa->count(), [caixa](int i) { return caixa->itemData(i).toInt(); },
                    [&texto](qint32 d) { return QString::number(d) == texto; });
}

int LocalizarItemPorTexto(const QListWidget* lista, const QString& texto)
{
    return findItem(lista->count(), [lista](int i) { return lista->item(i)->data(Qt::UserRole).toInt(); },
                    [&texto](qint32 d) { return QString::number(d) == texto; });
}

void PintarTituloRodape(QWidget* titulo, QWidget* rodape)
{
    auto fill = [](QWidget* w, const QColor& color) {
        QPalette p = w->palette();
        p.setColor(QPalette::Window, color);
        w->setPalette(p);
        w->setAutoFillBackground(true);
    };
    fill(titulo, QColor(13, 165, 223));
    fill(rodape, QColor(0xE0, 0xE0, 0xE0));
}

void CentralizarFormulario(QWidget* janela)
{
    janela->setWindowState(janela->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
    const QSize screen = platform::Services::instance().screenSize();
    const QSize outer = janela->frameGeometry().size();
    janela->move((screen.width() - outer.width()) / 2, (screen.height() - outer.height()) / 2);
}

QString SolicitarTexto(const QString& mensagem, const QString& titulo, const QString& textoPadrao,
                       qint32 comprimentoMaximo)
{
    auto limitar = [comprimentoMaximo](const QString& texto) {
        return comprimentoMaximo > 0 ? texto.left(comprimentoMaximo) : texto;
    };
    const std::optional<QString> resposta =
        platform::Services::instance().inputBox(mensagem, titulo, limitar(textoPadrao));
    return resposta ? limitar(*resposta) : TextoCancelado;
}

} // namespace modSistema
