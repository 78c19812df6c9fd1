// libFuzzer target for the hand-over record reader (mainframe/
// instance_record.h): whatever bytes a peer sends on the instance socket,
// the frame reader takes exactly one frame within its caps or breaks, and
// what it takes re-encodes to the same bytes.
//
// The input's first byte is how many bytes the peer sends at a time
// (1..256, as a slow peer dribbles or a fast one floods); the rest is what
// it sends.  The reader is fed as the listener feeds it, and a second
// reader is offered more than it wants each time.  Checked against a model
// of the frame written here from its description (tag "MVH1", a length of
// four bytes most significant first, at most kMaxRecordBytes, the record):
//
//   - the state: complete once the model's frame is all there, broken at
//     the model's first wrong tag byte or oversized length, else reading
//     with bytes still wanted;
//   - taken: never a byte past the frame (or past the byte that broke
//     it), and both readers take the same;
//   - complete: the record is the model's, no longer than kMaxRecordBytes,
//     and framed again gives the very bytes taken; its request is what the
//     model of a record says (empty: the window only; else the fixed
//     opening, an absolute path of at most kMaxRecordPathBytes without a
//     zero byte, the fixed closing), and the path made into a record again
//     gives the same record;
//   - memory: the reader never holds room for more than the longest record.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "mainframe/instance_record.h"

#define MIRAVEL_FUZZ_TARGET "instance_record_fuzz"
#include "tests/fuzz/fuzz_check.h"

namespace {

using namespace miravel;
using State = HandOverFrameReader::State;

struct ModelFrame {
    State state = State::Reading;
    size_t end = 0;  // bytes of the frame (complete), or up to the byte that broke it
    std::string record;
};

ModelFrame Model(std::string_view bytes) {
    static constexpr char kTag[4] = {'M', 'V', 'H', '1'};
    ModelFrame m;
    for (size_t i = 0; i < 4 && i < bytes.size(); ++i)
        if (bytes[i] != kTag[i]) return {State::Broken, i + 1, {}};
    if (bytes.size() < 8) return {State::Reading, bytes.size(), {}};
    uint64_t length = 0;
    for (size_t i = 4; i < 8; ++i) length = length * 256 + static_cast<unsigned char>(bytes[i]);
    if (length > 7 + 4095 + 3) return {State::Broken, 8, {}};
    if (bytes.size() < 8 + length) return {State::Reading, bytes.size(), {}};
    return {State::Complete, 8 + length, std::string(bytes.substr(8, length))};
}

// What a record asks: nothing (malformed), the window only (an empty
// path), or a file.
std::optional<std::string> ModelRequest(const std::string& record) {
    if (record.empty()) return std::string();
    const std::string_view opening = "[open(\"", closing = "\")]";
    if (record.size() < opening.size() + closing.size() || record.compare(0, opening.size(), opening) != 0 ||
        record.compare(record.size() - closing.size(), closing.size(), closing) != 0)
        return std::nullopt;
    const std::string path = record.substr(opening.size(), record.size() - opening.size() - closing.size());
    if (path.empty() || path[0] != '/' || path.size() > 4095 || path.find('\0') != std::string::npos)
        return std::nullopt;
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const size_t chunk = size_t{data[0]} + 1;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const ModelFrame model = Model(bytes);

    // As the listener reads: never more than the reader wants.
    HandOverFrameReader reader;
    size_t taken = 0;
    while (taken < bytes.size() && reader.GetState() == State::Reading) {
        const size_t wanted = reader.Wanted();
        CHECK("wanted", wanted > 0, "a reading reader wants nothing after %zu bytes", taken);
        const size_t n = reader.Take(bytes.substr(taken, std::min(chunk, wanted)));
        CHECK("taken", n == std::min({chunk, wanted, bytes.size() - taken}) || reader.GetState() == State::Broken,
              "took %zu of %zu offered bytes while reading", n, std::min(chunk, wanted));
        taken += n;
    }
    // Offered more than it wants each time: it still takes no more than
    // its frame (checked below against the model).
    HandOverFrameReader greedy;
    size_t greedyTaken = 0;
    while (greedyTaken < bytes.size() && greedy.GetState() == State::Reading) {
        const std::string_view offered = bytes.substr(greedyTaken, chunk + greedy.Wanted());
        const size_t n = greedy.Take(offered);
        CHECK("taken", n > 0 && n <= offered.size(), "took %zu of %zu offered bytes", n, offered.size());
        greedyTaken += n;
    }

    CHECK("state", reader.GetState() == model.state && greedy.GetState() == model.state,
          "states %d and %d, the model's %d", static_cast<int>(reader.GetState()), static_cast<int>(greedy.GetState()),
          static_cast<int>(model.state));
    CHECK("taken", taken == model.end && greedyTaken == model.end, "took %zu and %zu bytes, the model %zu", taken,
          greedyTaken, model.end);
    CHECK("memory", reader.Record().capacity() <= kMaxRecordBytes && greedy.Record().capacity() <= kMaxRecordBytes,
          "holds room for %zu bytes", std::max(reader.Record().capacity(), greedy.Record().capacity()));
    if (model.state == State::Reading)
        CHECK("wanted", reader.Wanted() > 0, "a frame cut short wants nothing more");
    if (model.state != State::Complete) return 0;

    const std::string& record = reader.Record();
    CHECK("record", record == model.record && greedy.Record() == model.record, "a record of %zu bytes, the model's %zu",
          record.size(), model.record.size());
    CHECK("record", record.size() <= kMaxRecordBytes, "a record of %zu bytes", record.size());
    CHECK("re-encode", FrameHandOver(record) == bytes.substr(0, taken), "the record framed again differs");
    CHECK("wanted", reader.Wanted() == 0, "a complete reader wants %zu more", reader.Wanted());

    const std::optional<HandOverRequest> request = ParseHandOverRecord(record);
    const std::optional<std::string> expected = ModelRequest(record);
    CHECK("request", request.has_value() == expected.has_value(), "the record is %s, the model says %s",
          request ? "taken" : "refused", expected ? "taken" : "refused");
    if (!request || !expected) return 0;
    if (expected->empty()) {
        CHECK("request", !request->path, "an empty record names a file");
        return 0;
    }
    CHECK("request", request->path == *expected, "the record names another path");
    CHECK("request", request->path && request->path->size() <= kMaxRecordPathBytes, "a path above the cap");
    CHECK("re-encode", request->path && MakeOpenRecord(*request->path) == record,
          "the path made into a record again differs");
    return 0;
}
