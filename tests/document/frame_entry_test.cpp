// Frame entries and the slabs they (and the frame tables' chunks) live in:
// cells handed out and taken back, slabs mapped and unmapped, the
// references that copying and deleting entries in runs add and give back,
// and the tables that own entries.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "document/frame_entry.h"
#include "document/frame_table.h"
#include "stream/slab_pool.h"
#include "tests/document/document_fixture.h"
#include "tests/support/test_frames.h"

namespace miravel {
namespace {

// A cell size no other code uses, so this test has the pool to itself.
using TestPool = SlabPool<4096, 8>;

uintptr_t SlabOf(const void* p) { return reinterpret_cast<uintptr_t>(p) & ~uintptr_t{kSlabBytes - 1}; }

TEST(SlabPool, HandsOutCellsReusesThemAndUnmapsEmptySlabs) {
    TestPool& pool = TestPool::Instance();
    ASSERT_EQ(pool.Bytes(), 0u);
    const size_t perSlab = TestPool::CellsPerSlab();
    ASSERT_GT(perSlab, 100u);

    // One slab's worth: distinct, aligned, non-overlapping cells of one slab.
    std::vector<void*> cells;
    for (size_t i = 0; i < perSlab; ++i) {
        void* c = pool.Take();
        ASSERT_NE(c, nullptr);
        cells.push_back(c);
    }
    EXPECT_EQ(pool.Bytes(), kSlabBytes);
    std::vector<void*> sorted = cells;
    std::sort(sorted.begin(), sorted.end());
    for (size_t i = 0; i < perSlab; ++i) {
        EXPECT_EQ(reinterpret_cast<uintptr_t>(sorted[i]) % 8, 0u);
        EXPECT_EQ(SlabOf(sorted[i]), SlabOf(sorted[0]));
        if (i > 0) {
            EXPECT_GE(static_cast<char*>(sorted[i]) - static_cast<char*>(sorted[i - 1]), 4096);
        }
    }
    for (size_t i = 0; i < perSlab; ++i) std::memset(cells[i], static_cast<int>(i & 0xFF), 4096);
    for (size_t i = 0; i < perSlab; ++i) {
        const auto* bytes = static_cast<const unsigned char*>(cells[i]);
        ASSERT_EQ(bytes[0], i & 0xFF);
        ASSERT_EQ(bytes[4095], i & 0xFF);
    }

    // The slab is full: the next cell needs a second one.
    void* extra = pool.Take();
    ASSERT_NE(extra, nullptr);
    EXPECT_NE(SlabOf(extra), SlabOf(cells[0]));
    EXPECT_EQ(pool.Bytes(), 2 * kSlabBytes);

    // A cell given back to the full slab is the next one handed out.
    void* middle = cells[perSlab / 2];
    pool.Give(middle);
    EXPECT_EQ(pool.Take(), middle);

    // The second slab empties: it is kept back, still mapped.
    pool.Give(extra);
    EXPECT_EQ(pool.Bytes(), 2 * kSlabBytes);
    // The first empties too: with one kept back already, it is unmapped.
    {
        const auto hold = pool.Hold();
        for (void* c : cells) pool.GiveHeld(c);
    }
    EXPECT_EQ(pool.Bytes(), kSlabBytes);

    // The kept slab serves the next cells without a new mapping.
    void* again = pool.Take();
    EXPECT_EQ(pool.Bytes(), kSlabBytes);
    pool.Give(again);
    EXPECT_EQ(pool.Bytes(), kSlabBytes);
}

int LiveIndexesOf(const std::string& path) {
    int n = 0;
    FrameIndex::ForEachNaming(path.c_str(), [&n](FrameIndex&) { ++n; });
    return n;
}

TEST(FrameEntries, CopiesAndDeletesInRunsKeepEveryIndexCounted) {
    Source a(10, "a.mp3"), b(10, "b.mp3");
    const uint32_t refsA = a.index->RefCount(), refsB = b.index->RefCount();
    // Runs of one index, a change of index, a null slot, and one index
    // coming back after another.
    const struct {
        FrameIndex* index;
        uint32_t entry;
    } layout[] = {{a.index, 0}, {a.index, 1}, {b.index, 5}, {nullptr, 0}, {a.index, 7}, {b.index, 6}};
    std::vector<FrameEntry*> entries;
    for (const auto& l : layout) {
        if (!l.index) {
            entries.push_back(nullptr);
            continue;
        }
        l.index->AddRef(1);
        entries.push_back(NewFrameEntry(l.index, l.entry, static_cast<int16_t>(l.entry + 10), 1, 0.5f));
        ASSERT_NE(entries.back(), nullptr);
    }
    EXPECT_EQ(a.index->RefCount(), refsA + 3);
    EXPECT_EQ(b.index->RefCount(), refsB + 2);

    std::vector<FrameEntry*> copies = entries;
    EXPECT_EQ(CopyFrameEntries(copies.data(), copies.size()), 5u);
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!entries[i]) {
            EXPECT_EQ(copies[i], nullptr);
            continue;
        }
        ASSERT_NE(copies[i], nullptr);
        EXPECT_NE(copies[i], entries[i]);
        EXPECT_EQ(copies[i]->index, entries[i]->index);
        EXPECT_EQ(copies[i]->entry, entries[i]->entry);
        EXPECT_EQ(copies[i]->level, entries[i]->level);
        EXPECT_EQ(copies[i]->cutEdge, entries[i]->cutEdge);
        EXPECT_EQ(copies[i]->gain, entries[i]->gain);
    }
    EXPECT_EQ(a.index->RefCount(), refsA + 6);
    EXPECT_EQ(b.index->RefCount(), refsB + 4);

    DeleteFrameEntries(copies.data(), copies.size());
    EXPECT_EQ(a.index->RefCount(), refsA + 3);
    EXPECT_EQ(b.index->RefCount(), refsB + 2);
    DeleteFrameEntries(entries.data(), entries.size());
    EXPECT_EQ(a.index->RefCount(), refsA);
    EXPECT_EQ(b.index->RefCount(), refsB);
}

TEST(FrameEntries, TheLastReleaseInARunDeletesTheIndex) {
    // A file of its own for the index, so the index can be found while it
    // lives (FrameIndex::ForEachNaming).
    const test::TempFile file;
    FrameIndex* x = FrameIndex::Create();
    ASSERT_NE(x, nullptr);
    x->SetSourceName(file.path());
    std::vector<FrameEntry*> entries;
    for (uint32_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(x->Append(i * 3336ull, 100, 44100, 1, 128, 26, 26 * (i + 1)));  // one reference each
        entries.push_back(NewFrameEntry(x, i, 100, 0, 1.0f));
    }
    EXPECT_EQ(LiveIndexesOf(file.path()), 1);
    DeleteFrameEntries(entries.data(), 2);
    EXPECT_EQ(LiveIndexesOf(file.path()), 1);  // the third entry still holds it
    DeleteFrameEntries(entries.data() + 2, 1);
    EXPECT_EQ(LiveIndexesOf(file.path()), 0);
}

// A table of entries first..last of `index`, each holding a reference
// of its own.
FrameTable TableOf(FrameIndex* index, uint32_t first, uint32_t last) {
    FrameTable t;
    for (uint32_t e = first; e <= last; ++e) {
        index->AddRef(1);
        if (!t.Append(NewFrameEntry(index, e, 0, 0, 1.0f))) std::abort();
    }
    return t;
}

std::vector<uint32_t> EntriesOf(const FrameTable& t) {
    std::vector<uint32_t> entries;
    t.ForEach(0, t.Count(), [&](const FrameEntry* e) { entries.push_back(e->entry); });
    return entries;
}

std::vector<uint32_t> Entries(uint32_t first, uint32_t last) {
    std::vector<uint32_t> r;
    for (uint32_t e = first; e <= last; ++e) r.push_back(e);
    return r;
}

// However a table lets its entries go, their references go back with them:
// the index of a file read by nothing else is deleted.
TEST(FrameTables, EveryWayOfLettingGoGivesTheReferencesBack) {
    const struct {
        const char* name;
        void (*letGo)(std::optional<FrameTable>&);
    } cases[] = {
        {"destroyed", [](std::optional<FrameTable>& t) { t.reset(); }},
        {"cleared", [](std::optional<FrameTable>& t) { t->Clear(); }},
        {"assigned over", [](std::optional<FrameTable>& t) { *t = FrameTable(); }},
        {"erased piece by piece", [](std::optional<FrameTable>& t) {
             t->Erase(1500, 1000);
             t->Erase(0, 1500);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const test::TempFile file;
        FrameIndex* x = FrameIndex::Create();
        ASSERT_NE(x, nullptr);
        x->SetSourceName(file.path());
        std::optional<FrameTable> table(std::in_place);
        // Three chunks of the table; every appended entry of the index
        // carries one reference, which its frame entry takes over.
        for (uint32_t i = 0; i < 2500; ++i) {
            ASSERT_TRUE(x->Append(i * 3336ull, 100, 44100, 1, 128, 26, 26 * (i + 1)));
            ASSERT_TRUE(table->Append(NewFrameEntry(x, i, 100, 0, 1.0f)));
        }
        EXPECT_EQ(LiveIndexesOf(file.path()), 1);
        c.letGo(table);
        EXPECT_EQ(LiveIndexesOf(file.path()), 0);
    }
}

// Entries move between tables with the references they hold; copies add
// one each; every table gives its own back.
TEST(FrameTables, EntriesMoveWithTheirReferencesAndCopiesAddTheirOwn) {
    Source a(3000);
    const uint32_t refs = a.index->RefCount();
    {
        FrameTable t = TableOf(a.index, 0, 2499);
        FrameTable kept;
        EXPECT_EQ(t.MoveOut(900, 1200, kept), 1200u);  // across two chunk boundaries
        EXPECT_EQ(EntriesOf(kept), Entries(900, 2099));
        std::vector<uint32_t> rest = Entries(0, 899);
        for (uint32_t e : Entries(2100, 2499)) rest.push_back(e);
        EXPECT_EQ(EntriesOf(t), rest);
        EXPECT_EQ(a.index->RefCount(), refs + 2500);

        ASSERT_TRUE(t.MoveIn(900, kept));
        EXPECT_EQ(kept.Count(), 0u);
        EXPECT_EQ(EntriesOf(t), Entries(0, 2499));
        EXPECT_EQ(a.index->RefCount(), refs + 2500);

        FrameTable copies;
        copies.AppendCopies(t, 100, 50);
        EXPECT_EQ(EntriesOf(copies), Entries(100, 149));
        ASSERT_TRUE(t.InsertCopies(0, copies, 0, 50));
        EXPECT_EQ(t.Count(), 2550u);
        EXPECT_EQ(t.Get(0)->entry, 100u);
        EXPECT_NE(t.Get(0), copies.Get(0)) << "a copy of its own";
        EXPECT_EQ(a.index->RefCount(), refs + 2600);

        FrameTable moved(std::move(t));
        EXPECT_EQ(moved.Count(), 2550u);
        EXPECT_EQ(a.index->RefCount(), refs + 2600);
    }
    EXPECT_EQ(a.index->RefCount(), refs);
}

TEST(FrameEntries, SlabsGoBackWhenTheEntriesGo) {
    const size_t before = FrameEntrySlabBytes();
    // More entries than one slab holds, so that several slabs fill up and
    // empty again.
    const uint32_t n = 200000;
    Source a(n);
    {
        TestDocument doc;
        doc.Add(a, 0, n - 1);
        EXPECT_GE(FrameEntrySlabBytes(), before + 2 * kSlabBytes);
        doc.EraseFrames(1000, n - 1000);  // into the undo step, still held
        EXPECT_GE(FrameEntrySlabBytes(), before + 2 * kSlabBytes);
    }
    EXPECT_LE(FrameEntrySlabBytes(), before + kSlabBytes);
}

}  // namespace
}  // namespace miravel
