#include "refresh/frmProcessamento.h"

#include "shell/WindowRegistry.h"
#include "shell/modSistema.h"

#include <QApplication>
#include <QPointer>

frmProcessamento::frmProcessamento(QWidget* dono)
    : QDialog(dono)
{
    setObjectName(QStringLiteral("frmProcessamento"));
    shell::WindowRegistry::instance().add(this, QStringLiteral("frmProcessamento"));
    resize(640, 420);
    AplicarIdioma();
}

void frmProcessamento::Mostrar()
{
    QPointer<QWidget> anterior = QApplication::activeWindow();
    {
        frmProcessamento janela(anterior);
        janela.exec();
    }
    if (anterior)
        anterior->activateWindow();
}

void frmProcessamento::AplicarIdioma()
{
    setWindowTitle(modSistema::ObterTexto(254));
}
