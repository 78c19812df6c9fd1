/*
 * Tests for a settings store that keeps sections of name=value lines in one text file. Names are
 * compared without case, every read goes back to the file, and writes keep each other's values,
 * keep hand-written lines and leave nothing but the file and its lock file behind. The fixture
 * gives each test a scratch folder and points the store two missing folders below it. Other tests
 * cover tolerant parsing, skipped over-long lines, failed writes, the default path taken from the
 * environment, and a store that lives only in memory.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <thread>

#include "settings/settings_store.h"
#include "tests/support/file_bytes.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/scratch_dir.h"

namespace miravel {
namespace {

namespace fs = std::filesystem;
using test::ReadAllText;

// Replaces the whole file with the given bytes, opened in binary mode so no newline is translated;
// the tests use it for hand edits and damaged files.
void WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// Each test gets its own folder; the store's file sits two missing folders
// below it, as in a fresh home.
class SettingsStoreTest : public testing::Test {
protected:

    // Names in the folder of `path` other than the file and its lock file
    // (leftover temporary files); none when there is no such folder.
    static std::vector<std::string> Leftovers(const std::string& path) {
        std::vector<std::string> names;
        std::error_code error;
        // The error_code overloads turn a missing folder into an ended loop rather than an
        // exception, which gives the empty list promised above.
        for (fs::directory_iterator it(fs::path(path).parent_path(), error), end; !error && it != end;
             it.increment(error)) {
            const std::string name = it->path().filename().string();
            if (name != "settings.ini" && name != "settings.ini.lock") names.push_back(name);
        }
        return names;
    }

    // Members are initialised in declaration order, so the scratch folder exists before dir_ and
    // path_ are built from it.
    const test::ScratchDir scratch_;
    const std::string dir_ = scratch_.Path();
    const std::string path_ = dir_ + "/KORVANTE/Miravel Editor/settings.ini";
};

TEST_F(SettingsStoreTest, EmptyStoreGivesTheCallersDefaultsAndCreatesNothing) {
    const SettingsStore store(path_);
    // The literal numbers pin the default constants: lead in and lead out 20, fade depth 2,
    // preview pages 0.
    EXPECT_EQ(store.GetProfileInt(kSettingsSection, kLeadInValue, kLeadInDefault), 20);
    EXPECT_EQ(store.GetProfileInt(kSettingsSection, kLeadOutValue, kLeadOutDefault), 20);
    EXPECT_EQ(store.GetProfileInt(kSettingsSection, kFadeDepthValue, kFadeDepthDefault), 2);
    EXPECT_EQ(store.GetProfileInt(kSettingsSection, kPreviewPagesValue, kPreviewPagesDefault), 0);
    EXPECT_EQ(store.GetProfileString(kSettingsSection, kDefaultDirValue, kDefaultDirDefault), "");
    // The two callers of "Audio device" pass different defaults.
    EXPECT_EQ(store.GetProfileInt(kSettingsSection, kAudioDeviceValue, -1), -1);
    EXPECT_EQ(store.GetProfileInt(kSettingsSection, kAudioDeviceValue, 0), 0);
    // A value that was never written gives back whatever default the caller passes, here a word no
    // real path would be.
    EXPECT_EQ(store.GetProfileString(kRecentFileSection, kRecentFileValues[4], "none"), "none");
    // A read alone must not create the missing folders.
    EXPECT_FALSE(fs::exists(dir_ + "/KORVANTE"));
}

TEST_F(SettingsStoreTest, NamesAreComparedWithoutCaseAndKeepTheirStoredSpelling) {
    struct Case {
        const char *writeSection, *writeName, *readSection, *readName;
    };
    const Case cases[] = {
        {"Settings", "Audio device", "settings", "audio device"},
        {"Recent File List", "File1", "RECENT FILE LIST", "file1"},
        {"dde", "COMMAND", "DDE", "command"},
    };
    SettingsStore store(path_);
    int32_t value = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.writeName);
        // value starts at 100, so each case writes an odd number under one spelling and the next
        // even number under the other.
        ASSERT_TRUE(store.WriteProfileInt(c.writeSection, c.writeName, ++value));
        EXPECT_EQ(store.GetProfileInt(c.readSection, c.readName, -1), value);
        // Writing under the other spelling replaces the value.
        ASSERT_TRUE(store.WriteProfileInt(c.readSection, c.readName, ++value));
        EXPECT_EQ(store.GetProfileInt(c.writeSection, c.writeName, -1), value);
    }
    // Each section and name keeps the spelling of its first write, and only the second value of
    // each case is left: 102, 104 and 106. A blank line separates the sections.
    EXPECT_EQ(ReadAllText(path_),
              "[Settings]\nAudio device=102\n\n[Recent File List]\nFile1=104\n\n[dde]\nCOMMAND=106\n");
}

TEST_F(SettingsStoreTest, TextsAndNamesRoundTripExactly) {
    // The raw string holds quotes, '=' and ']' that a line-based format could take as syntax.
    const std::string dde = R"([open("/path/with "quotes", = and ] brackets.mp3")])";
    const std::string texts[] = {
        dde,
        "  /music/a=b\nsecond line\r\n\tthird = x  ",
        "",
        " ",
        "back\\slash\\n not a newline\\",
        "[Settings]",
        "; not a comment",
        std::string("nul\0byte\x7F\x01", 10),
        "caf\xC3\xA9 \xFF\xFE",
    };
    // Names get the same hard cases as texts, including '=', brackets, comment marks, a newline
    // and the empty name; each is paired with the text of the same index.
    const std::string names[] = {"a=b", "[x]", " lead", "trail ", ";c", "#c", "back\\", "new\nline", ""};

    SettingsStore writer(path_);
    for (const std::string& text : texts) {
        ASSERT_TRUE(writer.WriteProfileString(kDdeSection, kDdeCommandValue, text));
        // A new object reads the file itself.
        EXPECT_EQ(SettingsStore(path_).GetProfileString(kDdeSection, kDdeCommandValue, "?"), text);
    }
    for (size_t i = 0; i < std::size(names); ++i) {
        ASSERT_TRUE(writer.WriteProfileString(names[i], names[i], texts[i]));
    }
    // The first loop left the last text as the command; writing dde again lets the check on the
    // file's text find it.
    ASSERT_TRUE(writer.WriteProfileString(kDdeSection, kDdeCommandValue, dde));
    const SettingsStore reader(path_);
    for (size_t i = 0; i < std::size(names); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(reader.GetProfileString(names[i], names[i], "?"), texts[i]);
    }
    // One line per value, readable as it is.
    EXPECT_NE(ReadAllText(path_).find("[DDE]\ncommand=" + dde + "\n"), std::string::npos);
}

TEST_F(SettingsStoreTest, IntsRoundTrip) {
    SettingsStore writer(path_);
    // The extremes of int32 and the value just above the lowest; the default 7 differs from all of
    // them, so a failed read would show.
    for (const int32_t v : {0, 1, -1, 20, INT32_MAX, INT32_MIN, -2147483647}) {
        ASSERT_TRUE(writer.WriteProfileInt(kSettingsSection, kLeadInValue, v));
        EXPECT_EQ(SettingsStore(path_).GetProfileInt(kSettingsSection, kLeadInValue, 7), v);
    }
}

TEST_F(SettingsStoreTest, CreatesMissingFoldersAndFilePrivately) {
    SettingsStore store(path_);
    ASSERT_TRUE(store.WriteProfileString(kSettingsSection, kDefaultDirValue, "/home/anna/music"));
    for (const std::string& p : {dir_ + "/KORVANTE", dir_ + "/KORVANTE/Miravel Editor"}) {
        struct stat st;
        ASSERT_EQ(::stat(p.c_str(), &st), 0);
        // Folders are made with mode 0700 and the file with 0600, and the write leaves no
        // temporary file next to it.
        EXPECT_EQ(st.st_mode & 0777, 0700u) << p;
    }
    struct stat st;
    ASSERT_EQ(::stat(path_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(Leftovers(path_).empty());
}

TEST_F(SettingsStoreTest, ChangesByAnotherWriterAreSeenByTheNextRead) {
    SettingsStore first(path_), second(path_);
    EXPECT_EQ(first.GetProfileInt(kSettingsSection, kFadeDepthValue, kFadeDepthDefault), 2);
    ASSERT_TRUE(second.WriteProfileInt(kSettingsSection, kFadeDepthValue, 5));
    // The first store sees the second one's write on its next read; nothing is held from an
    // earlier read.
    EXPECT_EQ(first.GetProfileInt(kSettingsSection, kFadeDepthValue, kFadeDepthDefault), 5);
    // The first store's write keeps the second store's value.
    ASSERT_TRUE(first.WriteProfileInt(kSettingsSection, kLeadInValue, 30));
    EXPECT_EQ(second.GetProfileInt(kSettingsSection, kLeadInValue, kLeadInDefault), 30);
    EXPECT_EQ(second.GetProfileInt(kSettingsSection, kFadeDepthValue, kFadeDepthDefault), 5);
    // An edit in place by hand.
    WriteText(path_, "[Settings]\nFade depth = 12\n");
    EXPECT_EQ(first.GetProfileInt(kSettingsSection, kFadeDepthValue, kFadeDepthDefault), 12);
    EXPECT_EQ(first.GetProfileInt(kSettingsSection, kLeadInValue, kLeadInDefault), 20);
    // The file deleted.
    fs::remove(path_);
    // With no file, every read falls back to the caller's default.
    EXPECT_EQ(first.GetProfileInt(kSettingsSection, kFadeDepthValue, kFadeDepthDefault), 2);
}

TEST_F(SettingsStoreTest, WritersAtTheSameTimeKeepEachOthersValues) {
    // Two objects stand for two processes: each has its own lock file handle.
    constexpr int kEach = 25;
    const auto writeMany = [this](const std::string& prefix) {
        SettingsStore store(path_);
        // Every write reads, changes and rewrites the file, so without the lock one thread's
        // rewrite could drop the other's values; all 50 must be there at the end.
        for (int i = 0; i < kEach; ++i) EXPECT_TRUE(store.WriteProfileInt("Race", prefix + std::to_string(i), i));
    };
    // The string literals are passed as pointers and become the lambda's std::string parameter in
    // each thread.
    std::thread a(writeMany, "a"), b(writeMany, "b");
    a.join();
    b.join();
    const SettingsStore reader(path_);
    for (const char* prefix : {"a", "b"})
        for (int i = 0; i < kEach; ++i) EXPECT_EQ(reader.GetProfileInt("Race", prefix + std::to_string(i), -1), i);
}

TEST_F(SettingsStoreTest, RewriteKeepsUnknownSectionsValuesAndComments) {
    fs::create_directories(fs::path(path_).parent_path());
    WriteText(path_,
              "stray line before any section\n"
              "; kept by hand\n"
              "[Other Program]\n"
              "Key = Value\n"
              "[Settings]\n"
              "Lead in = 30\n"
              "Unknown=keep me\n"
              "a line without an equals sign\n"
              "\n"
              "[Recent File List]\r\n"
              "File1=/music/a.mp3\r\n");
    SettingsStore store(path_);
    ASSERT_TRUE(store.WriteProfileInt(kSettingsSection, kLeadOutValue, 25));
    ASSERT_TRUE(store.WriteProfileInt(kSettingsSection, kLeadInValue, 31));
    ASSERT_TRUE(store.WriteProfileString(kDdeSection, kDdeCommandValue, "[open(\"/a.mp3\")]"));
    // Lines the store does not know stay as they were. The rewritten value loses its spaces, the
    // new Lead out follows the section's last name=value line, CR LF becomes LF, and the new
    // section is added at the end after a blank line.
    EXPECT_EQ(ReadAllText(path_),
              "stray line before any section\n"
              "; kept by hand\n"
              "[Other Program]\n"
              "Key = Value\n"
              "[Settings]\n"
              "Lead in=31\n"
              "Unknown=keep me\n"
              "Lead out=25\n"
              "a line without an equals sign\n"
              "\n"
              "[Recent File List]\n"
              "File1=/music/a.mp3\n"
              "\n"
              "[DDE]\n"
              "command=[open(\"/a.mp3\")]\n");
    // A section written by hand is read with its stored spelling ignored and its value trimmed.
    EXPECT_EQ(store.GetProfileString("other program", "key", ""), "Value");
}

TEST_F(SettingsStoreTest, HandWrittenValuesAreTakenAsStored) {
    struct Case {
        const char* line;
        int32_t expected;  // with the default 20
    };
    // An int is taken only when the trimmed value is an optional sign and decimal digits that fit
    // in 32 bits. Overflow, hex, trailing letters, a double sign, an empty value or no '=' give
    // the default, and the name may carry other case and spaces.
    const Case cases[] = {
        {"Lead in=abc", 20},         {"Lead in=99999999999", 20}, {"Lead in=", 20},
        {"Lead in=12abc", 20},       {"Lead in=0x10", 20},        {"Lead in=+-3", 20},
        {"Lead in", 20},             {"  lead IN = -7  ", -7},    {"Lead in=+5", 5},
        {"Lead in=-2147483648", INT32_MIN},
    };
    fs::create_directories(fs::path(path_).parent_path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        WriteText(path_, std::string("[Settings]\n") + c.line + "\n");
        EXPECT_EQ(SettingsStore(path_).GetProfileInt(kSettingsSection, kLeadInValue, kLeadInDefault), c.expected);
    }
}

TEST_F(SettingsStoreTest, DamagedOrHugeFilesReadAsDefaultsAndCanBeWritten) {
    std::string noise;
    // A fixed seed gives the same 100000 bytes on every run, each the top byte of the next state.
    uint32_t x = 12345;
    for (int i = 0; i < 100000; ++i) {
        x = x * 1103515245 + 12345;
        noise += static_cast<char>(x >> 24);
    }
    // Three MiB with no newline, far past the one-line limit.
    const std::string huge(3 << 20, 'x');
    struct Case {
        const char* what;
        std::string content;
        int32_t leadIn;  // with the default 20
    };
    const Case cases[] = {
        {"random bytes", noise, 20},
        {"broken lines", "[Settings\n[\n]\n\\\n=\n[Settings]]\nLead in\\=5\n\\[Settings]\nLead in=6\n", 20},
        {"huge single line", huge, 20},
        {"good start, huge tail", "[Settings]\nLead in=7\n" + huge, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::create_directories(fs::path(path_).parent_path());
        WriteText(path_, c.content);
        SettingsStore store(path_);
        EXPECT_EQ(store.GetProfileInt(kSettingsSection, kLeadInValue, kLeadInDefault), c.leadIn);
        EXPECT_EQ(store.GetProfileString(kSettingsSection, kDefaultDirValue, kDefaultDirDefault), "");
        ASSERT_TRUE(store.WriteProfileInt(kSettingsSection, kLeadOutValue, 33));
        EXPECT_EQ(SettingsStore(path_).GetProfileInt(kSettingsSection, kLeadOutValue, kLeadOutDefault), 33);
        EXPECT_EQ(store.GetProfileInt(kSettingsSection, kLeadInValue, kLeadInDefault), c.leadIn);
        // A rewrite leaves out the over-long text, so the file shrinks to at most 1 MiB even after
        // a 3 MiB input.
        EXPECT_LE(fs::file_size(path_), 1u << 20);
        // Removing the folders lets each case start as a fresh home.
        fs::remove_all(dir_ + "/KORVANTE");
    }
}

// A line longer than a MiB among the values: it alone is skipped, every
// other value is read and kept through the next write, which leaves the
// line out, and standard error hears of it once.
TEST_F(SettingsStoreTest, OverLongLinesAreSkippedAndEveryOtherValueKept) {
    // One byte past 1 MiB, so the line is just over the limit.
    const std::string longText((size_t{1} << 20) + 1, 'x');
    struct Case {
        const char* what;
        std::string longLine;  // put between "Lead in=7" and "Lead out=9"
        size_t expectedSkips;
    };
    const Case cases[] = {
        {"a value", "Fade depth=" + longText, 1},
        {"a comment", "; " + longText, 1},
        {"text without '=', ending in CR LF", longText + "\r", 1},
        {"two long lines around a value", longText + "\nPreviewPages=3\n" + longText + "y", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::create_directories(fs::path(path_).parent_path());
        WriteText(path_, "; hand-made\n[Settings]\nLead in=7\n" + c.longLine + "\nLead out=9\n[DDE]\ncommand=run\n");
        // Capture starts before the store is made, so any message given while it is built, read or
        // written is caught.
        testing::internal::CaptureStderr();
        {
            SettingsStore store(path_);
            EXPECT_EQ(store.GetProfileInt(kSettingsSection, kLeadInValue, kLeadInDefault), 7);
            EXPECT_EQ(store.GetProfileInt(kSettingsSection, kLeadOutValue, kLeadOutDefault), 9);
            EXPECT_EQ(store.GetProfileString(kDdeSection, kDdeCommandValue, ""), "run");
            ASSERT_TRUE(store.WriteProfileInt(kSettingsSection, kAudioDeviceValue, 2));
            EXPECT_EQ(store.GetProfileInt(kSettingsSection, kLeadOutValue, kLeadOutDefault), 9);
        }
        const std::string told = testing::internal::GetCapturedStderr();
        const SettingsStore after(path_);
        EXPECT_EQ(after.GetProfileInt(kSettingsSection, kLeadInValue, kLeadInDefault), 7);
        EXPECT_EQ(after.GetProfileInt(kSettingsSection, kLeadOutValue, kLeadOutDefault), 9);
        EXPECT_EQ(after.GetProfileInt(kSettingsSection, kAudioDeviceValue, 0), 2);
        EXPECT_EQ(after.GetProfileString(kDdeSection, kDdeCommandValue, ""), "run");
        if (c.expectedSkips == 2) {
            EXPECT_EQ(after.GetProfileInt(kSettingsSection, kPreviewPagesValue, 0), 3);
        }
        const std::string text = ReadAllText(path_);
        EXPECT_EQ(text.find("xxxx"), std::string::npos) << "the long line was written again";
        // The hand-made opening lines stay at the very start of the file.
        EXPECT_EQ(text.rfind("; hand-made\n[Settings]\nLead in=7\n", 0), 0u) << text;
        // Once, naming the file and the first line skipped.
        EXPECT_NE(told.find(path_ + ": line 4 is longer than 1 MiB"), std::string::npos) << told;
        // The only newline ends the text, so all skips are told in one line.
        EXPECT_EQ(told.find('\n'), told.size() - 1) << told;
        EXPECT_NE(told.find("(" + std::to_string(c.expectedSkips) + " such line"), std::string::npos) << told;
        fs::remove_all(dir_ + "/KORVANTE");
    }
}

TEST_F(SettingsStoreTest, WriteWhereNoFileCanBeMadeFails) {
    // Tests may run as root, where a read-only mode does not stop a write.
    struct Case {
        const char* what;
        std::function<std::string()> prepare;  // gives the store's path
    };
    const Case cases[] = {
        {"folder is a file",
         [&] {
             WriteText(dir_ + "/KORVANTE", "not a folder");
             return path_;
         }},
        {"folder cannot hold files", [] { return std::string("/proc/miravel-settings-test/settings.ini"); }},
        {"file is a folder",
         [&] {
             // This makes settings.ini itself a folder, so no file can take its name.
             fs::create_directories(path_);
             return path_;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SettingsStore store(c.prepare());
        EXPECT_FALSE(store.WriteProfileInt(kSettingsSection, kLeadInValue, 40));
        // A failed write leaves this store's view unchanged, so the default still comes back.
        EXPECT_EQ(store.GetProfileInt(kSettingsSection, kLeadInValue, kLeadInDefault), 20);
        // Path() is used because one case does not place the file under the scratch folder.
        EXPECT_TRUE(Leftovers(store.Path()).empty());
        fs::remove_all(dir_ + "/KORVANTE");
    }
}

TEST_F(SettingsStoreTest, FailedWriteLeavesTheOldFileAndTheViewOfIt) {
    SettingsStore store(path_);
    ASSERT_TRUE(store.WriteProfileString(kSettingsSection, kDefaultDirValue, "/old"));
    const std::string before = ReadAllText(path_);

    // A file size limit makes the new file's write fail, as a full disk does.
    bool written = true;
    {
        // The limit lasts only for this block, so the checks after it run with no limit.
        const test::FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.ok());
        // 100000 bytes is far over the 4096-byte limit.
        written = store.WriteProfileString(kSettingsSection, kDefaultDirValue, std::string(100000, 'n'));
    }

    EXPECT_FALSE(written);
    // The file, the value read through the store and the folder are all as before the failed
    // write.
    EXPECT_EQ(ReadAllText(path_), before);
    EXPECT_EQ(store.GetProfileString(kSettingsSection, kDefaultDirValue, ""), "/old");
    EXPECT_TRUE(Leftovers(path_).empty());
}

TEST(SettingsStorePath, FollowsTheConfigurationFolderAndSurvivesAMissingHome) {
    struct Case {
        const char *xdg, *home;  // null: unset
        const char* expected;    // null: the password database decides
    };
    // An absolute XDG_CONFIG_HOME is used with a trailing slash not doubled; a relative one is
    // ignored in favour of HOME/.config; empty values count as unset.
    const Case cases[] = {
        {"/x/cfg", "/h", "/x/cfg/KORVANTE/Miravel Editor/settings.ini"},
        {"/x/cfg/", "/h", "/x/cfg/KORVANTE/Miravel Editor/settings.ini"},
        {nullptr, "/h", "/h/.config/KORVANTE/Miravel Editor/settings.ini"},
        {"relative/cfg", "/h/", "/h/.config/KORVANTE/Miravel Editor/settings.ini"},
        {nullptr, nullptr, nullptr},
        {"", "", nullptr},
    };
    // The environment is saved first so the loop's changes can be undone after it.
    const auto saved = [](const char* name) {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    const auto set = [](const char* name, const char* value) {
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    };
    const std::optional<std::string> xdg = saved("XDG_CONFIG_HOME"), home = saved("HOME");
    for (const Case& c : cases) {
        set("XDG_CONFIG_HOME", c.xdg);
        set("HOME", c.home);
        // The path is worked out from the environment at the time of the call.
        const std::string path = SettingsStore::DefaultPath();
        if (c.expected) {
            EXPECT_EQ(path, c.expected);
        } else if (!path.empty()) {
            EXPECT_TRUE(path.ends_with("/.config/KORVANTE/Miravel Editor/settings.ini")) << path;
            EXPECT_EQ(path[0], '/');
        }
    }
    set("XDG_CONFIG_HOME", xdg ? xdg->c_str() : nullptr);
    set("HOME", home ? home->c_str() : nullptr);

    // A store without a place: defaults, and writes fail.
    SettingsStore nowhere("");
    EXPECT_FALSE(nowhere.WriteProfileInt(kSettingsSection, kLeadInValue, 1));
    EXPECT_EQ(nowhere.GetProfileInt(kSettingsSection, kLeadInValue, kLeadInDefault), 20);
}

// Settings for one run: what is written is read back, by this store only,
// and nothing reaches the disk (HOME and XDG_CONFIG_HOME point at the test's
// folder, which stays empty).
TEST_F(SettingsStoreTest, InMemoryStoreKeepsValuesWithoutAFile) {
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    const std::string xdg = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
    ::setenv("HOME", dir_.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    {
        // Two in-memory stores share nothing: a value written to one is not seen by the other.
        SettingsStore memory(kSettingsInMemory), other(kSettingsInMemory);
        EXPECT_TRUE(memory.Path().empty());
        EXPECT_EQ(memory.GetProfileInt(kSettingsSection, kLeadInValue, 7), 7);
        ASSERT_TRUE(memory.WriteProfileInt(kSettingsSection, kLeadInValue, 40));
        ASSERT_TRUE(memory.WriteProfileString(kSettingsSection, kDefaultDirValue, " a=b "));
        // Names are compared without case here as well.
        EXPECT_EQ(memory.GetProfileInt(kSettingsSection, "LEAD IN", 7), 40);
        EXPECT_EQ(memory.GetProfileString(kSettingsSection, kDefaultDirValue, ""), " a=b ");
        EXPECT_EQ(other.GetProfileInt(kSettingsSection, kLeadInValue, 7), 7);
    }
    // Both variables point at the scratch folder, so if the store wrote anything from the
    // environment it would appear here.
    EXPECT_TRUE(fs::is_empty(dir_));
    ::setenv("HOME", home.c_str(), 1);
    // XDG_CONFIG_HOME is unset again when it was unset or empty before the test.
    if (xdg.empty()) {
        ::unsetenv("XDG_CONFIG_HOME");
    } else {
        ::setenv("XDG_CONFIG_HOME", xdg.c_str(), 1);
    }
}

}  // namespace
}  // namespace miravel
