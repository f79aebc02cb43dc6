/*
 * Gives each test its own repository, cube files and open dashboard, and the means to act on its
 * views as a user would. SetUp fixes program-wide settings before it writes the data, and opens
 * the dashboard last because opening reads all of that. Tests pick a view by letter, then change
 * its items or send it mouse events.
 */
#include "views/PainelVendas.h"

#include "canvas/RepositorioTeste.h"
#include "core/modSistema.h"
#include "pivot/PivotCube.h"
#include "pivotcontrol/Quadrixtended.h"
#include "pivotgrid/PivotGrid.h"
#include "platform/TwipsPerPixel.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>

using platform::Variant;

namespace views_test {

void PainelVendasTest::SetUp()
{
    // Pins the scale, so a stored position of 150 is 10 pixels whatever the screen.
    platform::TwipsPerPixel::setOverride(15);
    modSistema::Idioma = 1;
    modSistema::SenhaCubo = QStringLiteral("senha-dos-cubos");
    canvas_test::abrirRepositorioVazio();
    painel::gravarCubos(modSistema::PastaTemporaria());
    painel::gravarPainel();
    abrir();
}

void PainelVendasTest::TearDown()
{
    // The window goes while the repository is still open, and pending events run before the
    // connection closes.
    host.reset();
    QApplication::processEvents();
    modADO::Fecha_Conexao_ADO();
    platform::TwipsPerPixel::setOverride(0);
    modSistema::SenhaCubo.clear();
}

FakeDashboard& PainelVendasTest::abrir()
{
    // Without this the new dashboard would be built while the old one still exists.
    host.reset();
    host = std::make_unique<FakeDashboard>();
    host->caption = QStringLiteral("Vendas");
    host->Janela()->resize(1200, 800);
    host->Abrir(1);
    return *host;
}

pivotcontrol::Quadrixtended* PainelVendasTest::visao(char letra) const
{
    // Elements count from 1, so A is 1 and D is 4; E gives 5, the view the marker tests add.
    return host->cubCubo(letra - 'A' + 1);
}

pivotgrid::PivotGrid* PainelVendasTest::grade(pivotcontrol::Quadrixtended* visao)
{
    return qobject_cast<pivotgrid::PivotGrid*>(visao->cubCubo());
}

void PainelVendasTest::mostrar(pivotcontrol::Quadrixtended* visao, const char* campo, const char* item, bool visivel)
{
    visao->GetFieldbyName(QString::fromLatin1(campo)).DataItems().Item(QString::fromUtf8(item)).setVisible(visivel);
}

bool PainelVendasTest::visivel(pivotcontrol::Quadrixtended* visao, const char* campo, const char* item)
{
    return visao->GetFieldbyName(QString::fromLatin1(campo)).DataItems().Item(QString::fromUtf8(item)).Visible();
}

// Both events are delivered before this returns, so their direct effects can be checked at once.
void PainelVendasTest::clicar(pivotcontrol::Quadrixtended* visao, Qt::MouseButton botao, QPoint ponto)
{
    // A view without data hides its grid; the press then lands on the frame around it.
    QWidget* alvo = grade(visao)->isVisible() ? grade(visao)->viewport() : visao->picCubo();
    const QPointF global = alvo->mapToGlobal(QPointF(ponto));
    QMouseEvent pressionar(QEvent::MouseButtonPress, QPointF(ponto), global, botao, botao, Qt::NoModifier);
    QApplication::sendEvent(alvo, &pressionar);
    // The button is already up on release, hence no buttons held.
    QMouseEvent soltar(QEvent::MouseButtonRelease, QPointF(ponto), global, botao, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(alvo, &soltar);
}

QList<platform::ScriptedServices::Request> PainelVendasTest::caixas() const
{
    return services.requestsOf(QStringLiteral("messageBox"));
}

} // namespace views_test
