#include "refresh/frmPacote.h"

#include "shell/WindowRegistry.h"
#include "shell/modSistema.h"

#include <QApplication>
#include <QPointer>

frmPacote::frmPacote(QWidget* dono)
    : QDialog(dono)
{
    setObjectName(QStringLiteral("frmPacote"));
    shell::WindowRegistry::instance().add(this, QStringLiteral("frmPacote"));
    resize(640, 420);
    AplicarIdioma();
}

void frmPacote::Mostrar()
{
    QPointer<QWidget> anterior = QApplication::activeWindow();
    {
        frmPacote janela(anterior);
        janela.exec();
    }
    if (anterior)
        anterior->activateWindow();
}

void frmPacote::AplicarIdioma()
{
    setWindowTitle(modSistema::ObterTexto(382));
}
