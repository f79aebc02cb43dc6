#include "views/frmMarcador.h"

frmMarcador::frmMarcador(QWidget* dono)
    : shell::FramedDialog(dono, {QStringLiteral("frmMarcador"), 7380, 8160, 125, QString()})
{
}
