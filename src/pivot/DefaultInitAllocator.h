#pragma once

#include "pivot/LargePageAllocator.h"

#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace pivot {

// An allocator whose value-less construct() default-initialises, so resize() of a vector of plain numbers
// leaves the new elements unwritten. Large arrays that are about to be overwritten whole (decoded columns,
// aggregated states, result cells) then cost no zero-fill, and their pages are first touched by the thread
// that fills them.
template <typename T, typename Base = std::allocator<T>>
class DefaultInitAllocator : public Base {
    using Traits = std::allocator_traits<Base>;

public:
    template <typename U>
    struct rebind {
        using other = DefaultInitAllocator<U, typename Traits::template rebind_alloc<U>>;
    };

    using Base::Base;
    DefaultInitAllocator() = default;
    template <typename U, typename B>
    DefaultInitAllocator(const DefaultInitAllocator<U, B>& other) noexcept : Base(other)
    {
    }

    template <typename U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>)
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args)
    {
        Traits::construct(static_cast<Base&>(*this), p, std::forward<Args>(args)...);
    }
};

// A vector of plain numbers whose resize() does not clear the new elements; large ones sit on huge pages.
template <typename T>
using Buffer = std::vector<T, DefaultInitAllocator<T, LargePageAllocator<T>>>;

} // namespace pivot
