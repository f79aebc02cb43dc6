#include "pivot/LargeBlocks.h"

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <unordered_map>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace pivot {

namespace {

struct Store {
    struct Block {
        void* p;
        std::size_t bytes;
    };
    std::mutex mutex;
    std::vector<Block> blocks;
    std::size_t total = 0;
    // Blocks handed out for a smaller request, by address: their owner gives them back by the size it asked for,
    // and the block is stored again at its own size, so that a request of that size still finds it.
    std::unordered_map<void*, std::size_t> lentLarger;
    // Bounds the search of take() as well.
    static constexpr std::size_t kMaxBlocks = 1024;

    // Stored bytes stay below an eighth of the machine's memory.
    static std::size_t limit()
    {
        static const std::size_t bytes = [] {
            const long pages = sysconf(_SC_PHYS_PAGES);
            const long size = sysconf(_SC_PAGESIZE);
            return pages > 0 && size > 0 ? std::size_t(pages) * std::size_t(size) / 8 : std::size_t(1) << 30;
        }();
        return bytes;
    }
};

Store& store()
{
    // Never destroyed: arrays may be freed by static destructors after this file's statics are gone.
    static Store* s = new Store;
    return *s;
}

} // namespace

void* LargeBlocks::take(std::size_t bytes)
{
    Store& s = store();
    std::vector<void*> unused;
    {
        const std::lock_guard lock(s.mutex);
        std::size_t best = s.blocks.size();
        for (std::size_t i = 0; i < s.blocks.size(); ++i) {
            const std::size_t b = s.blocks[i].bytes;
            if (b >= bytes && b <= bytes + bytes / 4 && (best == s.blocks.size() || b < s.blocks[best].bytes))
                best = i;
        }
        if (best < s.blocks.size()) {
            void* p = s.blocks[best].p;
            if (s.blocks[best].bytes != bytes)
                s.lentLarger[p] = s.blocks[best].bytes;
            s.total -= s.blocks[best].bytes;
            s.blocks.erase(s.blocks.begin() + std::ptrdiff_t(best));
            return p;
        }
        // The caller allocates anew. Stored blocks smaller than this one, oldest first, are given back for about
        // as many bytes: blocks left behind by a growing array, which nothing of their size asks for, do not pile
        // up beside the arrays that outgrew them.
        std::size_t freed = 0;
        for (auto it = s.blocks.begin(); it != s.blocks.end() && freed < bytes;) {
            if (it->bytes >= bytes) {
                ++it;
                continue;
            }
            freed += it->bytes;
            s.total -= it->bytes;
            unused.push_back(it->p);
            it = s.blocks.erase(it);
        }
    }
    for (void* p : unused)
        std::free(p);
    return nullptr;
}

void LargeBlocks::give(void* block, std::size_t bytes)
{
    Store& s = store();
    {
        const std::lock_guard lock(s.mutex);
        if (const auto it = s.lentLarger.find(block); it != s.lentLarger.end()) {
            bytes = it->second;
            s.lentLarger.erase(it);
        }
        if (s.total + bytes <= Store::limit() && s.blocks.size() < Store::kMaxBlocks) {
            // Kept as it is: telling the kernel that the pages may go (MADV_FREE) costs a page-table walk and a
            // TLB flush on every core now, and faults again later, which is what the store is there to avoid.
            s.blocks.push_back({block, bytes});
            s.total += bytes;
            return;
        }
    }
    std::free(block);
}

void LargeBlocks::release()
{
    Store& s = store();
    std::vector<Store::Block> blocks;
    {
        const std::lock_guard lock(s.mutex);
        blocks.swap(s.blocks);
        s.total = 0;
    }
    for (const Store::Block& b : blocks)
        std::free(b.p);
}

void adviseHugePages(const void* p, std::size_t bytes)
{
    constexpr std::uintptr_t huge = std::uintptr_t(2) << 20;
    const auto start = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t begin = (start + huge - 1) & ~(huge - 1);
    const std::uintptr_t end = (start + bytes) & ~(huge - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

} // namespace pivot
