/*
 * Loads a stored dashboard into the fake host: the constructor creates and links the controllers,
 * and Abrir then feeds them the repository's rows one by one.
 */
#include "common/FakeDashboard.h"

#include "repository/clsPaineis_Objetos.h"
#include "views/CubosRecusados.h"
#include "views/MemoriaPainel.h"

#include <QApplication>
#include <QWidget>

FakeDashboard::FakeDashboard()
{
    CriarControladores();
    LigarControladores();
}

CubosRecusados FakeDashboard::Abrir(qint32 idPainel)
{
    CubosRecusados recusados;
    MemoriaPainel memoria(0);
    auto linhas = clsPaineis_Objetos::instance().ListarPorID(idPainel);
    for (; linhas && !linhas->isEOF(); linhas->MoveNext())
        CarregarVisaoOuGrafico(*linhas, recusados, memoria);
    Janela()->show();
    // Handles the events pending after the show before the caller looks at the controls.
    QApplication::processEvents();
    return recusados;
}
