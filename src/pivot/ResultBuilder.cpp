#include "pivot/ResultBuilder.h"

#include "pivot/FlatMap64.h"
#include "pivot/Parallel.h"
#include "pivot/ScaledSums.h"
#include "platform/VbFormat.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

namespace pivot {

namespace {

// Bytes of scratch states a node gathered in pieces may use, over all its pieces.
constexpr std::size_t kPieceScratchBytes = std::size_t(64) << 20;

// Per-thread work space of a sparse roll-up: the states of every kept column node, the nodes touched since the
// last emit, and stamps for counting.
struct Scratch {
    std::vector<MeasureStates> states;
    std::vector<std::uint32_t> rows;
    std::vector<std::uint32_t> touched;
    std::vector<std::uint32_t> stamp;
};

} // namespace

ResultBuilder::ResultBuilder(const GroupSet& groups, AxisLayout rows, AxisLayout cols, std::vector<DataRequest> data,
                             std::vector<MeasureStates>& states, int threads, std::size_t minWork)
    : m_groups(groups), m_rowLayout(std::move(rows)), m_colLayout(std::move(cols)), m_data(std::move(data)),
      m_states(states), m_threads(threads < 1 ? 1 : threads), m_minWork(minWork)
{
}

void ResultBuilder::initStates(std::vector<MeasureStates>& states, std::size_t n) const
{
    states.resize(m_groups.measures.size());
    for (std::size_t m = 0; m < states.size(); ++m) {
        states[m].layout = m_groups.measures[m].layout;
        states[m].resizeUnset(n);
    }
    // Cleared by the threads that fill the cells next.
    parallelFor(n < m_minWork ? 1 : m_threads, n, [&](int, std::size_t lo, std::size_t hi) {
        for (MeasureStates& st : states)
            st.clearRange(lo, hi);
    });
}

void ResultBuilder::buildTree(Axis& axis, const AxisLayout& layout, std::size_t keyOffset, Buffer<int>& leafOfGroup,
                              std::vector<PrefixAxis>& prefixed)
{
    const std::size_t L = layout.fields.size();
    axis.fields = layout.fields;
    axis.nodes.assign(1, AxisNode{});
    const std::size_t G = m_groups.size();
    // Every group starts at the root; the prefix tables overwrite the whole array instead.
    leafOfGroup.resize(G);
    if (L == 0 || G == 0) {
        std::fill(leafOfGroup.begin(), leafOfGroup.end(), 0);
        return;
    }
    std::vector<std::size_t> cards(L);
    double prefixes = 1;
    for (std::size_t l = 0; l < L; ++l) {
        cards[l] = std::max<std::uint32_t>(1, layout.cardinality[l]);
        prefixes *= double(cards[l]);
    }
    // The nodes of a level are numbered in the order of their item paths (parent, then code) on every path below,
    // whatever the threads and whatever the order of the groups: totals add their children in node order.
    if (prefixes <= double(std::size_t(1) << 24) && prefixes <= double(G) * 64) {
        std::vector<std::vector<std::int32_t>> tables(L);
        std::size_t size = 1;
        for (std::size_t l = 0; l < L; ++l) {
            size *= cards[l];
            tables[l].assign(size, -1);
        }
        prefixed.push_back({&axis, keyOffset, &leafOfGroup, std::move(cards), std::move(tables)});
        return;
    }
    // Levels are built one after the other, so the nodes of a level are contiguous (a parent's index in its level
    // is its node less the level's first node) and each child lookup table knows how many parents it has: a dense
    // (parent, code) table while that stays small, else a hash map.
    std::size_t parentBase = 0;
    std::size_t parents = 1;
    Buffer<int>& current = leafOfGroup;
    std::fill(current.begin(), current.end(), 0);
    const int threads = G < m_minWork ? 1 : m_threads;
    for (std::size_t l = 0; l < L; ++l) {
        const std::size_t card = cards[l];
        const std::size_t levelBase = axis.nodes.size();
        const auto codeOf = [&](std::size_t g) { return m_groups.keys[g * m_groups.keyWidth + keyOffset + l]; };
        if (double(parents) * double(card) > double(std::size_t(1) << 24)) {
            numberSparse(axis, current, parentBase, int(l) + 1, codeOf);
        } else {
            // Mark the (parent, code) pairs that occur, number them in table order, then look every group's node up.
            std::vector<std::int32_t> dense(parents * card, -1);
            const auto slotOf = [&](std::size_t g) { return (std::size_t(current[g]) - parentBase) * card + codeOf(g); };
            parallelFor(threads, G, [&](int, std::size_t lo, std::size_t hi) {
                for (std::size_t g = lo; g < hi; ++g) {
                    // Read first: few columns shared by every thread are written once, not once per group.
                    std::atomic_ref<std::int32_t> mark(dense[slotOf(g)]);
                    if (mark.load(std::memory_order_relaxed) < 0)
                        mark.store(0, std::memory_order_relaxed);
                }
            });
            numberMarked(axis, dense, card, parentBase, int(l) + 1);
            parallelFor(threads, G, [&](int, std::size_t lo, std::size_t hi) {
                for (std::size_t g = lo; g < hi; ++g)
                    current[g] = dense[slotOf(g)];
            });
        }
        parentBase = levelBase;
        parents = axis.nodes.size() - levelBase;
    }
}

template <typename CodeOf>
void ResultBuilder::numberSparse(Axis& axis, Buffer<int>& current, std::size_t parentBase, int level,
                                 CodeOf codeOf) const
{
    // The distinct (parent, code) pairs in the order met, each group holding its pair's index meanwhile; groups come
    // mostly in key order, so neighbours often share their pair: the last one is tried first.
    const std::size_t G = current.size();
    FlatMap64 map(G);
    std::vector<std::uint64_t> pairs;
    std::uint64_t lastPair = ~std::uint64_t(0);
    std::int32_t lastIndex = -1;
    for (std::size_t g = 0; g < G; ++g) {
        const std::uint64_t pair = std::uint64_t(std::size_t(current[g]) - parentBase) << 32 | codeOf(g);
        if (pair != lastPair) {
            bool inserted = false;
            lastIndex = map.findOrInsert(pair, std::int32_t(pairs.size()), &inserted);
            if (inserted)
                pairs.push_back(pair);
            lastPair = pair;
        }
        current[g] = lastIndex;
    }
    // Nodes in pair order, appended to their parents' children in that order.
    std::vector<std::uint32_t> order(pairs.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = std::uint32_t(i);
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return pairs[a] < pairs[b]; });
    const std::size_t levelBase = axis.nodes.size();
    std::vector<std::int32_t> nodeOf(pairs.size());
    axis.nodes.resize(levelBase + pairs.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        const std::uint64_t pair = pairs[order[i]];
        const std::size_t node = levelBase + i;
        AxisNode& n = axis.nodes[node];
        n.parent = int(parentBase + (pair >> 32));
        n.level = level;
        n.code = std::uint32_t(pair);
        axis.nodes[std::size_t(n.parent)].children.push_back(int(node));
        nodeOf[order[i]] = std::int32_t(node);
    }
    for (std::size_t g = 0; g < G; ++g)
        current[g] = nodeOf[std::size_t(current[g])];
}

void ResultBuilder::buildPrefixTrees(std::vector<PrefixAxis>& axes)
{
    if (axes.empty())
        return;
    // Every level's table is indexed by the key prefix itself, so one walk over the groups marks the prefixes of
    // all levels of both axes, and one more finds each group's leaves, whatever the depth of the axes. The axes
    // take turns over blocks of groups small enough that the keys come from memory once.
    const std::size_t K = m_groups.keyWidth;
    const std::size_t G = m_groups.size();
    constexpr std::size_t kBlock = 4096;
    const auto walk = [&](auto&& visit) {
        parallelClaim(m_threads, G, [&](int, std::size_t lo, std::size_t hi) {
            for (std::size_t b = lo; b < hi; b += kBlock)
                for (PrefixAxis& a : axes)
                    visit(a, b, std::min(hi, b + kBlock));
        });
    };
    // The index of a group's whole path in the deepest table.
    const auto pathOf = [&](const PrefixAxis& a, std::size_t g) {
        const std::uint32_t* key = m_groups.keys.data() + g * K + a.keyOffset;
        std::size_t prefix = 0;
        for (std::size_t l = 0; l < a.cards.size(); ++l)
            prefix = prefix * a.cards[l] + key[l];
        return prefix;
    };
    walk([&](PrefixAxis& a, std::size_t lo, std::size_t hi) {
        for (std::size_t g = lo; g < hi; ++g) {
            const std::uint32_t* key = m_groups.keys.data() + g * K + a.keyOffset;
            std::size_t prefix = 0;
            for (std::size_t l = 0; l < a.cards.size(); ++l) {
                prefix = prefix * a.cards[l] + key[l];
                // Read first: the few entries shared by every thread are written once, not once per group.
                std::atomic_ref<std::int32_t> mark(a.tables[l][prefix]);
                if (mark.load(std::memory_order_relaxed) < 0)
                    mark.store(0, std::memory_order_relaxed);
            }
        }
    });
    for (PrefixAxis& a : axes)
        for (std::size_t l = 0; l < a.cards.size(); ++l)
            numberMarked(*a.axis, a.tables[l], a.cards[l], 0, int(l) + 1, l ? a.tables[l - 1].data() : nullptr);
    walk([&](PrefixAxis& a, std::size_t lo, std::size_t hi) {
        const std::int32_t* leaves = a.tables.back().data();
        int* leafOf = a.leafOfGroup->data();
        for (std::size_t g = lo; g < hi; ++g)
            leafOf[g] = leaves[pathOf(a, g)];
    });
}

void ResultBuilder::numberMarked(Axis& axis, std::vector<std::int32_t>& dense, std::size_t card,
                                 std::size_t parentBase, int level, const std::int32_t* parentOf) const
{
    // Each thread counts the marks of its range of the table, then numbers them from its offset and writes their
    // nodes: the level is sized once and no node is appended one by one.
    const std::size_t cells = dense.size();
    const int threads = cells < m_minWork ? 1 : m_threads;
    std::vector<std::size_t> offset(std::size_t(threads) + 1, 0);
    parallelFor(threads, cells, [&](int t, std::size_t lo, std::size_t hi) {
        std::size_t marked = 0;
        for (std::size_t i = lo; i < hi; ++i)
            marked += dense[i] >= 0;
        offset[std::size_t(t) + 1] = marked;
    });
    const std::size_t levelBase = axis.nodes.size();
    for (std::size_t t = 0; t < std::size_t(threads); ++t)
        offset[t + 1] += offset[t];
    axis.nodes.resize(levelBase + offset.back());
    parallelFor(threads, cells, [&](int t, std::size_t lo, std::size_t hi) {
        std::size_t next = levelBase + offset[std::size_t(t)];
        for (std::size_t i = lo; i < hi; ++i) {
            if (dense[i] < 0)
                continue;
            AxisNode& n = axis.nodes[next];
            n.parent = parentOf ? parentOf[i / card] : int(parentBase + i / card);
            n.level = level;
            n.code = std::uint32_t(i % card);
            dense[i] = std::int32_t(next++);
        }
    });
    // The children of a parent are a contiguous run of the level, found by its parent field (ascending).
    const std::size_t parents = cells / card;
    const auto first = axis.nodes.begin() + std::ptrdiff_t(levelBase);
    const auto byParent = [](const AxisNode& n, int p) { return n.parent < p; };
    const auto beforeNode = [](int p, const AxisNode& n) { return p < n.parent; };
    parallelFor(parents < 64 ? 1 : threads, parents, [&](int, std::size_t lo, std::size_t hi) {
        for (std::size_t pi = lo; pi < hi; ++pi) {
            const int parent = parentOf ? parentOf[pi] : int(parentBase + pi);
            if (parent < 0)
                continue;
            const auto b = std::lower_bound(first, axis.nodes.end(), parent, byParent);
            const auto e = std::upper_bound(b, axis.nodes.end(), parent, beforeNode);
            std::vector<int>& children = axis.nodes[std::size_t(parent)].children;
            children.resize(std::size_t(e - b));
            for (std::size_t k = 0; k < children.size(); ++k)
                children[k] = int(std::size_t(b - axis.nodes.begin()) + k);
        }
    });
}

void ResultBuilder::buildMatrix(const Axis& rows, const Axis& cols)
{
    const std::size_t RN = rows.nodes.size();
    const std::size_t CN = cols.nodes.size();
    // Few cells are not worth threads.
    const int threads = RN * CN < m_minWork ? 1 : m_threads;
    initStates(m_states, RN * CN);
    m_out->cellRows.resize(RN * CN);
    parallelFor(threads, RN * CN, [&](int, std::size_t lo, std::size_t hi) {
        std::fill(m_out->cellRows.begin() + std::ptrdiff_t(lo), m_out->cellRows.begin() + std::ptrdiff_t(hi), 0u);
    });
    const bool sumsOnly = std::all_of(m_states.begin(), m_states.end(), [](const MeasureStates& st) {
        return !st.layout.counts && !st.layout.minMax && !st.layout.variance;
    });
    std::uint32_t* rowsOf = m_out->cellRows.data();
    // The finest cells first: each group has its own cell, so groups split over threads freely.
    parallelFor(threads, m_groups.size(), [&](int, std::size_t lo, std::size_t hi) {
        for (std::size_t g = lo; g < hi; ++g) {
            const std::size_t s = std::size_t(m_rowLeaf[g]) * CN + std::size_t(m_colLeaf[g]);
            if (sumsOnly) {
                for (std::size_t m = 0; m < m_states.size(); ++m)
                    m_states[m].sum[s] += m_groups.measures[m].sum[g];
            } else {
                for (std::size_t m = 0; m < m_states.size(); ++m)
                    m_states[m].merge(s, rowsOf[s], m_groups.measures[m], g, m_groups.rows[g]);
            }
            rowsOf[s] += m_groups.rows[g];
        }
    });
    // Roll rows up into their parents, deepest level first; within a level every parent gathers its own
    // children, so parents split over threads.
    std::vector<std::vector<int>> byLevel;
    for (std::size_t n = 0; n < RN; ++n) {
        const std::size_t level = std::size_t(rows.nodes[n].level);
        if (byLevel.size() <= level)
            byLevel.resize(level + 1);
        if (!rows.nodes[n].children.empty())
            byLevel[level].push_back(int(n));
    }
    for (std::size_t level = byLevel.size(); level-- > 0;) {
        const std::vector<int>& parents = byLevel[level];
        // The work is in the children's cells: a few parents of many children are worth threads too.
        std::size_t children = 0;
        for (int p : parents)
            children += rows.nodes[std::size_t(p)].children.size();
        parallelFor(children * CN < m_minWork ? 1 : threads, parents.size(), [&](int, std::size_t lo, std::size_t hi) {
            for (std::size_t i = lo; i < hi; ++i) {
                const std::size_t p = std::size_t(parents[i]);
                for (int child : rows.nodes[p].children) {
                    const std::size_t n = std::size_t(child);
                    for (std::size_t m = 0; m < m_states.size(); ++m)
                        mergeRange(m_states[m], p * CN, rowsOf + p * CN, m_states[m], n * CN, rowsOf + n * CN, CN);
                    for (std::size_t c = 0; c < CN; ++c)
                        rowsOf[p * CN + c] += rowsOf[n * CN + c];
                }
            }
        });
    }
    // Then columns into their parents, within every matrix row (rows split over threads).
    if (CN <= 1)
        return;
    std::vector<std::size_t> parentOf(CN, 0);
    for (std::size_t c = 1; c < CN; ++c)
        parentOf[c] = std::size_t(cols.nodes[c].parent);
    // Sums go from the last column to the first into each column's parent; consecutive columns of one parent
    // are added in a register (the same additions in the same order, without a store and reload each).
    struct Run {
        std::size_t parent, last, first;
    };
    std::vector<Run> runs;
    for (std::size_t c = CN; c-- > 1;) {
        if (runs.empty() || runs.back().parent != parentOf[c])
            runs.push_back({parentOf[c], c, c});
        runs.back().first = c;
    }
    const auto rollUp = [&runs](auto* v) {
        for (const Run& run : runs) {
            auto acc = v[run.parent];
            for (std::size_t c = run.last + 1; c-- > run.first;)
                acc += v[c];
            v[run.parent] = acc;
        }
    };
    parallelClaim(threads, RN, [&](int, std::size_t lo, std::size_t hi) {
        for (std::size_t r = lo; r < hi; ++r) {
            const std::size_t base = r * CN;
            if (sumsOnly) {
                for (MeasureStates& st : m_states)
                    rollUp(st.sum.data() + base);
                rollUp(rowsOf + base);
                continue;
            }
            for (std::size_t c = CN; c-- > 1;) {
                const std::size_t src = base + c;
                if (!rowsOf[src])
                    continue;
                const std::size_t dst = base + parentOf[c];
                for (std::size_t m = 0; m < m_states.size(); ++m)
                    m_states[m].merge(dst, rowsOf[dst], m_states[m], src, rowsOf[src]);
                rowsOf[dst] += rowsOf[src];
            }
        }
    });
}

// One sparse roll-up: the row nodes' cell lists built level by level from the deepest, each node's cells gathered
// from its groups (leaf level) or its children's cells into a scratch over every kept column node.
struct ResultBuilder::SparseBuild {
    SparseBuild(ResultBuilder& builder, const Axis& rowAxis, const Axis& colAxis);

    // Column nodes that can show or order a line, and the kept nodes on the path of each column node.
    void keptColumnPaths();
    // Groups by row leaf, as bucket ranges (over `order` when the groups' leaves do not ascend).
    void bucketGroups();
    void countingSort(int threads);
    // Empty cell lists, the row levels and the scratch sizes.
    void startCells();
    Scratch& scratchOf(std::size_t t);
    std::pair<std::size_t, std::size_t> inputCount(std::size_t n) const;
    // Inputs of a node: its groups (leaf level), or its children's cells. Calls fn(column node, source states,
    // source index, source rows) for input i of [lo, hi): groups by bucket position, children by index.
    template <typename Fn>
    void forInputs(std::size_t n, std::size_t lo, std::size_t hi, Fn&& fn) const;
    void gather(Scratch& s, std::size_t n, std::size_t lo, std::size_t hi) const;
    // Writes the touched cells of s as a node's cells from `first`, clearing them.
    void place(Scratch& s, std::uint64_t first);
    void grow(std::size_t slotTotal);
    std::size_t piecesOf(std::size_t n) const;
    Scratch& gatherInPieces(std::size_t n, std::size_t pieces);
    // The nodes of [a, b) gathered in pieces, in node order; inputs: those of the other nodes.
    std::vector<std::size_t> piecedNodes(std::size_t a, std::size_t b, std::size_t* inputs) const;
    // A node gathered whole, not in pieces (pieced: the pieced nodes in node order).
    static bool isWhole(const std::vector<std::size_t>& pieced, std::size_t n)
    {
        return pieced.empty() || !std::binary_search(pieced.begin(), pieced.end(), n);
    }
    // Calls fn(scratch of the worker, node) for each node of [a, b) gathered whole, on `threads` workers.
    template <typename Fn>
    void forWholeNodes(int threads, std::size_t a, std::size_t b, const std::vector<std::size_t>& pieced, Fn&& fn);
    // Places the runs of the nodes of [a, b) gathered whole, in node order from base; returns their end.
    std::size_t placeRuns(std::size_t a, std::size_t b, const std::vector<std::size_t>& pieced, std::size_t base);
    // A leaf node whose groups lie in place with ascending column leaves takes its cells straight from its groups,
    // in column node order, with no scratch and no sort: fn(column node, first input of the cell, group) for every
    // group and kept node of its path.
    bool runAscends(std::size_t n) const;
    template <typename Fn>
    void forRunCells(std::size_t n, Fn&& fn) const;
    std::uint32_t countRun(std::size_t n) const;
    void fillRun(std::size_t n, std::uint64_t first);
    // The nodes [a, b) of one row level.
    void buildLevel(std::size_t a, std::size_t b);

    ResultBuilder& rb;
    const Axis& rows;
    const Axis& cols;
    CubeResult& out;
    const std::size_t RN, CN, G, M;
    std::vector<std::uint32_t> pathStart;
    std::vector<std::uint32_t> path;
    std::uint32_t pathDepth = 0;   // kept nodes on the longest path
    Buffer<std::uint64_t> bucket;
    Buffer<std::uint32_t> order;
    std::vector<std::size_t> levelStart;
    std::size_t bytesPerCell = 4;
    std::size_t scratchBytes = 0;
    std::size_t piecedFrom = std::numeric_limits<std::size_t>::max();   // inputs of a node gathered in pieces
    int workers = 1;
    std::vector<Scratch> scratch;
    Buffer<std::uint8_t> ascends;   // per node of the level being built: its groups ascend (runAscends)
    bool sumsOnly = false;
    std::size_t reserved = 0;
};

ResultBuilder::SparseBuild::SparseBuild(ResultBuilder& builder, const Axis& rowAxis, const Axis& colAxis)
    : rb(builder), rows(rowAxis), cols(colAxis), out(*builder.m_out), RN(rowAxis.nodes.size()),
      CN(colAxis.nodes.size()), G(builder.m_groups.size()), M(builder.m_groups.measures.size()), bucket(RN + 1)
{
}

void ResultBuilder::SparseBuild::keptColumnPaths()
{
    const int Lc = int(rb.m_colLayout.fields.size());
    // Column nodes that can show or order a line: the root and every node whose ancestors are all expanded.
    std::vector<std::uint8_t> keep(CN, 0);
    keep[0] = 1;
    for (std::size_t n = 1; n < CN; ++n) {
        const int p = cols.nodes[n].parent;
        keep[n] = p == 0 || (keep[std::size_t(p)] && cols.nodes[std::size_t(p)].level < Lc
                             && rb.m_colLayout.expanded(cols, p));
    }
    // The kept nodes on the path of each column node, itself first.
    pathStart.assign(CN + 1, 0);
    for (std::size_t n = 0; n < CN; ++n) {
        for (int a = int(n); a >= 0; a = cols.nodes[std::size_t(a)].parent)
            if (keep[std::size_t(a)])
                path.push_back(std::uint32_t(a));
        pathStart[n + 1] = std::uint32_t(path.size());
        pathDepth = std::max(pathDepth, pathStart[n + 1] - pathStart[n]);
    }
}

// Groups come in key order, row fields first, so their row leaves usually ascend already and each leaf's groups are
// a run; otherwise a counting sort split over threads orders them.
void ResultBuilder::SparseBuild::bucketGroups()
{
    const int threads = G < rb.m_minWork ? 1 : rb.m_threads;
    const int* leafOf = rb.m_rowLeaf.data();
    // bucket[n] is the first group whose leaf is n or later: written by the same pass that checks that the leaves
    // ascend. A descent leaves it to the counting sort, which writes it whole again (meanwhile ranges of groups may
    // write the same entries, hence the atomic stores).
    std::atomic<bool> unsorted{false};
    parallelClaim(threads, G + 1, [&](int, std::size_t lo, std::size_t hi) {
        for (std::size_t g = lo; g < hi; ++g) {
            const std::size_t from = g == 0 ? 0 : std::size_t(leafOf[g - 1]) + 1;
            const std::size_t to = g == G ? RN : std::size_t(leafOf[g]);
            if (from > to + 1) {
                unsorted.store(true, std::memory_order_relaxed);
                return;
            }
            for (std::size_t n = from; n <= to; ++n)
                std::atomic_ref<std::uint64_t>(bucket[n]).store(g, std::memory_order_relaxed);
        }
    });
    if (unsorted.load())
        countingSort(threads);
}

void ResultBuilder::SparseBuild::countingSort(int threads)
{
    const Buffer<int>& rowLeaf = rb.m_rowLeaf;
    order.resize(G);
    std::vector<Buffer<std::uint32_t>> counts(static_cast<std::size_t>(threads));
    parallelFor(threads, G, [&](int t, std::size_t lo, std::size_t hi) {
        Buffer<std::uint32_t>& c = counts[std::size_t(t)];
        c.assign(RN, 0);
        for (std::size_t g = lo; g < hi; ++g)
            ++c[std::size_t(rowLeaf[g])];
    });
    // A split of fewer groups than threads leaves some threads without a range.
    for (Buffer<std::uint32_t>& c : counts)
        if (c.size() != RN)
            c.assign(RN, 0);
    const int ranges = RN < rb.m_minWork ? 1 : threads;
    std::vector<std::uint64_t> rangeStart(std::size_t(ranges) + 1, 0);
    parallelFor(ranges, RN, [&](int r, std::size_t lo, std::size_t hi) {
        std::uint64_t total = 0;
        for (const auto& c : counts)
            for (std::size_t n = lo; n < hi; ++n)
                total += c[n];
        rangeStart[std::size_t(r) + 1] = total;
    });
    for (std::size_t r = 0; r < std::size_t(ranges); ++r)
        rangeStart[r + 1] += rangeStart[r];
    parallelFor(ranges, RN, [&](int r, std::size_t lo, std::size_t hi) {
        std::uint64_t at = rangeStart[std::size_t(r)];
        for (std::size_t n = lo; n < hi; ++n) {
            bucket[n] = at;
            for (auto& c : counts) {
                const std::uint32_t k = c[n];
                c[n] = std::uint32_t(at);
                at += k;
            }
        }
    });
    bucket[RN] = rangeStart.back();
    parallelFor(threads, G, [&](int t, std::size_t lo, std::size_t hi) {
        Buffer<std::uint32_t>& c = counts[std::size_t(t)];
        for (std::size_t g = lo; g < hi; ++g)
            order[c[std::size_t(rowLeaf[g])]++] = std::uint32_t(g);
    });
}

void ResultBuilder::SparseBuild::startCells()
{
    out.rowBegin.assign(RN, 0);
    out.rowSlots.assign(RN, 0);
    out.slotCol.clear();
    out.cellRows.clear();
    rb.initStates(rb.m_states, 0);

    // Row levels from the deepest up; a level's nodes are contiguous (the tree is built level by level).
    for (std::size_t n = 0; n < RN; ++n)
        if (n == 0 || rows.nodes[n].level != rows.nodes[n - 1].level)
            levelStart.push_back(n);
    levelStart.push_back(RN);
    // Scratch states over every column node, per thread; with very many column nodes fewer threads share.
    for (const MeasureStates& st : rb.m_groups.measures)
        bytesPerCell += st.bytesPerCell();
    workers = int(std::max<std::size_t>(1, std::min<std::size_t>(std::size_t(rb.m_threads),
        (std::size_t(256) << 20) / std::max<std::size_t>(1, CN * bytesPerCell))));
    scratch.resize(static_cast<std::size_t>(workers));
    scratchBytes = CN * bytesPerCell;
    // Found once, so that the scan of a level's nodes asks a comparison of each, not a division.
    piecedFrom = fewestPiecedInputs(scratchBytes, kPieceScratchBytes);
    sumsOnly = std::all_of(rb.m_groups.measures.begin(), rb.m_groups.measures.end(), [](const MeasureStates& st) {
        return !st.layout.counts && !st.layout.minMax && !st.layout.variance;
    });
}

Scratch& ResultBuilder::SparseBuild::scratchOf(std::size_t t)
{
    Scratch& s = scratch[t];
    if (s.rows.size() != CN) {
        s.states.resize(M);
        for (std::size_t m = 0; m < M; ++m) {
            s.states[m].layout = rb.m_groups.measures[m].layout;
            s.states[m].reset(CN);
        }
        s.rows.assign(CN, 0);
        s.stamp.assign(CN, 0);
    }
    return s;
}

std::pair<std::size_t, std::size_t> ResultBuilder::SparseBuild::inputCount(std::size_t n) const
{
    if (rows.nodes[n].children.empty())
        return {bucket[n], bucket[n + 1]};
    return {0, rows.nodes[n].children.size()};
}

template <typename Fn>
void ResultBuilder::SparseBuild::forInputs(std::size_t n, std::size_t lo, std::size_t hi, Fn&& fn) const
{
    if (rows.nodes[n].children.empty()) {
        for (std::size_t i = lo; i < hi; ++i) {
            const std::uint32_t g = order.empty() ? std::uint32_t(i) : order[i];
            const std::size_t leaf = std::size_t(rb.m_colLeaf[g]);
            for (std::uint32_t p = pathStart[leaf]; p < pathStart[leaf + 1]; ++p)
                fn(path[p], rb.m_groups.measures, std::size_t(g), rb.m_groups.rows[g]);
        }
        return;
    }
    for (std::size_t i = lo; i < hi; ++i) {
        const std::size_t c = std::size_t(rows.nodes[n].children[i]);
        for (std::uint64_t s = out.rowBegin[c], e = s + out.rowSlots[c]; s < e; ++s)
            fn(out.slotCol[s], rb.m_states, std::size_t(s), out.cellRows[s]);
    }
}

void ResultBuilder::SparseBuild::gather(Scratch& s, std::size_t n, std::size_t lo, std::size_t hi) const
{
    std::uint32_t* rowsOf = s.rows.data();
    if (sumsOnly) {
        forInputs(n, lo, hi, [&](std::uint32_t cn, const std::vector<MeasureStates>& src, std::size_t i, std::uint32_t r) {
            if (rowsOf[cn] == 0)
                s.touched.push_back(cn);
            for (std::size_t m = 0; m < M; ++m)
                s.states[m].sum[cn] += src[m].sum[i];
            rowsOf[cn] += r;
        });
        return;
    }
    forInputs(n, lo, hi, [&](std::uint32_t cn, const std::vector<MeasureStates>& src, std::size_t i, std::uint32_t r) {
        if (rowsOf[cn] == 0)
            s.touched.push_back(cn);
        for (std::size_t m = 0; m < M; ++m)
            s.states[m].merge(cn, rowsOf[cn], src[m], i, r);
        rowsOf[cn] += r;
    });
}

void ResultBuilder::SparseBuild::place(Scratch& s, std::uint64_t first)
{
    std::sort(s.touched.begin(), s.touched.end());
    for (std::size_t i = 0; i < s.touched.size(); ++i) {
        const std::uint32_t cn = s.touched[i];
        const std::size_t slot = std::size_t(first + i);
        out.slotCol[slot] = cn;
        out.cellRows[slot] = s.rows[cn];
        for (std::size_t m = 0; m < M; ++m) {
            if (sumsOnly) {
                rb.m_states[m].sum[slot] = s.states[m].sum[cn];
                s.states[m].sum[cn] = 0;
                continue;
            }
            rb.m_states[m].copyCell(slot, s.states[m], cn);
            s.states[m].clearCell(cn);
        }
        s.rows[cn] = 0;
    }
    s.touched.clear();
}

void ResultBuilder::SparseBuild::grow(std::size_t slotTotal)
{
    if (slotTotal > reserved) {
        // Room for every level at once: no level copies the slots of the levels before it. The memory is only
        // touched where slots are written.
        reserved = std::max(slotTotal * (levelStart.size() - 1), reserved * 2);
        out.slotCol.reserve(reserved);
        out.cellRows.reserve(reserved);
        for (MeasureStates& st : rb.m_states)
            st.reserve(reserved);
    }
    out.slotCol.resize(slotTotal);
    out.cellRows.resize(slotTotal);
    for (MeasureStates& st : rb.m_states)
        st.resizeUnset(slotTotal);
}

// A node with very many inputs (the root, mostly) is gathered in pieces fixed by its input count, each into a
// scratch of its own, merged in piece order; any other node is gathered whole by one thread. Either way its cells
// come out the same at every thread count.
std::size_t ResultBuilder::SparseBuild::piecesOf(std::size_t n) const
{
    const auto [lo, hi] = inputCount(n);
    return fixedPieces(hi - lo, scratchBytes, kPieceScratchBytes);
}

Scratch& ResultBuilder::SparseBuild::gatherInPieces(std::size_t n, std::size_t pieces)
{
    const auto [lo, hi] = inputCount(n);
    if (scratch.size() < pieces)
        scratch.resize(pieces);
    forEachPiece(rb.m_threads, hi - lo, pieces, [&](std::size_t p, std::size_t plo, std::size_t phi) {
        gather(scratchOf(p), n, lo + plo, lo + phi);
    });
    Scratch& s0 = scratch[0];
    for (std::size_t p = 1; p < pieces; ++p) {
        Scratch& sp = scratch[p];
        for (std::uint32_t cn : sp.touched) {
            if (s0.rows[cn] == 0)
                s0.touched.push_back(cn);
            for (std::size_t m = 0; m < M; ++m) {
                s0.states[m].merge(cn, s0.rows[cn], sp.states[m], cn, sp.rows[cn]);
                sp.states[m].clearCell(cn);
            }
            s0.rows[cn] += sp.rows[cn];
            sp.rows[cn] = 0;
        }
        sp.touched.clear();
    }
    return s0;
}

std::vector<std::size_t> ResultBuilder::SparseBuild::piecedNodes(std::size_t a, std::size_t b,
                                                                std::size_t* inputs) const
{
    const int threads = b - a < rb.m_minWork ? 1 : rb.m_threads;
    std::vector<std::vector<std::size_t>> found(static_cast<std::size_t>(threads));
    std::vector<std::size_t> counted(static_cast<std::size_t>(threads), 0);
    parallelFor(threads, b - a, [&](int t, std::size_t lo, std::size_t hi) {
        for (std::size_t n = a + lo; n < a + hi; ++n) {
            const auto [ilo, ihi] = inputCount(n);
            if (ihi - ilo >= piecedFrom)
                found[std::size_t(t)].push_back(n);
            else
                counted[std::size_t(t)] += ihi - ilo;
        }
    });
    // The ranges ascend with the threads: their lists joined in thread order are in node order.
    std::vector<std::size_t> pieced;
    *inputs = 0;
    for (std::size_t t = 0; t < found.size(); ++t) {
        pieced.insert(pieced.end(), found[t].begin(), found[t].end());
        *inputs += counted[t];
    }
    return pieced;
}

bool ResultBuilder::SparseBuild::runAscends(std::size_t n) const
{
    if (!order.empty() || !rows.nodes[n].children.empty())
        return false;
    const int* leaf = rb.m_colLeaf.data();
    for (std::size_t g = bucket[n] + 1; g < bucket[n + 1]; ++g)
        if (leaf[g] <= leaf[g - 1])
            return false;
    return true;
}

// The nodes of a column level follow the order of their parents, so over groups of ascending column leaves the
// kept nodes at any depth of their paths do not descend either: equal ones are neighbours. The kept nodes of a
// path are its top part, the root last: the one at depth l (the root 0) is the l-th from the path's end.
template <typename Fn>
void ResultBuilder::SparseBuild::forRunCells(std::size_t n, Fn&& fn) const
{
    const int* leaf = rb.m_colLeaf.data();
    const std::size_t b = bucket[n], e = bucket[n + 1];
    for (std::uint32_t l = 0; l < pathDepth; ++l) {
        std::uint32_t last = ~std::uint32_t(0);
        for (std::size_t g = b; g < e; ++g) {
            const std::size_t c = std::size_t(leaf[g]);
            if (l >= pathStart[c + 1] - pathStart[c])
                continue;
            const std::uint32_t cn = path[pathStart[c + 1] - 1 - l];
            fn(cn, cn != last, g);
            last = cn;
        }
    }
}

std::uint32_t ResultBuilder::SparseBuild::countRun(std::size_t n) const
{
    std::uint32_t count = 0;
    forRunCells(n, [&](std::uint32_t, bool first, std::size_t) { count += first; });
    return count;
}

void ResultBuilder::SparseBuild::fillRun(std::size_t n, std::uint64_t first)
{
    // The same additions in the same order as a gather through a scratch: each cell starts empty and takes its
    // groups in group order. Plain sums add up in registers, a cell at a time.
    constexpr std::size_t kRegisterSums = 16;
    std::size_t slot = std::size_t(first) - 1;
    const std::vector<MeasureStates>& src = rb.m_groups.measures;
    const std::uint32_t* groupRows = rb.m_groups.rows.data();
    if (sumsOnly && M <= kRegisterSums) {
        double acc[kRegisterSums];
        std::uint32_t rowsOfCell = 0;
        const auto flush = [&] {
            for (std::size_t m = 0; m < M; ++m)
                rb.m_states[m].sum[slot] = acc[m];
            out.cellRows[slot] = rowsOfCell;
        };
        bool open = false;
        forRunCells(n, [&](std::uint32_t cn, bool firstOfCell, std::size_t g) {
            if (firstOfCell) {
                if (open)
                    flush();
                open = true;
                ++slot;
                out.slotCol[slot] = cn;
                std::fill_n(acc, M, 0.0);
                rowsOfCell = 0;
            }
            for (std::size_t m = 0; m < M; ++m)
                acc[m] += src[m].sum[g];
            rowsOfCell += groupRows[g];
        });
        flush();
        return;
    }
    forRunCells(n, [&](std::uint32_t cn, bool firstOfCell, std::size_t g) {
        if (firstOfCell) {
            ++slot;
            out.slotCol[slot] = cn;
            out.cellRows[slot] = 0;
            for (std::size_t m = 0; m < M; ++m)
                rb.m_states[m].clearCell(slot);
        }
        for (std::size_t m = 0; m < M; ++m)
            rb.m_states[m].merge(slot, out.cellRows[slot], src[m], g, groupRows[g]);
        out.cellRows[slot] += groupRows[g];
    });
}

template <typename Fn>
void ResultBuilder::SparseBuild::forWholeNodes(int threads, std::size_t a, std::size_t b,
                                               const std::vector<std::size_t>& pieced, Fn&& fn)
{
    parallelClaim(threads, b - a, [&](int w, std::size_t lo, std::size_t hi) {
        Scratch& s = scratchOf(std::size_t(w));
        for (std::size_t n = a + lo; n < a + hi; ++n)
            if (isWhole(pieced, n))
                fn(s, n);
    });
}

void ResultBuilder::SparseBuild::buildLevel(std::size_t a, std::size_t b)
{
    std::size_t base = out.slotCol.size();
    // Nodes in pieces first, each placed as soon as it is gathered; the others' runs follow them.
    std::size_t inputs = 0;
    const std::vector<std::size_t> pieced = piecedNodes(a, b, &inputs);
    for (std::size_t n : pieced) {
        Scratch& s0 = gatherInPieces(n, piecesOf(n));
        out.rowBegin[n] = base;
        out.rowSlots[n] = std::uint32_t(s0.touched.size());
        base += s0.touched.size();
        grow(base);
        place(s0, out.rowBegin[n]);
    }
    // The other nodes: count each node's distinct column nodes, place the runs, then fill them.
    const int t = (b - a) < 64 || inputs < rb.m_minWork ? 1 : workers;
    // Whether each node's groups ascend, found by the count and kept for the fill.
    ascends.assign(b - a, 0);
    forWholeNodes(t, a, b, pieced, [&](Scratch& s, std::size_t n) {
        if (runAscends(n)) {
            ascends[n - a] = 1;
            out.rowSlots[n] = countRun(n);
            return;
        }
        const std::uint32_t mark = std::uint32_t(n) + 1;
        std::uint32_t count = 0;
        const auto [ilo, ihi] = inputCount(n);
        forInputs(n, ilo, ihi, [&](std::uint32_t cn, const std::vector<MeasureStates>&, std::size_t, std::uint32_t) {
            if (s.stamp[cn] != mark) {
                s.stamp[cn] = mark;
                ++count;
            }
        });
        out.rowSlots[n] = count;
    });
    base = placeRuns(a, b, pieced, base);
    grow(base);
    forWholeNodes(t, a, b, pieced, [&](Scratch& s, std::size_t n) {
        if (ascends[n - a]) {
            fillRun(n, out.rowBegin[n]);
            return;
        }
        const auto [ilo, ihi] = inputCount(n);
        gather(s, n, ilo, ihi);
        place(s, out.rowBegin[n]);
    });
}

std::size_t ResultBuilder::SparseBuild::placeRuns(std::size_t a, std::size_t b, const std::vector<std::size_t>& pieced,
                                                  std::size_t base)
{
    // Sums over ranges of nodes, then each range's runs from its offset: the same places however it is split.
    const int ranges = b - a < rb.m_minWork ? 1 : rb.m_threads;
    std::vector<std::size_t> at(std::size_t(ranges) + 1, 0);
    parallelFor(ranges, b - a, [&](int r, std::size_t lo, std::size_t hi) {
        std::size_t runs = 0;
        for (std::size_t n = a + lo; n < a + hi; ++n)
            runs += isWhole(pieced, n) ? out.rowSlots[n] : 0;
        at[std::size_t(r) + 1] = runs;
    });
    at[0] = base;
    for (std::size_t r = 0; r < std::size_t(ranges); ++r)
        at[r + 1] += at[r];
    parallelFor(ranges, b - a, [&](int r, std::size_t lo, std::size_t hi) {
        std::size_t next = at[std::size_t(r)];
        for (std::size_t n = a + lo; n < a + hi; ++n) {
            if (!isWhole(pieced, n))
                continue;
            out.rowBegin[n] = next;
            next += out.rowSlots[n];
        }
    });
    return at.back();
}

void ResultBuilder::buildSparse(const Axis& rows, const Axis& cols)
{
    SparseBuild build(*this, rows, cols);
    build.keptColumnPaths();
    build.bucketGroups();
    build.startCells();
    for (std::size_t li = build.levelStart.size() - 1; li-- > 0;)
        build.buildLevel(build.levelStart[li], build.levelStart[li + 1]);
}


double ResultBuilder::slotValue(int d, std::int32_t slot) const
{
    const DataRequest& ds = m_data[std::size_t(d)];
    if (slot < 0 || ds.measure < 0 || !m_out->cellRows[std::size_t(slot)])
        return CubeResult::Empty;
    return finalValue(m_states[std::size_t(ds.measure)], ds.low < 0 ? nullptr : &m_states[std::size_t(ds.low)],
                      ds.beyond < 0 ? nullptr : &m_states[std::size_t(ds.beyond)], std::size_t(slot),
                      m_out->cellRows[std::size_t(slot)], ds.aggregate, ds.map);
}

double ResultBuilder::rowNodeValue(int d, int node) const
{
    if (m_dense)
        return slotValue(d, std::int32_t(std::size_t(node) * m_colNodes));
    return slotValue(d, m_out->nodeSlot(std::size_t(node), 0));
}

double ResultBuilder::colNodeValue(int d, int node) const
{
    if (m_dense)
        return slotValue(d, std::int32_t(node));
    return slotValue(d, m_out->nodeSlot(0, std::size_t(node)));
}

void ResultBuilder::placeByRank(const Axis& axis, std::vector<int>& children, const std::vector<std::uint32_t>& rank,
                                Buffer<int>& byRank) const
{
    // Each child has a place of its own, so the children split over threads freely; then each range of places
    // is compacted from its offset.
    const int threads = children.size() < m_minWork ? 1 : m_threads;
    byRank.resize(rank.size());
    parallelFor(threads, rank.size(), [&](int, std::size_t lo, std::size_t hi) {
        std::fill(byRank.begin() + std::ptrdiff_t(lo), byRank.begin() + std::ptrdiff_t(hi), -1);
    });
    parallelFor(threads, children.size(), [&](int, std::size_t lo, std::size_t hi) {
        for (std::size_t i = lo; i < hi; ++i)
            byRank[rank[axis.nodes[std::size_t(children[i])].code]] = children[i];
    });
    std::vector<std::size_t> at(std::size_t(threads) + 1, 0);
    parallelFor(threads, rank.size(), [&](int t, std::size_t lo, std::size_t hi) {
        at[std::size_t(t) + 1] = std::size_t(std::count_if(byRank.begin() + std::ptrdiff_t(lo),
                                                            byRank.begin() + std::ptrdiff_t(hi),
                                                            [](int c) { return c >= 0; }));
    });
    for (std::size_t t = 0; t < std::size_t(threads); ++t)
        at[t + 1] += at[t];
    parallelFor(threads, rank.size(), [&](int t, std::size_t lo, std::size_t hi) {
        std::size_t i = at[std::size_t(t)];
        for (std::size_t r = lo; r < hi; ++r)
            if (byRank[r] >= 0)
                children[i++] = byRank[r];
    });
}

void ResultBuilder::orderChildren(Axis& axis, const AxisLayout& layout, bool isRow)
{
    Buffer<int> byRank;
    // Nodes are numbered level by level: past the last level's parents no node has children.
    const int L = int(layout.fields.size());
    for (AxisNode& n : axis.nodes) {
        if (n.level >= L)
            break;
        if (n.children.size() < 2)
            continue;
        const std::size_t level = std::size_t(n.level);   // children sit at level + 1, index level
        const std::vector<std::uint32_t>& rank = *layout.rank[level];
        const auto byItem = [&](int a, int b) {
            return rank[axis.nodes[std::size_t(a)].code] < rank[axis.nodes[std::size_t(b)].code];
        };
        const int rd = level < layout.rankData.size() ? layout.rankData[level] : -1;
        if (rd < 0) {
            if (n.children.size() >= 64 && n.children.size() * 8 >= rank.size()) {
                // Many children of one node: place them by item rank instead of sorting.
                placeByRank(axis, n.children, rank, byRank);
            } else {
                std::sort(n.children.begin(), n.children.end(), byItem);
            }
            continue;
        }
        const bool desc = layout.rankDescending[level];
        std::vector<std::pair<double, int>> keyed;
        keyed.reserve(n.children.size());
        const bool derived = m_data[std::size_t(rd)].measure < 0 && layout.derivedValue;
        const int decimals = level < layout.rankDecimals.size() ? layout.rankDecimals[level] : platform::VbFormat::GeneralDecimals;
        for (int c : n.children) {
            const double v = derived ? layout.derivedValue(rd, c) : isRow ? rowNodeValue(rd, c) : colNodeValue(rd, c);
            keyed.emplace_back(platform::VbFormat::roundShown(v, decimals), c);
        }
        std::sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) {
            const bool ea = std::isnan(a.first), eb = std::isnan(b.first);
            if (ea != eb)
                return eb;   // empty values last either way
            if (!ea && a.first != b.first)
                return desc ? a.first > b.first : a.first < b.first;
            return byItem(a.second, b.second);
        });
        for (std::size_t i = 0; i < keyed.size(); ++i)
            n.children[i] = keyed[i].second;
    }
}

void ResultBuilder::walk(Axis& axis, const AxisLayout& layout, int node, int level)
{
    const int L = int(layout.fields.size());
    if (node != 0 && (level == L || !layout.expanded(axis, node))) {
        axis.lines.push_back(AxisLine{node, false});
        axis.maxDepth = std::max(axis.maxDepth, level);
        return;
    }
    const std::vector<int>& children = axis.nodes[std::size_t(node)].children;
    if (level + 1 == L) {
        // Last-level children are item lines: no need to visit them (they lie all over the node array). A node of
        // very many children writes their lines over threads.
        const std::size_t at = axis.lines.size();
        axis.lines.resize(at + children.size());
        AxisLine* lines = axis.lines.data() + at;
        parallelFor(children.size() < m_minWork ? 1 : m_threads, children.size(),
                    [&](int, std::size_t lo, std::size_t hi) {
                        for (std::size_t i = lo; i < hi; ++i)
                            lines[i] = AxisLine{children[i], false};
                    });
        if (!children.empty())
            axis.maxDepth = std::max(axis.maxDepth, L);
    } else {
        for (int c : children)
            walk(axis, layout, c, level + 1);
    }
    const bool footer = node == 0 ? (L == 0 || layout.footerVisible[0]) : layout.footerVisible[std::size_t(level - 1)];
    if (footer) {
        axis.lines.push_back(AxisLine{node, true});
        axis.maxDepth = std::max(axis.maxDepth, level);
    }
}

void ResultBuilder::buildLines(Axis& axis, const AxisLayout& layout)
{
    axis.lines.clear();
    axis.maxDepth = 0;
    walk(axis, layout, 0, 0);
    // A node has one line at most (its item line or its total line), so the lines split over threads freely.
    const std::size_t N = axis.nodes.size();
    const std::size_t lines = axis.lines.size();
    axis.nodeLine.resize(N);
    parallelFor(N < m_minWork ? 1 : m_threads, N, [&](int, std::size_t lo, std::size_t hi) {
        std::fill(axis.nodeLine.begin() + std::ptrdiff_t(lo), axis.nodeLine.begin() + std::ptrdiff_t(hi), -1);
    });
    parallelFor(lines < m_minWork ? 1 : m_threads, lines, [&](int, std::size_t lo, std::size_t hi) {
        for (std::size_t i = lo; i < hi; ++i)
            axis.nodeLine[std::size_t(axis.lines[i].node)] = int(i);
    });
}

void ResultBuilder::build(CubeResult& out)
{
    m_out = &out;
    std::vector<PrefixAxis> prefixed;
    buildTree(out.rows, m_rowLayout, 0, m_rowLeaf, prefixed);
    buildTree(out.cols, m_colLayout, m_rowLayout.fields.size(), m_colLeaf, prefixed);
    buildPrefixTrees(prefixed);
    m_colNodes = out.cols.nodes.size();
    m_dense = double(out.rows.nodes.size()) * double(out.cols.nodes.size()) <= double(m_denseLimit);
    out.denseCells = m_dense;
    out.colNodes = m_colNodes;
    if (m_groups.size() == 0) {
        // Nothing passes: both axes are empty.
        out.rows.nodeLine.assign(out.rows.nodes.size(), -1);
        out.cols.nodeLine.assign(out.cols.nodes.size(), -1);
        out.colLines = 0;
        out.cellRows.clear();
        out.values.assign(m_data.size(), {});
        return;
    }
    if (m_dense)
        buildMatrix(out.rows, out.cols);
    else
        buildSparse(out.rows, out.cols);
    orderChildren(out.rows, m_rowLayout, true);
    orderChildren(out.cols, m_colLayout, false);
    buildLines(out.rows, m_rowLayout);
    buildLines(out.cols, m_colLayout);
    out.colLines = out.cols.lines.size();
    const std::size_t slotTotal = out.slotCount();
    out.values.resize(m_data.size());
    for (std::size_t d = 0; d < m_data.size(); ++d) {
        Buffer<double>& v = out.values[d];
        v.resize(slotTotal);
        if (m_data[d].measure < 0) {
            std::fill(v.begin(), v.end(), CubeResult::Empty);
            continue;
        }
        const DataRequest& request = m_data[d];
        const MeasureStates& st = m_states[std::size_t(request.measure)];
        const MeasureStates* low = request.low < 0 ? nullptr : &m_states[std::size_t(request.low)];
        const MeasureStates* beyond = request.beyond < 0 ? nullptr : &m_states[std::size_t(request.beyond)];
        const std::uint32_t* rowsOf = out.cellRows.data();
        const bool plainSum = request.aggregate == Sum && !st.layout.counts;
        const ValueMap& map = request.map;
        parallelClaim(slotTotal < m_minWork ? 1 : m_threads, slotTotal, [&](int, std::size_t lo, std::size_t hi) {
            if (plainSum) {
                // A sum over rows that all hold numbers: the state is the value, in units of the map.
                const double* sum = st.sum.data();
                if (map.kind == ValueMap::Kind::Units) {
                    scaledSums(sum, rowsOf, map.scale, v.data(), lo, hi);
                } else if (map.kind == ValueMap::Kind::High) {
                    wideScaledSums(sum, low->sum.data(), beyond ? beyond->sum.data() : nullptr, rowsOf, map, v.data(),
                                   lo, hi);
                } else {
                    for (std::size_t s = lo; s < hi; ++s)
                        v[s] = rowsOf[s] ? CubeResult::defined(map.sum(sum[s], 0, 0)) : CubeResult::Empty;
                }
                return;
            }
            for (std::size_t s = lo; s < hi; ++s)
                v[s] = rowsOf[s] ? finalValue(st, low, beyond, s, rowsOf[s], request.aggregate, request.map)
                                 : CubeResult::Empty;
        });
    }
}

} // namespace pivot
