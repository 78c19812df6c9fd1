// RingBitReader walks a ring buffer most-significant-bit first; reading past
// the ring's last byte continues at its first byte and rewinding past the
// first byte continues at the last.  It is a small value that callers copy
// freely to keep snapshots of a position.
//
// Preconditions (not checked, they hold by construction in the parser):
// `first` <= `cur` <= `last`, 1 <= `bitsLeft` <= 8, and `cached` holds the
// current byte shifted so that its next unread bit is the most significant.
// GetBits takes at most 16 bits.
#pragma once

#include <cstdint>
#include <cstring>

namespace miravel::bitstream {

struct RingBitReader {
    uint8_t* cur = nullptr;
    uint8_t* first = nullptr;
    uint8_t* last = nullptr;
    uint8_t cached = 0;
    uint16_t bitsLeft = 8;
    uint16_t counter = 0;  // wraps; counts reads and skips minus rewinds

    void Init(uint8_t* ringFirst, uint8_t* ringLast) {
        first = cur = ringFirst;
        last = ringLast;
        bitsLeft = 8;
        counter = 0;
        cached = *cur;
    }

    // Re-reads the current byte from the ring (it may have been rewritten).
    void Refresh() { cached = static_cast<uint8_t>(*cur << (8 - bitsLeft)); }

    unsigned GetBit() {
        const unsigned bit = cached >> 7;
        cached = static_cast<uint8_t>(cached << 1);
        ++counter;
        if (--bitsLeft == 0) NextByte();
        return bit;
    }

    unsigned GetBits(unsigned n) {
        unsigned value = 0;
        counter = static_cast<uint16_t>(counter + n);
        while (n > 0) {
            if (n < bitsLeft) {
                value = (value << n) | (static_cast<unsigned>(cached) >> (8 - n));
                cached = static_cast<uint8_t>(cached << n);
                bitsLeft = static_cast<uint16_t>(bitsLeft - n);
                return value;
            }
            const unsigned take = bitsLeft;
            value = (value << take) | (static_cast<unsigned>(cached) >> (8 - take));
            n -= take;
            NextByte();
        }
        return value;
    }

    void SkipBits(uint32_t n) {
        counter = static_cast<uint16_t>(counter + n);
        const uint64_t ringBits = RingBits();
        MoveTo(Offset() + (n < ringBits ? n : n % ringBits));
    }

    void RewindBits(uint32_t n) {
        counter = static_cast<uint16_t>(counter - n);
        const uint64_t ringBits = RingBits();
        MoveTo(Offset() + ringBits - (n < ringBits ? n : n % ringBits));
    }

    // Overwrites n bits (n <= 16) at the cursor, keeping the other bits of the
    // bytes touched, and advances past them.
    void PutBits(unsigned value, unsigned n) {
        while (n > 0) {
            --n;
            const unsigned shift = bitsLeft - 1u;
            const uint8_t mask = static_cast<uint8_t>(1u << shift);
            if ((value >> n) & 1u)
                *cur = static_cast<uint8_t>(*cur | mask);
            else
                *cur = static_cast<uint8_t>(*cur & ~mask);
            cached = static_cast<uint8_t>(cached << 1);
            ++counter;
            if (--bitsLeft == 0) NextByte();
        }
    }

    // Bit offset of the cursor from the ring's first bit.
    uint64_t Offset() const { return static_cast<uint64_t>(cur - first) * 8u + (8u - bitsLeft); }
    uint64_t RingBits() const { return static_cast<uint64_t>(last - first + 1) * 8u; }

private:
    void NextByte() {
        cur = cur == last ? first : cur + 1;
        cached = *cur;
        bitsLeft = 8;
    }

    void MoveTo(uint64_t offset) {
        const uint64_t ringBits = RingBits();
        if (offset >= ringBits) offset -= ringBits;
        cur = first + offset / 8u;
        const unsigned used = static_cast<unsigned>(offset % 8u);
        bitsLeft = static_cast<uint16_t>(8u - used);
        cached = static_cast<uint8_t>(*cur << used);
    }
};

}  // namespace miravel::bitstream
