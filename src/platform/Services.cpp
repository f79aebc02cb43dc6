#include "platform/Services.h"

#include "platform/RealServices.h"

namespace platform {

namespace {
Services* g_installed = nullptr;
}

Services& Services::instance()
{
    if (g_installed)
        return *g_installed;
    static RealServices real;
    return real;
}

void Services::install(Services* services)
{
    g_installed = services;
}

} // namespace platform
