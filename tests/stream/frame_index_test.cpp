#include <gtest/gtest.h>

#include <cstring>

#include "document/chunked_ptr_array.h"
#include "stream/frame_index.h"

namespace miravel {
namespace {

TEST(ChunkedPtrArray, KeepsEntriesInPlaceAcrossChunksAndTruncates) {
    std::vector<int> values(2500);
    ChunkedPtrArray<int> a;
    EXPECT_EQ(a.LastIndex(), 0u);
    for (int i = 0; i < 2500; ++i) ASSERT_TRUE(a.Append(&values[i]));
    EXPECT_EQ(a.Count(), 2500u);
    EXPECT_EQ(a.LastIndex(), 2499u);
    for (size_t i : {0u, 999u, 1000u, 1999u, 2000u, 2499u}) EXPECT_EQ(a.Get(i), &values[i]);
    a.Set(1000, &values[0]);
    EXPECT_EQ(a.Get(1000), &values[0]);

    for (size_t n : {2000u, 1500u, 1000u, 0u}) {
        a.Truncate(n);
        EXPECT_EQ(a.Count(), n);
        // Appending after a truncation continues at position n.
        ASSERT_TRUE(a.Append(&values[7]));
        EXPECT_EQ(a.Get(n), &values[7]);
        a.Truncate(n);
    }
    a.Truncate(5);  // larger than the count: nothing happens
    EXPECT_EQ(a.Count(), 0u);
}

TEST(FrameIndexEntry, DiskFormIsTwentyFourLittleEndianBytes) {
    const FrameIndexEntry e{0x0102030405060708ull, 0x090A, 0x0B0C0D0E, 0x0F10, 0x1112, 0x1314, 0x15161718};
    uint8_t bytes[24];
    EncodeFrameIndexEntry(e, bytes);
    const uint8_t expected[24] = {0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, 0x0A, 0x09, 0x0E, 0x0D,
                                  0x0C, 0x0B, 0x10, 0x0F, 0x12, 0x11, 0x14, 0x13, 0x18, 0x17, 0x16, 0x15};
    EXPECT_EQ(0, std::memcmp(bytes, expected, 24));
    const FrameIndexEntry back = DecodeFrameIndexEntry(bytes);
    EXPECT_EQ(0, std::memcmp(&back, &e, 24));
}

TEST(FrameIndex, CountsReferencesPerEntryAndClampsGetters) {
    FrameIndex* index = FrameIndex::Create();
    ASSERT_NE(index, nullptr);
    for (uint32_t i = 0; i < 2001; ++i) ASSERT_TRUE(index->Append(i * 3336ull, 100 + i % 50, 44100, 1, 128, 26, 26 * (i + 1)));
    EXPECT_EQ(index->Count(), 2001u);
    EXPECT_EQ(index->RefCount(), 2001u);
    EXPECT_EQ(index->BitOffsetAt(1500), 1500u * 3336);
    EXPECT_EQ(index->LevelAt(2000), 100 + 2000 % 50);
    EXPECT_EQ(index->EndTimeAt(99999), 26u * 2001);  // beyond the last: the last
    FrameIndexEntry e;
    EXPECT_TRUE(index->EntryAt(2000, e));
    EXPECT_FALSE(index->EntryAt(2001, e));

    const std::string longName(300, 'x');  // longer than some platforms' path limit: kept whole
    index->SetSourceName(longName);
    EXPECT_EQ(index->SourceName(), longName);
    char small[10];
    EXPECT_EQ(index->CopySourceName(small, sizeof small), longName.size() + 1);
    EXPECT_STREQ(small, "xxxxxxxxx");

    index->AddRef(5);
    index->Release(2000);
    EXPECT_EQ(index->RefCount(), 6u);
    index->Release(100);  // more than held: the count becomes 0 and the index is gone (a leak check would see it)
}

// Entries read into reserved room join those appended before (the partly
// filled block moves into the reservation) and after, each in its place.
TEST(FrameIndex, ReservedEntriesJoinTheAppendedOnesInPlace) {
    FrameIndex* index = FrameIndex::Create();
    ASSERT_NE(index, nullptr);
    auto level = [](uint32_t i) { return static_cast<uint16_t>(i * 7 % 256); };
    uint32_t n = 0;
    for (; n < 1500; ++n) ASSERT_TRUE(index->Append(n * 8ull, level(n), 44100, 1, 128, 26, n));
    FrameIndexEntry* room = index->Reserve(2000);
    ASSERT_NE(room, nullptr);
    for (uint32_t i = 0; i < 2000; ++i) {
        const FrameIndexEntry e{(n + i) * 8ull, level(n + i), 44100, 1, 128, 26, n + i};
        std::memcpy(room + i, &e, sizeof e);
    }
    EXPECT_EQ(index->Count(), 1500u);  // reserved, not yet entries
    index->CommitReserved(1200);
    n += 1200;
    for (const uint32_t end = n + 900; n < end; ++n)
        ASSERT_TRUE(index->Append(n * 8ull, level(n), 44100, 1, 128, 26, n));
    ASSERT_EQ(index->Count(), 3600u);
    EXPECT_EQ(index->RefCount(), 3600u);
    for (uint32_t i = 0; i < 3600; ++i) {
        ASSERT_EQ(index->BitOffsetAt(i), i * 8ull) << i;
        ASSERT_EQ(index->LevelAt(i), level(i)) << i;
        ASSERT_EQ(index->EndTimeAt(i), i) << i;
    }
    index->Release(index->RefCount());
}

}  // namespace
}  // namespace miravel
