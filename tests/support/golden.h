// Fixed pseudo-random inputs and a digest of outputs, for tests that keep a
// routine's output exactly as it was recorded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// A small linear congruential generator: the same numbers on every machine.
class Golden_random {
public:
    explicit Golden_random(uint32_t seed) : state(seed * 2654435761u + 1) {}
    uint32_t next() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    // 0 .. n - 1.
    int below(int n) { return static_cast<int>(next() % static_cast<uint32_t>(n)); }

private:
    uint32_t state;
};

// FNV-1a over bytes, chained from an earlier digest.
inline uint64_t golden_digest(const void *data, size_t len, uint64_t h = 14695981039346656037ull) {
    const unsigned char *p = static_cast<const unsigned char *>(data);
    for (size_t i = 0; i < len; ++i) {
        h ^= p[i];
        h *= 1099511628211ull;
    }
    return h;
}

inline std::string golden_hex(uint64_t h) {
    char s[24];
    std::snprintf(s, sizeof s, "0x%016llxull", static_cast<unsigned long long>(h));
    return s;
}
