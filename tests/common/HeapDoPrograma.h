#pragma once

// The bytes the program holds on its heap, for the tests that hold what a bound counts against what the program then
// holds: AddressSanitizer's own count of what its allocator gives the program, or glibc's.

#include <QtGlobal>

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
// GCC ships no header for it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace testing_support {

inline qint64 bytesNoHeap()
{
#if defined(__SANITIZE_ADDRESS__)
    return qint64(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 m = mallinfo2();
    return qint64(m.uordblks + m.hblkhd);
#endif
}

} // namespace testing_support
