// The frame block's mark on the system clipboard, through wxClipboard and a
// custom data format.
#include "view/system_clipboard.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/utils.h>

namespace miravel {
namespace {

// The number of the last copy this process published; 0: none yet.
std::atomic<uint64_t> g_lastCopy{0};

}  // namespace

// The prefix, a long and a 64-bit number with their spaces stay under 64 characters, so snprintf
// never truncates the record.
std::string FormatFrameBlockMark(const FrameBlockMark& mark) {
    char text[64];
    std::snprintf(text, sizeof text, "miravel-frames %ld %llu", mark.process,
                  static_cast<unsigned long long>(mark.copy));
    return text;
}

std::optional<FrameBlockMark> ParseFrameBlockMark(const std::string& text) {
    long process = 0;
    unsigned long long copy = 0;
    int used = 0;
    // %n stores how many characters were consumed without counting toward the return value;
    // comparing it with the text's size rejects trailing text, so "miravel-frames 12 3 x" gives
    // nothing.
    if (std::sscanf(text.c_str(), "miravel-frames %ld %llu%n", &process, &copy, &used) != 2 ||
        static_cast<size_t>(used) != text.size())
        return std::nullopt;
    return FrameBlockMark{process, copy};
}

bool PublishFrameBlock() {
    // The mark carries the next copy number, but the counter is only raised below once the
    // clipboard accepted the data, so a failed publish leaves the previous number in force.
    const std::string record = FormatFrameBlockMark({static_cast<long>(wxGetProcessId()), g_lastCopy + 1});
    wxClipboardLocker locker;
    if (!locker) return false;
    auto* data = new wxCustomDataObject(wxDataFormat(kFrameBlockFormat));
    data->SetData(record.size(), record.data());
    if (!wxTheClipboard->SetData(data)) return false;
    ++g_lastCopy;
    return true;
}

bool SystemClipboardHoldsOurFrames() {
    // Before any publish in this process there is nothing to match, and the clipboard is not even
    // opened.
    if (g_lastCopy == 0) return false;
    const wxDataFormat format(kFrameBlockFormat);
    wxClipboardLocker locker;
    if (!locker || !wxTheClipboard->IsSupported(format)) return false;
    wxCustomDataObject data(format);
    if (!wxTheClipboard->GetData(data)) return false;
    const auto mark = ParseFrameBlockMark(
        std::string(static_cast<const char*>(data.GetData()), data.GetSize()));
    // Both must match: a mark from another process, or an older copy of this one, is refused.
    return mark && mark->process == static_cast<long>(wxGetProcessId()) && mark->copy == g_lastCopy;
}

}  // namespace miravel
