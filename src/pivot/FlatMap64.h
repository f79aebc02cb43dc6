#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace pivot {

// Open-addressing hash map from a 64-bit key to a non-negative 32-bit value (linear probing, power-of-two
// table, at most half full). Used for sparse cell indexes and group lookup; no deletion.
class FlatMap64 {
public:
    explicit FlatMap64(std::size_t expected = 16) { rehash(capacityFor(expected)); }

    std::int32_t find(std::uint64_t key) const
    {
        std::size_t i = slot(key);
        while (m_values[i] >= 0) {
            if (m_keys[i] == key)
                return m_values[i];
            i = (i + 1) & m_mask;
        }
        return -1;
    }

    // The value of key, inserting next when absent; *inserted tells which.
    std::int32_t findOrInsert(std::uint64_t key, std::int32_t next, bool* inserted)
    {
        if ((m_size + 1) * 2 > m_keys.size())
            rehash(m_keys.size() * 2);
        std::size_t i = slot(key);
        while (m_values[i] >= 0) {
            if (m_keys[i] == key) {
                *inserted = false;
                return m_values[i];
            }
            i = (i + 1) & m_mask;
        }
        m_keys[i] = key;
        m_values[i] = next;
        ++m_size;
        *inserted = true;
        return next;
    }

    std::size_t size() const { return m_size; }

    // Empties the map for about `expected` keys, keeping its memory when it is large enough.
    void reset(std::size_t expected)
    {
        const std::size_t capacity = capacityFor(expected);
        if (capacity > m_keys.size() || capacity * 4 < m_keys.size()) {
            m_keys.assign(capacity, 0);
            m_values.assign(capacity, -1);
            m_mask = capacity - 1;
        } else {
            std::fill(m_values.begin(), m_values.end(), -1);
        }
        m_size = 0;
    }

private:
    static std::size_t capacityFor(std::size_t n)
    {
        std::size_t c = 16;
        while (c < n * 2)
            c <<= 1;
        return c;
    }
    std::size_t slot(std::uint64_t key) const
    {
        key ^= key >> 33;
        key *= 0xff51afd7ed558ccdULL;
        key ^= key >> 33;
        return std::size_t(key) & m_mask;
    }
    void rehash(std::size_t capacity)
    {
        std::vector<std::uint64_t> keys(capacity);
        std::vector<std::int32_t> values(capacity, -1);
        const std::size_t mask = capacity - 1;
        for (std::size_t i = 0; i < m_keys.size(); ++i) {
            if (m_values[i] < 0)
                continue;
            std::uint64_t k = m_keys[i];
            std::uint64_t h = k;
            h ^= h >> 33;
            h *= 0xff51afd7ed558ccdULL;
            h ^= h >> 33;
            std::size_t j = std::size_t(h) & mask;
            while (values[j] >= 0)
                j = (j + 1) & mask;
            keys[j] = k;
            values[j] = m_values[i];
        }
        m_keys = std::move(keys);
        m_values = std::move(values);
        m_mask = mask;
    }

    std::vector<std::uint64_t> m_keys;
    std::vector<std::int32_t> m_values;
    std::size_t m_mask = 0;
    std::size_t m_size = 0;
};

} // namespace pivot
