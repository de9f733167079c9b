// Small helpers of the AVX-512 scaler kernels, for files built with
// AVX-512 alone. Everything lies in an unnamed namespace: each file builds
// its own copy, so none is shared across instruction sets.
#pragma once

#include <immintrin.h>

#include <cstdint>

#define QUARN_AVX512_INLINE __attribute__((always_inline)) inline

namespace {

// The first n of 32 lanes (n at most 32).
QUARN_AVX512_INLINE __mmask32 first32(int n) {
    return n >= 32 ? ~__mmask32(0) : (__mmask32(1) << n) - 1;
}

// The first n of 64 lanes (n at most 64).
QUARN_AVX512_INLINE __mmask64 first64(int n) {
    return n >= 64 ? ~__mmask64(0) : (__mmask64(1) << n) - 1;
}

// The indices of two-register permutes that interleave the lanes of a and
// b (T the lane, n lanes a register): half 0 from the first lanes of
// each, half 1 from the others.
template <class T, int n>
struct Interleave {
    alignas(64) T at[2][n];
    constexpr Interleave() : at{} {
        for (int half = 0; half < 2; ++half)
            for (int i = 0; i < n; ++i)
                at[half][i] = static_cast<T>(half * n / 2 + i / 2 + (i % 2 ? n : 0));
    }
};
constexpr Interleave<uint8_t, 64> byte_interleave;

// n tables of 256 bytes held in registers, 64 entries a register, and
// looked up 64 indices at a time by byte permutes.
template <int n>
struct Palette_regs {
    __m512i at[n][4];
    explicit Palette_regs(const uint8_t (*bytes)[256]) {
        for (int c = 0; c < n; ++c)
            for (int q = 0; q < 4; ++q)
                at[c][q] = _mm512_loadu_si512(bytes[c] + 64 * q);
    }
    // Table c's entries of idx; upper holds the indices' top bits.
    QUARN_AVX512_INLINE __m512i look(int c, __m512i idx, __mmask64 upper) const {
        return _mm512_mask_blend_epi8(upper, _mm512_permutex2var_epi8(at[c][0], idx, at[c][1]),
                                      _mm512_permutex2var_epi8(at[c][2], idx, at[c][3]));
    }
};

// Bits from a where m is set, else from b.
QUARN_AVX512_INLINE __m512i select_bits(__m512i a, __m512i b, __m512i m) {
    return _mm512_ternarylogic_epi32(a, b, m, 0xe4);
}

// The first count (at most 16) 32-bit pixels of v at to.
QUARN_AVX512_INLINE void put32(uint32_t *to, __m512i v, int count) {
    if (count >= 16)
        _mm512_storeu_si512(to, v);
    else if (count > 0)
        _mm512_mask_storeu_epi32(to, static_cast<__mmask16>((1u << count) - 1), v);
}

// Sixty-four 32-bit pixels whose quarter q of a, b, c, d holds columns 8q
// to 8q + 7 (a and b the first four pairs, c and d the next): the first
// count of them at to, in column order.
QUARN_AVX512_INLINE void put32_quarters(uint32_t *to, __m512i a, __m512i b, __m512i c, __m512i d,
                                        int count) {
    const __m512i first = _mm512_set_epi64(11, 10, 3, 2, 9, 8, 1, 0);
    const __m512i second = _mm512_set_epi64(15, 14, 7, 6, 13, 12, 5, 4);
    const __m512i ab0 = _mm512_permutex2var_epi64(a, first, b);
    const __m512i ab1 = _mm512_permutex2var_epi64(a, second, b);
    const __m512i cd0 = _mm512_permutex2var_epi64(c, first, d);
    const __m512i cd1 = _mm512_permutex2var_epi64(c, second, d);
    const __m512i low = _mm512_set_epi64(11, 10, 9, 8, 3, 2, 1, 0);
    const __m512i high = _mm512_set_epi64(15, 14, 13, 12, 7, 6, 5, 4);
    put32(to, _mm512_permutex2var_epi64(ab0, low, cd0), count);
    put32(to + 16, _mm512_permutex2var_epi64(ab0, high, cd0), count - 16);
    put32(to + 32, _mm512_permutex2var_epi64(ab1, low, cd1), count - 32);
    put32(to + 48, _mm512_permutex2var_epi64(ab1, high, cd1), count - 48);
}

} // namespace
