#include "ui/ProgramResources.h"

#include <QtGlobal>

// Outside any namespace, as the registration macro needs.
static void registrar()
{
    Q_INIT_RESOURCE(icons);
    Q_INIT_RESOURCE(inicio);
}

namespace shell {

void CarregarRecursos()
{
    static const bool registrado = (registrar(), true);
    Q_UNUSED(registrado);
}

} // namespace shell
