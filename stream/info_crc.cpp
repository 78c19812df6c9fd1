// The CRC of the LAME tag (polynomial 0x8005, reflected, no inversion),
// which a save computes over every audio byte it writes after an info
// frame, so it must cost less than writing them does.
//
// Two ways, giving the same result:
// - tables for sixteen bytes at a time (any processor);
// - where the processor multiplies without carries (PCLMULQDQ), the bytes
//   folded 64 at a time into four 128-bit remainders, then those into one,
//   whose sixteen bytes and the last few go through the tables;
// - where it does so on 512-bit registers (VPCLMULQDQ), 256 bytes at a
//   time into four such registers, then into one 128-bit remainder.
//
// Folding works on polynomials over GF(2).  The CRC is the remainder of
// the message times x^32 by P = x^32 + x^31 + x^18 + x^16 (the 16-bit
// polynomial times x^16: the 16-bit CRC of a message is the top half of
// its 32-bit CRC by P, and the reflected register's low half).  A 128-bit
// block X followed by 128·k more bits is worth X·x^(128k) modulo P, so a
// block can be replaced by two products with the constants x^(128k+64)
// and x^(128k) modulo P without changing the CRC.  In the reflected order
// the multiplier returns the product shifted by one bit, which the
// constants absorb by being taken one power lower.
#include <cstddef>
#include <cstdint>

#include "stream/info_frame.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define MIRAVEL_HAVE_CLMUL 1
#endif

namespace miravel {

namespace {

// v[0] is the usual one-byte table; v[k][b] the CRC of byte b followed by
// k zero bytes.
struct CrcTables {
    uint16_t v[16][256];
    constexpr CrcTables() : v() {
        for (unsigned i = 0; i < 256; ++i) {
            unsigned c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xA001u : c >> 1;
            v[0][i] = static_cast<uint16_t>(c);
        }
        for (unsigned k = 1; k < 16; ++k)
            for (unsigned i = 0; i < 256; ++i)
                v[k][i] = static_cast<uint16_t>((v[k - 1][i] >> 8) ^ v[0][v[k - 1][i] & 0xFF]);
    }
};
constexpr CrcTables kCrcTables;

uint16_t TableCrc(const uint8_t* data, size_t n, uint16_t crc) {
    const auto& t = kCrcTables.v;
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const uint8_t* d = data + i;
        const unsigned lo = (crc ^ d[0]) & 0xFF, hi = ((crc >> 8) ^ d[1]) & 0xFF;
        crc = static_cast<uint16_t>(t[15][lo] ^ t[14][hi] ^ t[13][d[2]] ^ t[12][d[3]] ^ t[11][d[4]] ^ t[10][d[5]] ^
                                    t[9][d[6]] ^ t[8][d[7]] ^ t[7][d[8]] ^ t[6][d[9]] ^ t[5][d[10]] ^ t[4][d[11]] ^
                                    t[3][d[12]] ^ t[2][d[13]] ^ t[1][d[14]] ^ t[0][d[15]]);
    }
    for (; i < n; ++i) crc = static_cast<uint16_t>((crc >> 8) ^ t[0][(crc ^ data[i]) & 0xFF]);
    return crc;
}

#ifdef MIRAVEL_HAVE_CLMUL

// x^n modulo P, in the usual bit order (bit k = coefficient of x^k).
constexpr uint32_t XPowModP(unsigned n) {
    constexpr uint32_t kP = 0x80050000u;  // P without its x^32 term
    uint32_t r = 1;                       // x^0
    for (unsigned i = 0; i < n; ++i) r = (r & 0x80000000u) ? (r << 1) ^ kP : r << 1;
    return r;
}

// `v` as a polynomial of degree below 64 in the reflected order.
constexpr uint64_t Reflect64(uint64_t v) {
    uint64_t r = 0;
    for (int i = 0; i < 64; ++i) r |= ((v >> i) & 1u) << (63 - i);
    return r;
}

// The pair of constants that moves a 128-bit block forward by `bits`: its
// high half (the low 64 bits in the reflected order) times x^(bits+64),
// its low half times x^bits, one power lower each for the multiplier's
// one-bit shift.
struct FoldConstants {
    uint64_t forHigh, forLow;
};
constexpr FoldConstants FoldBy(unsigned bits) {
    return {Reflect64(XPowModP(bits + 63)), Reflect64(XPowModP(bits - 1))};
}
constexpr FoldConstants kFold128 = FoldBy(128);
constexpr FoldConstants kFold512 = FoldBy(512);

__attribute__((target("pclmul,sse2"))) inline __m128i Fold(__m128i x, __m128i k) {
    // k: forHigh in its low half, forLow in its high half.
    return _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11));
}

// A pair of constants as Fold takes them.
__attribute__((target("sse2"))) inline __m128i Pair(FoldConstants k) {
    return _mm_set_epi64x(static_cast<long long>(k.forLow), static_cast<long long>(k.forHigh));
}

// The CRC from the 128-bit remainder `x` of the bytes before `at`: the
// bytes from `at` to `n` folded in 16 at a time, the rest through the
// tables.
__attribute__((target("pclmul,sse2"))) uint16_t FinishFolded(__m128i x, const uint8_t* data, size_t at, size_t n) {
    const __m128i k128 = Pair(kFold128);
    for (; at + 16 <= n; at += 16)
        x = _mm_xor_si128(Fold(x, k128), _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at)));
    alignas(16) uint8_t rest[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(rest), x);
    return TableCrc(data + at, n - at, TableCrc(rest, 16, 0));
}

// The CRC of `n` bytes (at least 64) from `crc`.
__attribute__((target("pclmul,sse2"))) uint16_t FoldedCrc(const uint8_t* data, size_t n, uint16_t crc) {
    const __m128i k512 = Pair(kFold512), k128 = Pair(kFold128);
    auto load = [&](size_t at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at)); };
    // A register started at `crc` is the same as `crc` added to the first
    // two bytes.
    __m128i a0 = _mm_xor_si128(load(0), _mm_cvtsi32_si128(crc));
    __m128i a1 = load(16), a2 = load(32), a3 = load(48);
    size_t at = 64;
    for (; at + 64 <= n; at += 64) {
        a0 = _mm_xor_si128(Fold(a0, k512), load(at));
        a1 = _mm_xor_si128(Fold(a1, k512), load(at + 16));
        a2 = _mm_xor_si128(Fold(a2, k512), load(at + 32));
        a3 = _mm_xor_si128(Fold(a3, k512), load(at + 48));
    }
    __m128i x = _mm_xor_si128(Fold(a0, k128), a1);
    x = _mm_xor_si128(Fold(x, k128), a2);
    x = _mm_xor_si128(Fold(x, k128), a3);
    return FinishFolded(x, data, at, n);
}

bool HaveClmul() {
    static const bool have = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse2");
    return have;
}

// The same four lanes at a time where the processor multiplies 512-bit
// registers without carries: four such registers hold 256 bytes and move
// forward by 256 bytes each step, are folded into one, and its four lanes
// into one 128-bit remainder (the first lane moved forward 48 bytes, the
// second 32, the third 16), which the rest continues as above.
constexpr FoldConstants kFold2048 = FoldBy(2048);
constexpr FoldConstants kFold384 = FoldBy(384);
constexpr FoldConstants kFold256 = FoldBy(256);

__attribute__((target("avx512f,vpclmulqdq,pclmul,sse2"))) inline __m512i WideFold(__m512i x, __m512i k) {
    return _mm512_xor_si512(_mm512_clmulepi64_epi128(x, k, 0x00), _mm512_clmulepi64_epi128(x, k, 0x11));
}

__attribute__((target("avx512f,vpclmulqdq,pclmul,sse2"))) inline __m512i EveryLane(FoldConstants k) {
    const auto high = static_cast<long long>(k.forHigh), low = static_cast<long long>(k.forLow);
    return _mm512_set_epi64(low, high, low, high, low, high, low, high);
}

__attribute__((target("avx512f"))) inline __m512i Load512(const uint8_t* at) { return _mm512_loadu_si512(at); }

// The CRC of `n` bytes (at least 256) from `crc`.
__attribute__((target("avx512f,vpclmulqdq,pclmul,sse2"))) uint16_t WideFoldedCrc(const uint8_t* data, size_t n,
                                                                                  uint16_t crc) {
    const __m512i k2048 = EveryLane(kFold2048), k512 = EveryLane(kFold512);
    __m512i z0 = _mm512_xor_si512(Load512(data), _mm512_setr_epi32(crc, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
    __m512i z1 = Load512(data + 64), z2 = Load512(data + 128), z3 = Load512(data + 192);
    size_t at = 256;
    for (; at + 256 <= n; at += 256) {
        z0 = _mm512_xor_si512(WideFold(z0, k2048), Load512(data + at));
        z1 = _mm512_xor_si512(WideFold(z1, k2048), Load512(data + at + 64));
        z2 = _mm512_xor_si512(WideFold(z2, k2048), Load512(data + at + 128));
        z3 = _mm512_xor_si512(WideFold(z3, k2048), Load512(data + at + 192));
    }
    __m512i z = _mm512_xor_si512(WideFold(z0, k512), z1);
    z = _mm512_xor_si512(WideFold(z, k512), z2);
    z = _mm512_xor_si512(WideFold(z, k512), z3);
    alignas(64) uint8_t lanes[64];
    _mm512_store_si512(lanes, z);
    auto lane = [&lanes](int i) { return _mm_load_si128(reinterpret_cast<const __m128i*>(lanes + 16 * i)); };
    __m128i x = _mm_xor_si128(Fold(lane(0), Pair(kFold384)), Fold(lane(1), Pair(kFold256)));
    x = _mm_xor_si128(x, Fold(lane(2), Pair(kFold128)));
    x = _mm_xor_si128(x, lane(3));
    return FinishFolded(x, data, at, n);
}

bool HaveWideClmul() {
    static const bool have = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("vpclmulqdq") && HaveClmul();
    return have;
}

#endif

}  // namespace

uint16_t InfoCrc(const uint8_t* data, size_t n, uint16_t crc) {
#ifdef MIRAVEL_HAVE_CLMUL
    if (n >= 256 && HaveWideClmul()) return WideFoldedCrc(data, n, crc);
    if (n >= 64 && HaveClmul()) return FoldedCrc(data, n, crc);
#endif
    return TableCrc(data, n, crc);
}

}  // namespace miravel
