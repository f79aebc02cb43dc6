#include "pivot/DefaultInitAllocator.h"

#include <gtest/gtest.h>

#include <cstddef>

using namespace pivot;

TEST(LargeBlocks, AFreedLargeArrayServesTheNextOfAboutItsSize)
{
    constexpr std::size_t MiB = std::size_t(1) << 20;
    struct Case {
        const char* what;
        std::size_t first, second;   // bytes of the freed array and of the next one
        bool reused;
    };
    const Case cases[] = {
        {"same size", 37 * MiB, 37 * MiB, true},
        {"a little smaller", 41 * MiB, 39 * MiB, true},
        {"larger", 43 * MiB, 45 * MiB, false},
        {"far smaller", 47 * MiB, 20 * MiB, false},
        {"under a huge page", 3 * MiB / 2, 3 * MiB / 2 - 4096, true},
    };
    // The cases run in this order: each one's sizes stay clear of the blocks the cases before it left stored.
    for (const Case& c : cases) {
        const double* first = nullptr;
        {
            Buffer<double> a(c.first / sizeof(double));
            a.back() = 1.5;   // written like any array
            first = a.data();
        }
        Buffer<double> b(c.second / sizeof(double));
        b.front() = 2.5;
        b.back() = 3.5;
        EXPECT_EQ(b.data() == first, c.reused) << c.what;
        EXPECT_EQ(b.back(), 3.5) << c.what;
    }
}

TEST(LargeBlocks, ABlockServingASmallerArrayIsStoredAgainAtItsOwnSize)
{
    // A block taken by a smaller array and freed again still serves an array of its full size; a fresh one would
    // not hold what the first array left at its end.
    constexpr std::size_t MiB = std::size_t(1) << 20;
    const double* block = nullptr;
    {
        Buffer<double> a(113 * MiB / sizeof(double));
        a.back() = 1.5;
        block = a.data();
    }
    {
        Buffer<double> b(105 * MiB / sizeof(double));
        b.front() = 2.5;
        ASSERT_EQ(b.data(), block);
    }
    Buffer<double> c(113 * MiB / sizeof(double));
    EXPECT_EQ(c.data(), block);
    EXPECT_EQ(c.back(), 1.5);
}
