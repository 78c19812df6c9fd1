// The hand-over record and its frame: made, parsed and read.
#include "mainframe/instance_record.h"

#include <algorithm>

namespace miravel {
namespace {

constexpr std::string_view kOpening = "[open(\"";
constexpr std::string_view kClosing = "\")]";
// The opening is 7 bytes and the closing 3, as kMaxRecordBytes counts them, and the 4-byte tag
// plus a 4-byte length make the 8-byte header.
static_assert(kMaxRecordBytes == kOpening.size() + kMaxRecordPathBytes + kClosing.size());
static_assert(kHandOverTag.size() + 4 == kHandOverHeaderBytes);

}  // namespace

// Nothing checks `path` here: "/a.mp3" gives [open("/a.mp3")]. ParseOpenRecord is what refuses a
// relative or oversized path.
std::string MakeOpenRecord(std::string_view path) {
    std::string record(kOpening);
    record += path;
    record += kClosing;
    return record;
}

std::optional<std::string> ParseOpenRecord(std::string_view record) {
    // This keeps the opening and closing from overlapping: [open(")] is 9 bytes, starts with the
    // opening and ends with the closing through a shared quote, and is refused here.
    if (record.size() < kOpening.size() + kClosing.size()) return std::nullopt;
    if (!record.starts_with(kOpening) || !record.ends_with(kClosing)) return std::nullopt;
    const std::string_view path = record.substr(kOpening.size(), record.size() - kOpening.size() - kClosing.size());
    // An absolute path the system can take: a longer one cannot name a
    // file, and a zero byte would cut it short of what was written.
    if (path.empty() || path.front() != '/' || path.size() > kMaxRecordPathBytes) return std::nullopt;
    if (path.find('\0') != std::string_view::npos) return std::nullopt;
    return std::string(path);
}

std::optional<HandOverRequest> ParseHandOverRecord(std::string_view record) {
    // An empty record is a valid request only to bring the window forward, unlike a malformed
    // non-empty one, which gives nothing.
    if (record.empty()) return HandOverRequest{};
    std::optional<std::string> path = ParseOpenRecord(record);
    if (!path) return std::nullopt;
    return HandOverRequest{std::move(path)};
}

std::string FrameHandOver(std::string_view record) {
    std::string frame(kHandOverTag);
    const auto length = static_cast<uint32_t>(record.size());
    // Most significant byte first: a 300-byte record gives the length bytes 0, 0, 1, 44.
    for (int shift = 24; shift >= 0; shift -= 8) frame.push_back(static_cast<char>((length >> shift) & 0xFF));
    frame += record;
    return frame;
}

size_t HandOverFrameReader::Wanted() const {
    if (state_ != State::Reading) return 0;
    if (headerBytes_ < kHandOverHeaderBytes) return kHandOverHeaderBytes - headerBytes_;
    return length_ - record_.size();
}

size_t HandOverFrameReader::Take(std::string_view bytes) {
    size_t taken = 0;
    // The header a byte at a time: a wrong tag byte breaks the frame at once.
    while (state_ == State::Reading && headerBytes_ < kHandOverHeaderBytes && taken < bytes.size()) {
        const auto byte = static_cast<unsigned char>(bytes[taken++]);
        // Only the first four header bytes are checked against the tag; the four length bytes may
        // hold any value.
        if (headerBytes_ < kHandOverTag.size() && byte != static_cast<unsigned char>(kHandOverTag[headerBytes_])) {
            state_ = State::Broken;
            return taken;
        }
        header_[headerBytes_++] = byte;
        if (headerBytes_ == kHandOverHeaderBytes) {
            length_ = uint32_t{header_[4]} << 24 | uint32_t{header_[5]} << 16 | uint32_t{header_[6]} << 8 |
                      uint32_t{header_[7]};
            // The length is refused before reserve, so an oversized length never gets memory set
            // aside.
            if (length_ > kMaxRecordBytes) {
                state_ = State::Broken;
                return taken;
            }
            record_.reserve(length_);
        }
    }
    if (state_ == State::Reading && headerBytes_ == kHandOverHeaderBytes) {
        // No more is appended than the record still lacks, so bytes past the frame stay untaken
        // and the count returned can be less than bytes.size().
        const size_t more = std::min(bytes.size() - taken, size_t{length_} - record_.size());
        record_.append(bytes.substr(taken, more));
        taken += more;
        // A zero length completes in the same call that finishes the header, even with no bytes
        // left.
        if (record_.size() == length_) state_ = State::Complete;
    }
    return taken;
}

}  // namespace miravel
