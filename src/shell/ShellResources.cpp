#include "shell/ShellResources.h"

#include <QtGlobal>

// Outside any namespace, as the registration macro needs.
static void registrar()
{
    Q_INIT_RESOURCE(shell);
    Q_INIT_RESOURCE(frmInicio);
}

namespace shell {

void CarregarRecursos()
{
    static const bool registrado = (registrar(), true);
    Q_UNUSED(registrado);
}

} // namespace shell
