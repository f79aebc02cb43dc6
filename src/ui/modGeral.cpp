/*
 * Gathers helpers for wheel scrolling, window icons and checks on source statements. A wheel event
 * reaches ProcessarMensagens through one shared filter, which turns distance into notches and
 * passes them to RolarFormularioAtivo; that scrolls the active dashboard, not necessarily the
 * window that got the event. The statement helpers hand their work to the sources classes.
 */
#include "ui/modGeral.h"

#include "sources/Connection.h"
#include "sources/StatementScanner.h"
#include "ui/ImagemSvg.h"

#include <QAbstractSlider>
#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QIcon>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QSvgRenderer>
#include <QWheelEvent>
#include <QWidget>

namespace modGeral {

namespace {

// Wheel distance not yet turned into notches, shared by every dashboard window.
qint32 g_restoRoda = 0;

class FiltroRoda : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override { return ProcessarMensagens(watched, event); }
};

} // namespace

QWidget* activeDashboardWindow()
{
    QWidget* active = QApplication::activeWindow();
    if (!active)
        return nullptr;
    // Dashboard windows live inside the main window's document area.
    if (auto* area = active->findChild<QMdiArea*>()) {
        // A subwindow without an inner widget is returned itself; with no active subwindow, the
        // main window is the answer.
        if (QMdiSubWindow* sub = area->activeSubWindow())
            return sub->widget() ? sub->widget() : sub;
    }
    return active;
}

bool ProcessarMensagens(QObject* janela, QEvent* evento)
{
    Q_UNUSED(janela);
    if (evento->type() == QEvent::Wheel) {
        const auto* wheel = static_cast<QWheelEvent*>(evento);
        // A remainder of 80 plus 60 makes 140: one notch, with 20 kept. Division truncates towards
        // zero, so -150 gives -1 and keeps -30, and turning the wheel back first uses up what was
        // kept.
        const qint64 total = qint64(g_restoRoda) + wheel->angleDelta().y();
        const int notches = int(total / 120);
        g_restoRoda = qint32(total % 120);
        RolarFormularioAtivo(notches);
    }
    return false;
}

void InstalarProcessarMensagens(QWidget* janela)
{
    // One filter serves all windows and belongs to the application object, which must exist by the
    // first call. Installing it again on the same window does not make it run twice.
    static FiltroRoda* filtro = new FiltroRoda(qApp);
    janela->installEventFilter(filtro);
}

void RolarFormularioAtivo(int notches)
{
    if (notches == 0)
        return;
    QWidget* window = activeDashboardWindow();
    auto* bar = window ? window->findChild<QAbstractSlider*>(QStringLiteral("VScroll1")) : nullptr;
    if (!bar)
        return;
    // Held in 64 bits so that adding or subtracting 1000 cannot overflow near the ends of int. At
    // 600 with a minimum of 0, scrolling up gives -400 and stops at 0.
    const qint64 value = bar->value();
    if (notches > 0)
        bar->setValue(value - 1000 < bar->minimum() ? bar->minimum() : int(value - 1000));
    else
        bar->setValue(value + 1000 > bar->maximum() ? bar->maximum() : int(value + 1000));
}

void DefinirIcone(QWidget* janela, const QString& nomeIcone, bool tambemNoDono)
{
    const QString recurso = QStringLiteral(":/icons/%1.svg").arg(nomeIcone);
    // A missing or unreadable picture leaves the current icons as they are.
    if (!QSvgRenderer(recurso).isValid())
        return;
    QIcon icon;
    for (const int size : {16, 32, 48})
        icon.addPixmap(ImagemSvg::Desenhar(recurso, QSize(size, size)));
    if (tambemNoDono) {
        QWidget* owner = janela;
        // Each step goes to the window holding the parent, until one has no parent; a window
        // without an owner ends as its own.
        while (owner->parentWidget())
            owner = owner->parentWidget()->window();
        owner->setWindowIcon(icon);
    }
    janela->setWindowIcon(icon);
}

QString RemoverPontoVirgula(const QString& instrucao, sources::Connection& conexao)
{
    return conexao.withoutEndingSemicolons(instrucao);
}

// remove() edits in place, so it works on a copy: ";SELECT 1" is tested as "SELECT 1" while the
// caller's text stays whole.
bool EhInstrucaoSelect(const QString& instrucao)
{
    // Only the first word is looked at here; every ";" is left out of that look, and the statement
    // that runs keeps its own.
    return sources::StatementScanner::beginsWithSelection(QString(instrucao).remove(QLatin1Char(';')));
}

} // namespace modGeral
