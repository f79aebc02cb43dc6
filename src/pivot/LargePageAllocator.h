#pragma once

#include "pivot/LargeBlocks.h"

#include <cstddef>
#include <cstdlib>
#include <new>

namespace pivot {

// An allocator that backs large arrays with transparent huge pages and hands them back to LargeBlocks when they
// are freed. The engine's work arrays of a recompute are hundreds of MiB written right after they are allocated;
// with fresh 4 KiB pages the first touch of every page is a fault, and on a large cube those faults cost more than
// the work itself. Small arrays use malloc.
template <typename T>
class LargePageAllocator {
public:
    using value_type = T;

    static constexpr std::size_t kPage = std::size_t(2) << 20;
    // Blocks below a huge page are rounded to this, so that arrays of nearby sizes share stored blocks.
    static constexpr std::size_t kGranule = std::size_t(64) << 10;

    LargePageAllocator() = default;
    template <typename U>
    LargePageAllocator(const LargePageAllocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t n)
    {
        if (n > std::size_t(-1) / sizeof(T) - kPage)
            throw std::bad_array_new_length();
        const std::size_t bytes = n * sizeof(T);
        if (bytes < LargeBlocks::kMinBytes) {
            void* p = std::malloc(bytes ? bytes : 1);
            if (!p)
                throw std::bad_alloc();
            return static_cast<T*>(p);
        }
        const std::size_t rounded = roundUp(bytes);
        if (void* p = LargeBlocks::take(rounded))
            return static_cast<T*>(p);
        const std::size_t alignment = rounded >= kPage ? kPage : kGranule;
        void* p = std::aligned_alloc(alignment, rounded);
        if (!p) {
            // The stored blocks of earlier arrays are of other sizes: given back, their memory may serve this one.
            LargeBlocks::release();
            p = std::aligned_alloc(alignment, rounded);
        }
        if (!p)
            throw std::bad_alloc();
        // Only the huge pages that the array fills: a last one it only starts would be made resident whole.
        if (rounded >= kPage)
            adviseHugePages(p, bytes);
        return static_cast<T*>(p);
    }

    void deallocate(T* p, std::size_t n) noexcept
    {
        const std::size_t bytes = n * sizeof(T);
        if (bytes < LargeBlocks::kMinBytes)
            std::free(p);
        else
            LargeBlocks::give(p, roundUp(bytes));   // a reused larger block is stored at its own size
    }

    template <typename U>
    bool operator==(const LargePageAllocator<U>&) const noexcept
    {
        return true;
    }

private:
    static std::size_t roundUp(std::size_t bytes)
    {
        const std::size_t unit = bytes >= kPage ? kPage : kGranule;
        return (bytes + unit - 1) / unit * unit;
    }
};

} // namespace pivot
