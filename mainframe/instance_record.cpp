// The hand-over record: made and parsed.
#include "mainframe/instance_record.h"

#include <climits>

namespace miravel {
namespace {

constexpr std::string_view kOpening = "[open(\"";
constexpr std::string_view kClosing = "\")]";

}  // namespace

std::string MakeOpenRecord(std::string_view path) {
    std::string record(kOpening);
    record += path;
    record += kClosing;
    return record;
}

std::optional<std::string> ParseOpenRecord(std::string_view record) {
    if (record.size() < kOpening.size() + kClosing.size()) return std::nullopt;
    if (!record.starts_with(kOpening) || !record.ends_with(kClosing)) return std::nullopt;
    const std::string_view path = record.substr(kOpening.size(), record.size() - kOpening.size() - kClosing.size());
    // An absolute path the system can take: a longer one cannot name a
    // file, and a zero byte would cut it short of what was written.
    if (path.empty() || path.front() != '/' || path.size() >= PATH_MAX) return std::nullopt;
    if (path.find('\0') != std::string_view::npos) return std::nullopt;
    return std::string(path);
}

}  // namespace miravel
