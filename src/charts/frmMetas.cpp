#include "charts/frmMetas.h"

frmMetas::frmMetas(QWidget* dono)
    : shell::FramedDialog(dono, {QStringLiteral("frmMetas"), 7380, 7200, 202, QString()})
{
}
