// The frame table's storage: inserting, removing and copying runs of
// entries, which move whole stretches between chunks, checked entry by
// entry against a std::vector doing the same, at and around the chunk
// edges.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "document/chunked_ptr_array.h"

namespace miravel {
namespace {

constexpr size_t K = ChunkedPtrArray<int>::kChunkSize;

// Distinct pointers to compare by identity; never dereferenced.
int* Item(size_t i) { return reinterpret_cast<int*>(uintptr_t{0x1000} + i * 8); }

void Fill(ChunkedPtrArray<int>& a, std::vector<int*>& model, size_t n, size_t from = 0) {
    for (size_t i = 0; i < n; ++i) {
        ASSERT_TRUE(a.Append(Item(from + i)));
        model.push_back(Item(from + i));
    }
}

void ExpectSame(const ChunkedPtrArray<int>& a, const std::vector<int*>& model) {
    ASSERT_EQ(a.Count(), model.size());
    for (size_t i = 0; i < model.size(); ++i) ASSERT_EQ(a.Get(i), model[i]) << "entry " << i;
    // ForEach visits the same entries in the same order.
    size_t i = 0;
    a.ForEach(0, a.Count(), [&](int* p) { EXPECT_EQ(p, model[i++]); });
    EXPECT_EQ(i, model.size());
}

// Appending after the operation still lands at the end: the chunks and the
// count agree.
void ExpectAppendable(ChunkedPtrArray<int>& a, std::vector<int*>& model) {
    ASSERT_TRUE(a.Append(Item(999999)));
    model.push_back(Item(999999));
    ExpectSame(a, model);
}

struct Span {
    const char* name;
    size_t count;  // entries before the operation
    size_t at;     // where
    size_t n;      // how many
};

std::string SpanName(const ::testing::TestParamInfo<Span>& info) { return info.param.name; }
void PrintTo(const Span& s, std::ostream* os) { *os << s.name << " (" << s.count << " entries, " << s.n << " at " << s.at << ")"; }

const Span kSpans[] = {
    {"empty_array", 0, 0, 1},
    {"empty_array_many", 0, 0, 2 * K + 5},
    {"none", 2500, 700, 0},
    {"front_one", 2500, 0, 1},
    {"front_chunk", 2500, 0, K},
    {"front_chunk_and_one", 2500, 0, K + 1},
    {"last_slot_of_chunk", 2500, K - 1, 1},
    {"first_slot_of_chunk", 2500, K, 1},
    {"across_edge", 2500, K - 3, 6},
    {"whole_middle_chunk", 2500, K, K},
    {"chunk_minus_one", 2500, 1, K - 1},
    {"more_than_two_chunks", 3100, 17, 2 * K + 13},
    {"at_the_end", 2500, 2500, 7},
    {"end_of_full_chunks", 2 * K, 2 * K, K},
    {"middle_of_one_chunk", 600, 200, 100},
};

class ChunkedInsert : public ::testing::TestWithParam<Span> {};

TEST_P(ChunkedInsert, OpensNullSlotsAndMovesTheRestUp) {
    const Span c = GetParam();
    ChunkedPtrArray<int> a;
    std::vector<int*> model;
    Fill(a, model, c.count);
    ASSERT_TRUE(a.Insert(c.at, c.n));
    model.insert(model.begin() + static_cast<ptrdiff_t>(c.at), c.n, nullptr);
    ExpectSame(a, model);
    ExpectAppendable(a, model);
}

TEST_P(ChunkedInsert, InsertFromTakesARunOfAnotherArray) {
    const Span c = GetParam();
    ChunkedPtrArray<int> a, from;
    std::vector<int*> model, fromModel;
    Fill(a, model, c.count);
    // The source run starts at a different slot within its chunk, so runs
    // end at different places on the two sides.
    const size_t offset = 333;
    Fill(from, fromModel, offset + c.n + 10, 500000);
    ASSERT_TRUE(a.InsertFrom(c.at, from, offset, c.n));
    model.insert(model.begin() + static_cast<ptrdiff_t>(c.at), fromModel.begin() + offset,
                 fromModel.begin() + static_cast<ptrdiff_t>(offset + c.n));
    ExpectSame(a, model);
    ExpectSame(from, fromModel);  // the source is left as it was
    ExpectAppendable(a, model);
}

TEST_P(ChunkedInsert, RemoveUndoesInsert) {
    const Span c = GetParam();
    ChunkedPtrArray<int> a;
    std::vector<int*> model;
    Fill(a, model, c.count);
    ASSERT_TRUE(a.Insert(c.at, c.n));
    a.Remove(c.at, c.n);
    ExpectSame(a, model);
    ExpectAppendable(a, model);
}

INSTANTIATE_TEST_SUITE_P(Spans, ChunkedInsert, ::testing::ValuesIn(kSpans), SpanName);

// Removal needs the removed run inside the array.
const Span kRemovals[] = {
    {"one_of_one", 1, 0, 1},
    {"everything", 2500, 0, 2500},
    {"everything_of_full_chunks", 2 * K, 0, 2 * K},
    {"none", 2500, 700, 0},
    {"front_one", 2500, 0, 1},
    {"front_chunk", 2500, 0, K},
    {"last_slot_of_chunk", 2500, K - 1, 1},
    {"first_slot_of_chunk", 2500, K, 1},
    {"across_edge", 2500, K - 3, 6},
    {"whole_middle_chunk", 2500, K, K},
    {"more_than_two_chunks", 3100, 17, 2 * K + 13},
    {"tail", 2500, 1200, 1300},
    {"tail_from_chunk_edge", 2500, 2 * K, 500},
    {"last_one", 2500, 2499, 1},
};

class ChunkedRemove : public ::testing::TestWithParam<Span> {};

TEST_P(ChunkedRemove, MovesTheRestDownAndAppendsFromTheNewEnd) {
    const Span c = GetParam();
    ChunkedPtrArray<int> a;
    std::vector<int*> model;
    Fill(a, model, c.count);
    a.Remove(c.at, c.n);
    model.erase(model.begin() + static_cast<ptrdiff_t>(c.at), model.begin() + static_cast<ptrdiff_t>(c.at + c.n));
    ExpectSame(a, model);
    ExpectAppendable(a, model);
}

TEST_P(ChunkedRemove, AppendFromCopiesTheRunToTheEnd) {
    const Span c = GetParam();
    ChunkedPtrArray<int> from, to;
    std::vector<int*> fromModel, toModel;
    Fill(from, fromModel, c.count);
    Fill(to, toModel, 37, 700000);  // a partly filled first chunk
    EXPECT_EQ(to.AppendFrom(from, c.at, c.n), c.n);
    toModel.insert(toModel.end(), fromModel.begin() + static_cast<ptrdiff_t>(c.at),
                   fromModel.begin() + static_cast<ptrdiff_t>(c.at + c.n));
    ExpectSame(to, toModel);
    ExpectSame(from, fromModel);
    ExpectAppendable(to, toModel);
}

INSTANTIATE_TEST_SUITE_P(Spans, ChunkedRemove, ::testing::ValuesIn(kRemovals), SpanName);

TEST(ChunkedPtrArray, ForEachRunNeverCrossesAChunk) {
    ChunkedPtrArray<int> a;
    std::vector<int*> model;
    Fill(a, model, 2 * K + 300);
    struct Run {
        size_t first, n;
        std::vector<size_t> lengths;
    };
    for (const Run& r : {Run{0, 2 * K + 300, {K, K, 300}}, Run{K - 1, 2, {1, 1}}, Run{5, 10, {10}},
                         Run{K, K, {K}}, Run{700, 0, {}}}) {
        std::vector<size_t> lengths;
        size_t at = r.first;
        a.ForEachRun(r.first, r.n, [&](int** run, size_t len) {
            lengths.push_back(len);
            for (size_t j = 0; j < len; ++j) EXPECT_EQ(run[j], model[at + j]);
            at += len;
        });
        EXPECT_EQ(lengths, r.lengths) << "from " << r.first;
    }
    // Slots written through a run are the array's own.
    a.ForEachRun(K - 1, 2, [](int** run, size_t len) {
        for (size_t j = 0; j < len; ++j) run[j] = nullptr;
    });
    EXPECT_EQ(a.Get(K - 1), nullptr);
    EXPECT_EQ(a.Get(K), nullptr);
    EXPECT_EQ(a.Get(K + 1), model[K + 1]);
}

TEST(ChunkedPtrArray, MovedArraysKeepTheirEntriesAndChunksGoBack) {
    using Pool = SlabPool<K * sizeof(void*), alignof(void*)>;
    const size_t before = Pool::Instance().Bytes();
    {
        ChunkedPtrArray<int> a;
        std::vector<int*> model;
        // More chunks than one slab holds.
        Fill(a, model, (Pool::CellsPerSlab() + 3) * K);
        ChunkedPtrArray<int> b(std::move(a));
        EXPECT_EQ(a.Count(), 0u);
        std::vector<int*> emptied;
        ExpectAppendable(a, emptied);  // the emptied array starts afresh
        ChunkedPtrArray<int> c;
        Fill(c, model, 5);  // replaced by the move below: its chunk goes back
        c = std::move(b);
        model.resize(model.size() - 5);
        ExpectSame(c, model);
        EXPECT_GT(Pool::Instance().Bytes(), before);
    }
    // Everything went back; at most one empty slab is kept.
    EXPECT_LE(Pool::Instance().Bytes(), before + kSlabBytes);
}

}  // namespace
}  // namespace miravel
