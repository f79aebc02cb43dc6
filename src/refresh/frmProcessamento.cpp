#include "refresh/frmProcessamento.h"

frmProcessamento::frmProcessamento(QWidget* dono)
    : shell::FramedDialog(dono, {QStringLiteral("frmProcessamento"), 7380, 7200, 254, QString()})
{
}
