#pragma once

namespace shell {

// Registers the program's pictures (":/icons/...", and ":/inicio/..." of the start page and its
// dialogs) once; every window that shows one calls it first, since a static library's resources
// are not registered on their own.
void CarregarRecursos();

} // namespace shell
