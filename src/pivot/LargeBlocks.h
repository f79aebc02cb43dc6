#pragma once

#include <cstddef>

namespace pivot {

// Process-wide store of freed large arrays, handed out again to the next request of about the same size. A
// recompute allocates the same large work arrays every time; taking them back from here spares the kernel's
// zeroing and the page faults of fresh memory. The store holds at most an eighth of the machine's memory; what it
// holds is about the work space of the largest recompute so far, as a general-purpose allocator keeps its heap.
class LargeBlocks {
public:
    // Blocks of at least this many bytes are stored. Every fresh page costs a fault on first touch, and on a
    // virtual machine a fault costs several microseconds: even an array of a few hundred KiB is cheaper reused.
    static constexpr std::size_t kMinBytes = std::size_t(256) << 10;

    // A stored block of `bytes` (a multiple of the allocator's granule) up to a quarter more, or nullptr.
    static void* take(std::size_t bytes);
    // Stores a block of `bytes` for a later take, or frees it when the store is full. A block that take() handed
    // out for fewer bytes than it has is stored at its own size.
    static void give(void* block, std::size_t bytes);
    // Frees every stored block: an allocation failed, and the memory is wanted as it is.
    static void release();
};

// Asks the kernel to back the whole huge pages inside [p, p + bytes) with huge pages: an array written front to
// back then takes one page fault per 2 MiB instead of one per 4 KiB. Only a hint; without it the array works the
// same.
void adviseHugePages(const void* p, std::size_t bytes);

} // namespace pivot
