#include "sources/InterruptTarget.h"

#include <system_error>
#include <thread>

namespace sources {

InterruptTarget::~InterruptTarget() = default;

void InterruptTarget::detached(std::function<void()> request)
{
    try {
        std::thread(std::move(request)).detach();
    } catch (const std::system_error&) {
    }
}

} // namespace sources
