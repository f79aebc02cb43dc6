#pragma once

#include "platform/Variant.h"
#include "platform/ado/Field.h"

namespace modSistema {

// A field's value with Null replaced: 0 for the numeric field types, the empty value for all
// others (which reads as 0, "", False or the zero date as the receiver needs).
platform::Variant ValorCampo(const platform::ado::Field& campo);

} // namespace modSistema
