#include "refresh/frmLogin.h"

#include "shell/WindowRegistry.h"
#include "shell/modSistema.h"

#include <QApplication>
#include <QPointer>

frmLogin::frmLogin(QWidget* dono)
    : QDialog(dono)
{
    setObjectName(QStringLiteral("frmLogin"));
    shell::WindowRegistry::instance().add(this, QStringLiteral("frmLogin"));
    resize(640, 420);
    AplicarIdioma();
}

void frmLogin::Mostrar()
{
    QPointer<QWidget> anterior = QApplication::activeWindow();
    {
        frmLogin janela(anterior);
        janela.exec();
    }
    if (anterior)
        anterior->activateWindow();
}

void frmLogin::AplicarIdioma()
{
    setWindowTitle(modSistema::ObterTexto(397));
}
