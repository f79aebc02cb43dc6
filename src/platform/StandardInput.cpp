#include "platform/StandardInput.h"

#include <fcntl.h>
#include <unistd.h>

namespace platform::StandardInput {

bool useNullDevice()
{
    const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (null < 0)
        return false;
    // dup2 leaves the copy without O_CLOEXEC: the input of a program the process starts is the null device too.
    const bool moved = null == STDIN_FILENO || ::dup2(null, STDIN_FILENO) == STDIN_FILENO;
    if (null != STDIN_FILENO)
        ::close(null);
    return moved;
}

} // namespace platform::StandardInput
