/*
 * Looks at the field's type only when its value is Null; a value that is there goes back
 * unchanged, whatever the type.
 */
#include "core/ValorCampo.h"

namespace modSistema {

platform::Variant ValorCampo(const platform::ado::Field& campo)
{
    if (!campo.value.isNull())
        return campo.value;
    switch (campo.type) {
    case 2: case 3: case 5: case 6: case 14: case 16: case 17: case 18: case 19: case 20: case 21:
    case 128: case 131: case 139:
        return platform::Variant(0);
    default:
        return platform::Variant();
    }
}

} // namespace modSistema
