#include "settings/settings_store.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "files/durable_replace.h"
#include "files/unique_fd.h"

namespace miravel {
namespace {

// A settings file holds a few hundred bytes.  A line longer than a MiB
// (no value is that long) is skipped: the values before and after it are
// read, and a rewrite leaves it out.  Of the other lines only those in the
// first MiB they fill are kept (and written again); a write never makes
// the file larger than that.  Reading stops after kMaxReadBytes: a file
// larger than that is read in part, and never rewritten, so that nothing
// beyond is lost.
constexpr size_t kMaxFileBytes = size_t{1} << 20;
constexpr size_t kMaxLineBytes = size_t{1} << 20;
constexpr size_t kMaxReadBytes = size_t{64} << 20;

// How long a write waits for another writer's lock before it goes on
// without it (the file is still replaced atomically).
constexpr int kLockTries = 500;
constexpr auto kLockPause = std::chrono::milliseconds(10);

constexpr std::string_view kSubPath = "/KORVANTE/Miravel Editor/settings.ini";

// ---- text form ------------------------------------------------------------

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    return true;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string Escape(std::string_view s, bool isName) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(s.size() + 8);
    for (size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else if (c == ' ' && (i == 0 || i + 1 == s.size())) {
            // Only the outermost spaces: reading trims up to the escapes.
            out += "\\s";
        } else {
            if (isName && (c == '=' || c == '[' || c == ']' || c == ';' || c == '#')) out += '\\';
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string Unescape(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        const char e = s[++i];
        switch (e) {
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 's': out += ' '; break;
            case 'x':
                if (i + 2 < s.size() && HexDigit(s[i + 1]) >= 0 && HexDigit(s[i + 2]) >= 0) {
                    out += static_cast<char>(HexDigit(s[i + 1]) * 16 + HexDigit(s[i + 2]));
                    i += 2;
                } else {
                    out += 'x';
                }
                break;
            default: out += e; break;
        }
    }
    return out;
}

// The first '=' that is not escaped, or npos.
size_t FindSeparator(std::string_view line) {
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\\') {
            ++i;
        } else if (line[i] == '=') {
            return i;
        }
    }
    return std::string_view::npos;
}

// One line of the file.  `text` is what is written back: lines nobody
// changed keep their exact form, hand-written spacing and comments included.
struct Line {
    enum Kind { kOther, kHeader, kEntry } kind = kOther;
    std::string text;
    std::string name;   // section name (kHeader) or value name (kEntry), unescaped
    std::string value;  // kEntry: the value, unescaped
};

Line ParseLine(std::string_view raw) {
    Line line{Line::kOther, std::string(raw), {}, {}};
    const std::string_view t = Trim(raw);
    if (t.empty() || t[0] == ';' || t[0] == '#') return line;
    if (t.size() >= 2 && t.front() == '[' && t.back() == ']') {
        const std::string_view inner = t.substr(1, t.size() - 2);
        size_t backslashes = 0;
        while (backslashes < inner.size() && inner[inner.size() - 1 - backslashes] == '\\') ++backslashes;
        if (backslashes % 2 == 0) {  // the closing bracket is not escaped
            line.kind = Line::kHeader;
            line.name = Unescape(Trim(inner));
            return line;
        }
    }
    const size_t sep = FindSeparator(t);
    if (sep == std::string_view::npos) return line;
    line.kind = Line::kEntry;
    line.name = Unescape(Trim(t.substr(0, sep)));
    line.value = Unescape(Trim(t.substr(sep + 1)));
    return line;
}

std::vector<Line> Parse(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);  // a byte-order mark from an editor
    std::vector<Line> lines;
    while (!bytes.empty()) {
        const size_t nl = bytes.find('\n');
        std::string_view raw = bytes.substr(0, nl);
        bytes = nl == std::string_view::npos ? std::string_view() : bytes.substr(nl + 1);
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        lines.push_back(ParseLine(raw));
    }
    return lines;
}

std::string Serialize(const std::vector<Line>& lines) {
    std::string out;
    for (const Line& line : lines) {
        out += line.text;
        out += '\n';
    }
    return out;
}

// The first value `name` in a section `section` (a section may appear more
// than once in a hand-edited file; reading and writing both use the first
// value found), or npos.  Lines before the first section belong to none.
size_t FindEntry(const std::vector<Line>& lines, std::string_view section, std::string_view name) {
    bool inSection = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].kind == Line::kHeader) {
            inSection = SameName(lines[i].name, section);
        } else if (inSection && lines[i].kind == Line::kEntry && SameName(lines[i].name, name)) {
            return i;
        }
    }
    return std::string::npos;
}

// Sets the value; false when it is already stored as given.
bool SetEntry(std::vector<Line>& lines, std::string_view section, std::string_view name, std::string_view value) {
    const size_t found = FindEntry(lines, section, name);
    if (found != std::string::npos) {
        Line& line = lines[found];
        if (line.value == value) return false;
        // A name that differs only in case replaces the value but keeps the
        // stored spelling: the file changes in the value alone, and a name a
        // person typed by hand stays as they typed it.
        line.value = std::string(value);
        line.text = Escape(line.name, true) + '=' + Escape(value, false);
        return true;
    }
    Line entry{Line::kEntry, Escape(name, true) + '=' + Escape(value, false), std::string(name), std::string(value)};
    // A new value goes after the last value of the section's first block.
    bool haveSection = false;
    size_t insertAt = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].kind == Line::kHeader) {
            if (haveSection) break;
            haveSection = SameName(lines[i].name, section);
            insertAt = i + 1;
        } else if (lines[i].kind == Line::kEntry && haveSection) {
            insertAt = i + 1;
        }
    }
    if (haveSection) {
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), std::move(entry));
        return true;
    }
    if (!lines.empty() && !Trim(lines.back().text).empty()) lines.push_back(Line{});
    lines.push_back(Line{Line::kHeader, '[' + Escape(section, true) + ']', std::string(section), {}});
    lines.push_back(std::move(entry));
    return true;
}

int32_t ParseInt(std::string_view s, int32_t fallback) {
    if (s.starts_with('+')) {
        s.remove_prefix(1);
        if (s.starts_with('-')) return fallback;
    }
    int32_t v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return fallback;
    return v;
}

// The text of a file read block by block, without its over-long lines:
// every line up to kMaxLineBytes is kept as it is, with its line break,
// until the kept lines fill kMaxFileBytes; a longer line is skipped
// whole, and counted.
struct KeptText {
    std::string text;
    std::string line;          // the line being read
    bool skipping = false;     // it is too long: its bytes are dropped
    bool full = false;         // kMaxFileBytes are kept: later lines are not
    size_t lineNumber = 1;     // of the line being read, from 1
    size_t skipped = 0;
    size_t firstSkipped = 0;   // the line number of the first skipped line

    void Add(std::string_view bytes) {
        while (!bytes.empty()) {
            const size_t nl = bytes.find('\n');
            const std::string_view part = bytes.substr(0, nl);
            if (!skipping && line.size() + part.size() <= kMaxLineBytes)
                line.append(part);
            else
                Skip();
            if (nl == std::string_view::npos) return;
            EndLine(true);
            bytes.remove_prefix(nl + 1);
        }
    }
    // The last line, which has no line break.
    void End() {
        if (skipping || !line.empty()) EndLine(false);
    }

private:
    void Skip() {
        if (!skipping) {
            if (skipped++ == 0) firstSkipped = lineNumber;
            skipping = true;
        }
        line.clear();
    }
    void EndLine(bool withBreak) {
        if (!skipping && !full) {
            if (text.size() + line.size() + 1 <= kMaxFileBytes) {
                text += line;
                if (withBreak) text += '\n';
            } else {
                full = true;
            }
        }
        line.clear();
        skipping = false;
        ++lineNumber;
    }
};

// ---- files ----------------------------------------------------------------

// What identifies one version of the file: a rewrite makes a new inode, an
// edit in place changes the size or the times.  (An inode number can come
// back after two rewrites, but then with other times; writes read the file
// again whatever its stamp.)
struct FileStamp {
    bool exists = false;
    uint64_t device = 0, inode = 0, size = 0;
    int64_t mtimeNs = 0, ctimeNs = 0;
    bool operator==(const FileStamp&) const = default;
};

FileStamp StampOf(const struct stat& st) {
    return FileStamp{true,
                     static_cast<uint64_t>(st.st_dev),
                     static_cast<uint64_t>(st.st_ino),
                     static_cast<uint64_t>(st.st_size),
                     static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                     static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
}

FileStamp StampOfPath(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? StampOf(st) : FileStamp{};
}

bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Creates the missing folders of `dir`, each private to the user.
bool MakeFolders(const std::string& dir) {
    for (size_t slash = dir.find('/', 1);; slash = dir.find('/', slash + 1)) {
        const std::string part = dir.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) break;
    }
    struct stat st;
    return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// An exclusive advisory lock on `path` while the object lives.  When the
// lock file cannot be made or the lock is not granted in time, the write
// goes on unlocked: it can then lose a value another process wrote at the
// same moment, but never damages the file.
class WriterLock {
public:
    explicit WriterLock(const std::string& path) {
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0600);
        if (fd_ < 0) return;
        for (int i = 0; i < kLockTries; ++i) {
            if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
            if (errno != EWOULDBLOCK && errno != EINTR) break;
            std::this_thread::sleep_for(kLockPause);
        }
        ::close(fd_);
        fd_ = -1;
    }
    ~WriterLock() {
        if (fd_ >= 0) ::close(fd_);  // closing releases the lock
    }
    WriterLock(const WriterLock&) = delete;
    WriterLock& operator=(const WriterLock&) = delete;

private:
    int fd_ = -1;
};

}  // namespace

// ---- the store --------------------------------------------------------------

struct SettingsStore::State {
    std::string path;
    std::mutex mutex;
    std::vector<Line> lines;  // the file as last read or written
    FileStamp stamp;          // the version `lines` shows
    bool loaded = false;
    bool unreadable = false;  // the file exists but could not be read, or not whole
    bool inMemory = false;    // no file: `lines` is all there is
    bool toldSkipped = false; // standard error has heard of a skipped line

    // Parses the file again when it is not the version last seen.
    void Refresh(bool force) {
        if (inMemory) return;
        if (!force && loaded && StampOfPath(path) == stamp) return;
        Load();
    }

    void Load() {
        lines.clear();
        stamp = FileStamp{};
        loaded = true;
        unreadable = false;
        if (path.empty()) return;
        // Non-blocking, so that a FIFO at the path does not hang the reader.
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) {
            stamp = StampOfPath(path);
            unreadable = errno != ENOENT;
            return;
        }
        struct stat st;
        if (::fstat(fd, &st) != 0) {
            ::close(fd);
            unreadable = true;
            return;
        }
        stamp = StampOf(st);
        if (!S_ISREG(st.st_mode)) {  // a directory or device there: nothing to read
            ::close(fd);
            return;
        }
        KeptText kept;
        std::vector<char> block(65536);
        size_t read = 0;
        bool complete = false;
        while (read < kMaxReadBytes) {
            const ssize_t n = ::read(fd, block.data(), block.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) unreadable = true;
            if (n <= 0) {
                complete = n == 0;
                break;
            }
            read += static_cast<size_t>(n);
            kept.Add(std::string_view(block.data(), static_cast<size_t>(n)));
        }
        ::close(fd);
        if (unreadable) return;
        kept.End();
        // What lies past the read cannot be kept: writes are refused.
        if (!complete) unreadable = true;
        if (kept.skipped > 0 && !toldSkipped) {
            toldSkipped = true;
            // The store has no user interface; the window and the tool both
            // have standard error, which is where a hand-edited file's
            // reader looks.
            std::fprintf(stderr,
                         "%s: %s: line %zu is longer than 1 MiB and was skipped (%zu such line%s); the values "
                         "around it are read, and the next change of a setting writes the file without it\n",
                         program_invocation_short_name, path.c_str(), kept.firstSkipped, kept.skipped,
                         kept.skipped == 1 ? "" : "s");
        }
        lines = Parse(kept.text);
    }

    // Writes `bytes` to a new file next to the old one and renames it over
    // the old one.  On success `stamp` is the new file's.
    bool ReplaceFile(const std::string& bytes) {
        files::DurableReplace replace(path, 0600);  // a new file is private
        if (!replace.Create() || !WriteAll(replace.Descriptor(), bytes.data(), bytes.size())) return false;
        // A second descriptor of the new file, open past the commit: the
        // stamp is the renamed inode's, taken after the rename (a rename
        // may change its ctime), and never another writer's file that took
        // the path since.
        const files::UniqueFd renamed(::fcntl(replace.Descriptor(), F_DUPFD_CLOEXEC, 0));
        if (!replace.Commit()) return false;
        struct stat st;
        stamp = renamed && ::fstat(renamed.get(), &st) == 0 ? StampOf(st) : FileStamp{};
        return true;
    }

    bool Write(std::string_view section, std::string_view name, std::string_view text) {
        std::lock_guard<std::mutex> guard(mutex);
        if (inMemory) {
            SetEntry(lines, section, name, text);
            return true;
        }
        if (path.empty()) return false;
        if (!MakeFolders(FolderOf(path))) {
            Refresh(false);
            return false;
        }
        WriterLock lock(path + ".lock");
        // Read again under the lock, so that values another process wrote
        // since the last read are kept.
        Load();
        if (unreadable) return false;  // rewriting would lose what the file holds
        std::vector<Line> updated = lines;
        if (!SetEntry(updated, section, name, text)) return true;
        const std::string bytes = Serialize(updated);
        if (bytes.size() > kMaxFileBytes) return false;
        // On failure `lines` and `stamp` still show the untouched old file.
        if (!ReplaceFile(bytes)) return false;
        lines = std::move(updated);
        return true;
    }
};

SettingsStore::SettingsStore() : SettingsStore(DefaultPath()) {}

SettingsStore::SettingsStore(std::string path) : state_(std::make_unique<State>()) {
    state_->path = std::move(path);
}

SettingsStore::SettingsStore(SettingsInMemory) : state_(std::make_unique<State>()) {
    state_->inMemory = true;
    state_->loaded = true;
}

SettingsStore::~SettingsStore() = default;

std::string SettingsStore::DefaultPath() {
    // A folder without its trailing slashes ("/" becomes empty).
    const auto folder = [](std::string dir) {
        while (!dir.empty() && dir.back() == '/') dir.pop_back();
        return dir;
    };
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg != nullptr && xdg[0] == '/') return folder(xdg) + std::string(kSubPath);  // a relative one is ignored
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return folder(home) + "/.config" + std::string(kSubPath);
    struct passwd pw;
    struct passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(::getuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && found->pw_dir[0] == '/') {
        return folder(found->pw_dir) + "/.config" + std::string(kSubPath);
    }
    return {};
}

const std::string& SettingsStore::Path() const { return state_->path; }

int32_t SettingsStore::GetProfileInt(std::string_view section, std::string_view name, int32_t defaultValue) const {
    std::lock_guard<std::mutex> guard(state_->mutex);
    state_->Refresh(false);
    const size_t i = FindEntry(state_->lines, section, name);
    return i == std::string::npos ? defaultValue : ParseInt(state_->lines[i].value, defaultValue);
}

std::string SettingsStore::GetProfileString(std::string_view section, std::string_view name,
                                            std::string_view defaultValue) const {
    std::lock_guard<std::mutex> guard(state_->mutex);
    state_->Refresh(false);
    const size_t i = FindEntry(state_->lines, section, name);
    return i == std::string::npos ? std::string(defaultValue) : state_->lines[i].value;
}

bool SettingsStore::WriteProfileInt(std::string_view section, std::string_view name, int32_t value) {
    return state_->Write(section, name, std::to_string(value));
}

bool SettingsStore::WriteProfileString(std::string_view section, std::string_view name, std::string_view text) {
    return state_->Write(section, name, text);
}

}  // namespace miravel
