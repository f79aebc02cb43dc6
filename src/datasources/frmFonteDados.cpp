#include "datasources/frmFonteDados.h"

frmFonteDados::frmFonteDados(QWidget* dono)
    : shell::FramedDialog(dono, {QStringLiteral("frmFonteDados"), 10485, 8520, 30, QStringLiteral(":/icons/fontedados.svg")})
{
}
