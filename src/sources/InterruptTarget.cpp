/*
 * Defines the interface's virtual destructor outside the header, in one place.
 */
#include "sources/InterruptTarget.h"

namespace sources {

InterruptTarget::~InterruptTarget() = default;

} // namespace sources
