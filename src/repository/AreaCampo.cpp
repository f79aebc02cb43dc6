#include "repository/AreaCampo.h"

#include <QLatin1String>

namespace {

struct Codigo {
    AreaCampo area;
    QLatin1String texto;
};

// The stored codes: packages of every version hold these texts, so they never change.
constexpr Codigo Codigos[] = {
    {AreaCampo::Linha, QLatin1String("1L")},
    {AreaCampo::Coluna, QLatin1String("2C")},
    {AreaCampo::Pagina, QLatin1String("3F")},
    {AreaCampo::Dados, QLatin1String("4D")},
};

} // namespace

AreaCampo AreaDoCodigo(const QString& codigo)
{
    for (const Codigo& c : Codigos) {
        if (codigo == c.texto)
            return c.area;
    }
    return AreaCampo::Nenhuma;
}

QString CodigoDaArea(AreaCampo area)
{
    for (const Codigo& c : Codigos) {
        if (c.area == area)
            return c.texto;
    }
    return QString();
}
