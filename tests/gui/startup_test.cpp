// Start-up of the editor's window: the language from the locale for menus
// and messages, the hand-over record and its frame, the receiver on the
// instance socket (peers of another user, stalled and oversized clients),
// second starts of the built program handing their files to the running
// instance (twenty at once), File Open's remembered folder, dropped files
// and the recent-file list.
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dnd.h>
#include <wx/filehistory.h>
#include <wx/menu.h>
#include <wx/snglinst.h>
#include <wx/utils.h>

#include "mainframe/editor_session.h"
#include "mainframe/file_open.h"
#include "mainframe/instance_dir.h"
#include "mainframe/instance_link.h"
#include "mainframe/instance_record.h"
#include "mainframe/instance_socket.h"
#include "mainframe/main_frame.h"
#include "mainframe/translations.h"
#include "resources/string_entries.h"
#include "settings/settings_store.h"
#include "tests/gui/gui_support.h"
#include "tests/support/file_bytes.h"
#include "tests/support/recording_ui.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/sound_files.h"
#include "view/vortane_doc.h"
#include "view/wx_user_interface.h"

namespace miravel {
namespace {

using test::MakeSoundFile;
using test::RunProgram;
using test::RunResult;
using test::ScratchDir;

// Sets environment variables for one test and puts the old values back,
// then the window's language.
class EnvGuard {
public:
    void Set(const char* name, const char* value) {
        // Only the first Set of a name saves its value. When Set is called again for the same
        // name, as the locale test does for every case, the value from before the test is kept.
        // Without this check the destructor would put back a value that the test itself had set.
        if (!saved_.count(name)) {
            const char* old = std::getenv(name);
            // An unset variable is saved as nullopt, so the destructor unsets it again rather than
            // setting it to an empty string.
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // The body restores the variables before the members are destroyed, so the environment is back
    // before english_ goes out of scope.
    ~EnvGuard() {
        for (const auto& [name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

private:
    test::EnglishAfterwards english_;
    // Keyed by variable name; nullopt marks a variable that was unset before the test.
    std::map<std::string, std::optional<std::string>> saved_;
};

// Gives the file names of the session's documents in the order the document manager holds them.
// The tests compare this order with the order in which the files were handed over, e.g. {tone,
// plain}.
std::vector<std::string> OpenPaths(EditorSession& session) {
    std::vector<std::string> paths;
    for (wxDocument* doc : session.Documents().GetDocumentsVector()) paths.push_back(doc->GetFilename().utf8_string());
    return paths;
}

TEST(GuiStartup, LocaleChoosesTheLanguageOfMenusAndMessages) {
    struct Case {
        const char* languageList;  // LANGUAGE
        const char* all;           // LC_ALL
        const char* lang;          // LANG
        Language expected;
        const char* fileMenu;
    };
    const Case cases[] = {
        {nullptr, nullptr, "de_DE.UTF-8", Language::German, "Datei"},
        {nullptr, "fr_FR.UTF-8", "de_DE.UTF-8", Language::French, "Fichier"},
        {nullptr, nullptr, "en_GB.UTF-8", Language::English, "File"},
        // LANGUAGE comes first, but not for the plain C locale.
        {"de:fr", nullptr, "en_US.UTF-8", Language::German, "Datei"},
        {"fr", nullptr, "C", Language::English, "File"},
        // Spanish: the program's own texts in English.
        {nullptr, nullptr, "es_ES.UTF-8", Language::English, "File"},
    };
    EnvGuard env;
    // LC_MESSAGES is cleared once for all cases, so only the three variables each case sets decide
    // the language.
    env.Set("LC_MESSAGES", nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.languageList ? c.languageList : "-") + " " + (c.all ? c.all : "-") + " " + c.lang);
        // Each case sets all three variables, and nullptr unsets one, so nothing from an earlier
        // case is left over. For example, the fr_FR.UTF-8 that case two puts in LC_ALL is removed
        // again in case three.
        env.Set("LANGUAGE", c.languageList);
        env.Set("LC_ALL", c.all);
        env.Set("LANG", c.lang);
        // The language is chosen before the session is built, so the menus the session creates use
        // the chosen language.
        EXPECT_EQ(UseLocaleLanguage(), c.expected);
        SettingsStore settings{kSettingsInMemory};
        EditorSession session(settings);
        EXPECT_EQ(session.MainFrame().GetMenuBar()->GetMenuLabelText(0), wxString::FromUTF8(c.fileMenu));
        // The window's message, filled in from its catalog, must read the same as the core's
        // FormatString for the expected language with the same path.
        EXPECT_EQ(WxUserInterface::MessageText(kStrCannotOpen, "/m/a.mp3"),
                  wxString::FromUTF8(FormatString(kStrCannotOpen, c.expected, "/m/a.mp3")));
    }
}

TEST(GuiStartup, CatalogsHoldEveryCoreMessageAsTheStringTableHasIt) {
    EnvGuard env;
    for (Language language : {Language::German, Language::French}) {
        // ASSERT stops the test if the switch fails, because every comparison below would then
        // check the wrong catalog.
        ASSERT_TRUE(UseLanguage(language));
        // Walks every entry of the English string table. For each entry's id, the window catalog's
        // text in the current language must equal LoadString's text in that language.
        for (size_t i = 0; i < kEnglishStringCount; ++i) {
            const StringId id = kEnglishStrings[i].id;
            EXPECT_EQ(WxUserInterface::CatalogText(id).utf8_string(), LoadString(id, language))
                << "string " << id << " language " << static_cast<int>(language);
        }
    }
}

TEST(GuiStartup, WindowFillsInMessagesAsTheCoreDoes) {
    EnvGuard env;
    for (Language language : {Language::German, Language::English, Language::French}) {
        ASSERT_TRUE(UseLanguage(language));
        // The argument holds %2%1 and a non-ASCII letter. This compares the window's filling-in
        // with the core's for argument text that looks like placeholders, and for UTF-8.
        EXPECT_EQ(WxUserInterface::MessageText(kStrCannotWrite, "/m/%2%1 ö.mp3", "disk full").utf8_string(),
                  FormatReasonedString(kStrCannotWrite, language, "/m/%2%1 ö.mp3", "disk full"));
        EXPECT_EQ(WxUserInterface::MessageText(kStrSplitFailed, "/m/%1.mp3").utf8_string(),
                  FormatString(kStrSplitFailed, language, "/m/%1.mp3"));
    }
}

TEST(StartupRecord, ParsesExactlyThePathItWasMadeFromOrNothing) {
    // A path of 64 * 1024 + 1 = 65537 bytes, which the cases below expect ParseOpenRecord to
    // reject.
    const std::string longPath = "/" + std::string(64 * 1024, 'a');
    struct Case {
        std::string record;
        std::optional<std::string> path;
    };
    // Records made by MakeOpenRecord come back exactly, even with quotes, brackets, the record's
    // own closing, line breaks or a second record inside the path. A trailing newline, leading
    // space, missing bracket, missing quotes, upper-case word, relative or empty path, unclosed
    // quote, empty input, zero byte or over-long path gives nullopt.
    const Case cases[] = {
        {"[open(\"/music/a.mp3\")]", "/music/a.mp3"},
        {MakeOpenRecord("/m/a \"b\" [c].mp3"), "/m/a \"b\" [c].mp3"},
        {MakeOpenRecord("/m/x\")]y.mp3"), "/m/x\")]y.mp3"},
        {MakeOpenRecord("/m/two\nlines\r.mp3"), "/m/two\nlines\r.mp3"},
        {MakeOpenRecord("/m/a\")][open(\"/etc/passwd"), "/m/a\")][open(\"/etc/passwd"},
        {"[open(\"/music/a.mp3\")]\n", std::nullopt},
        {" [open(\"/music/a.mp3\")]", std::nullopt},
        {"[open(\"/music/a.mp3\")", std::nullopt},
        {"[open(/music/a.mp3)]", std::nullopt},
        {"[OPEN(\"/music/a.mp3\")]", std::nullopt},
        {"[open(\"music/a.mp3\")]", std::nullopt},
        {"[open(\"\")]", std::nullopt},
        {"[open(\")]", std::nullopt},
        {"", std::nullopt},
        {MakeOpenRecord(std::string("/m/a\0b.mp3", 10)), std::nullopt},
        {MakeOpenRecord(longPath), std::nullopt},
    };
    for (const Case& c : cases) {
        // Only the first 80 bytes go into the trace, so the 65537-byte case stays readable.
        SCOPED_TRACE(c.record.substr(0, 80));
        EXPECT_EQ(ParseOpenRecord(c.record), c.path);
    }
    // Every byte but the zero one comes back as it went in.
    std::string allBytes = "/";
    // The path is "/" followed by bytes 1 to 255, 256 bytes in all. Every byte value except zero
    // must survive MakeOpenRecord and ParseOpenRecord.
    for (int b = 1; b < 256; ++b) allBytes.push_back(static_cast<char>(b));
    EXPECT_EQ(ParseOpenRecord(MakeOpenRecord(allBytes)), allBytes);
}

TEST(StartupRecord, FrameReaderTakesOneFrameWithinItsCapsOrBreaks) {
    using State = HandOverFrameReader::State;
    const std::string record = MakeOpenRecord("/m/a.mp3");
    const std::string frame = FrameHandOver(record);
    // A path of kMaxRecordPathBytes bytes ("/" plus kMaxRecordPathBytes - 1 letters), the longest
    // case expected to complete.
    const std::string longest = MakeOpenRecord("/" + std::string(kMaxRecordPathBytes - 1, 'a'));
    // Builds a frame header by hand: the tag, then the length as four bytes, most significant
    // first. For example, 0x00000102 becomes 00 00 01 02, and 0xFFFFFFFF becomes four 0xFF bytes.
    auto header = [](uint32_t length) {
        std::string h(kHandOverTag);
        for (int shift = 24; shift >= 0; shift -= 8) h.push_back(static_cast<char>((length >> shift) & 0xFF));
        return h;
    };
    struct Case {
        const char* name;
        std::string bytes;
        State state;
        size_t taken;        // bytes the reader takes of them
        std::string record;  // once complete
    };
    // In the broken cases the count includes the byte that broke the frame: the third byte for the
    // wrong tag, the first for wx's opening. A length over the cap breaks at the header's end, so
    // the x behind it is never taken.
    const Case cases[] = {
        {"one frame", frame, State::Complete, frame.size(), record},
        {"nothing after the frame is taken", frame + "MVH1junk", State::Complete, frame.size(), record},
        {"an empty record", FrameHandOver(""), State::Complete, kHandOverHeaderBytes, ""},
        {"the longest record", FrameHandOver(longest), State::Complete, kHandOverHeaderBytes + longest.size(),
         longest},
        {"a frame cut short", frame.substr(0, frame.size() - 1), State::Reading, frame.size() - 1, ""},
        {"a length one above the cap", header(kMaxRecordBytes + 1) + "x", State::Broken, kHandOverHeaderBytes, ""},
        {"a length of 4 GB", header(0xFFFFFFFF) + "x", State::Broken, kHandOverHeaderBytes, ""},
        {"a wrong tag byte", "MVX1" + frame.substr(4), State::Broken, 3, ""},
        {"wx's own opening", std::string("\n\v\0\0\0ZelvanTopic", 16), State::Broken, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Whole, and a byte at a time, as a slow peer sends it.
        for (size_t chunk : {c.bytes.size(), size_t{1}}) {
            HandOverFrameReader reader;
            size_t taken = 0;
            // Feeding stops as soon as the state leaves Reading, so bytes after a complete or
            // broken frame are never offered. taken adds up what each Take reports it used.
            for (size_t at = 0; at < c.bytes.size() && reader.GetState() == State::Reading; at += chunk)
                taken += reader.Take(std::string_view(c.bytes).substr(at, chunk));
            EXPECT_EQ(reader.GetState(), c.state);
            EXPECT_EQ(taken, c.taken);
            if (c.state == State::Complete) {
                EXPECT_EQ(reader.Record(), c.record);
            }
            // Even for a claimed length of 4 GB, the buffer never grows past the cap. The 15
            // allows for the capacity an empty std::string already has in libstdc++.
            EXPECT_LE(reader.Record().capacity(), std::max<size_t>(kMaxRecordBytes, 15));
        }
    }
    // The request a record makes: a file, only the window, or nothing.
    EXPECT_EQ(ParseHandOverRecord(record)->path, "/m/a.mp3");
    // An empty record still makes a request, one without a path, which brings the window forward.
    EXPECT_EQ(ParseHandOverRecord("")->path, std::nullopt);
    // A relative path makes no request at all.
    EXPECT_FALSE(ParseHandOverRecord("[open(\"a.mp3\")]"));
}

// Runs the event loop until `done` holds or `seconds` have passed.
bool PumpUntil(const std::function<bool()>& done, int seconds) {
    // The deadline is checked before each round, so a condition that never holds returns false
    // after about `seconds`.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        // Pending wx events are handled first, then Yield lets the toolkit deliver socket and
        // window events. The 2 ms sleep keeps the wait from spinning at full speed.
        wxTheApp->ProcessPendingEvents();
        wxTheApp->Yield(true);
        wxMilliSleep(2);
    }
    return true;
}

// A client of the socket at `path`, closed on exec so that no second start
// inherits it.
files::UniqueFd ConnectTo(const std::string& path) {
    // SOCK_CLOEXEC closes the descriptor in children on exec.
    files::UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // address is zero-filled and at most sun_path's size minus one byte is copied, so the path
    // always ends in a zero byte.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
    // A failed connect still returns the descriptor.
    EXPECT_EQ(connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << path;
    return fd;
}

// The process's resident memory in kB (VmRSS).
long ResidentKb() {
    // Reads /proc/self/status word by word until "VmRSS:"; the next word is the size in kB. Gives
    // -1 if the line is missing.
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word)
        if (word == "VmRSS:") {
            long kb = -1;
            status >> kb;
            return kb;
        }
    return -1;
}

TEST(GuiStartup, ReceiverRefusesAPeerOfAnotherUserBeforeReadingAnything) {
    struct Case {
        const char* name;
        std::optional<uid_t> peer;
        bool taken;
    };
    // me + 1 stands for any uid other than the test's own.
    const uid_t me = geteuid();
    const Case cases[] = {
        {"own user", me, true},
        {"another user", me + 1, false},
        {"unknown peer", std::nullopt, false},
    };
    // If this path were split at its inner closing, a second open of /etc/passwd would appear.
    // When the peer is accepted, opened must hold exactly this one string.
    const std::string hostile = "/m/a\")]\n[open(\"/etc/passwd\")].mp3";
    const std::string frame = FrameHandOver(MakeOpenRecord(hostile));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        std::atomic<long> unreadAtCheck{-1};
        std::vector<std::string> opened;
        int raised = 0;
        // The peer's id is asked once all it sends has come: every byte of
        // it is still unread then.
        InstanceServer server(
            [&](const wxString& path) { opened.push_back(path.utf8_string()); }, [&] { ++raised; },
            [&](int fd) -> std::optional<uid_t> {
                // Waits up to 400 × 5 ms = 2 s until the whole frame is pending on the socket. It
                // then notes how much is unread and answers with the case's uid.
                int unread = 0;
                for (int i = 0; i < 400 && ioctl(fd, FIONREAD, &unread) == 0 && size_t(unread) < frame.size(); ++i)
                    wxMilliSleep(5);
                unreadAtCheck = unread;
                return c.peer;
            });
        ASSERT_TRUE(server.Listen(dir.Path()));
        std::atomic<bool> done{false};
        HandOverOutcome outcome = HandOverOutcome::NoInstance;
        // SendHandOver blocks until it gets an answer, so it runs on its own thread while the main
        // thread pumps the loop the server depends on.
        std::thread client([&] {
            outcome = SendHandOver(InstanceSocketPath(dir.Path()), MakeOpenRecord(hostile), std::chrono::seconds(5));
            done = true;
        });
        EXPECT_TRUE(PumpUntil([&] { return done.load(); }, 20));
        client.join();
        // Gives the server's open and raise callbacks time to run after the client has its answer.
        test::LetTheWindowsRun(5);
        // Every byte of the frame was still unread when the uid was asked, which shows the server
        // reads nothing before checking the peer.
        EXPECT_EQ(unreadAtCheck, static_cast<long>(frame.size()));
        EXPECT_EQ(outcome, c.taken ? HandOverOutcome::Taken : HandOverOutcome::NoAnswer);
        EXPECT_EQ(opened, c.taken ? std::vector<std::string>{hostile} : std::vector<std::string>{});
        EXPECT_EQ(raised, c.taken ? 1 : 0);
        // A refused peer is counted once and gets no answer, so its client reports NoAnswer.
        EXPECT_EQ(server.RefusedCount(), c.taken ? 0 : 1);
    }
}

TEST(GuiStartup, AHandOverNobodyTakesIsLeftToTheStartAndNeverOpensLater) {
    struct Case {
        const char* name;
        bool listening;
    };
    for (const Case& c : {Case{"nobody listens", false}, Case{"the window never takes it", true}}) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        std::vector<std::string> opened;
        // Its window gives a record up after 300 ms; the event loop does
        // not run while the start waits.
        InstanceServer server([&](const wxString& path) { opened.push_back(path.utf8_string()); }, [] {},
                              PeerUidOfSocket, HandOverTimes{std::chrono::seconds(1), std::chrono::milliseconds(300)});
        if (c.listening) {
            ASSERT_TRUE(server.Listen(dir.Path()));
        }
        // Called on the main thread without pumping the loop, so a listening server never takes
        // the records in time. Both paths come back in left, for the start to open itself.
        const HandOverResult result = HandOverToRunningInstance(dir.Path(), {"/m/a.mp3", "/m/b.mp3"});
        EXPECT_FALSE(result.reached);
        EXPECT_EQ(result.left, (std::vector<std::string>{"/m/a.mp3", "/m/b.mp3"}));
        // The tasks of the records given up run now, and take nothing.
        test::LetTheWindowsRun(10);
        EXPECT_TRUE(opened.empty());
        // One dropped record per path when a server listened; nothing when no server was there.
        EXPECT_EQ(server.DroppedCount(), c.listening ? 2 : 0);
    }
}

// A running instance in this process, as the application sets it up, with
// its private folder and settings file in a scratch folder that the child
// processes find through XDG_RUNTIME_DIR and XDG_CONFIG_HOME.
struct RunningInstance {
    // Members are built in declaration order: dir and env come first, so the folders and XDG
    // variables exist before settings and session are made.
    ScratchDir dir;
    EnvGuard env;
    std::string folder;
    std::unique_ptr<SettingsStore> settings;
    test::RecordingUserInterface ui;
    std::unique_ptr<EditorSession> session;
    wxSingleInstanceChecker checker;
    int raised = 0;
    std::unique_ptr<InstanceServer> server;

    RunningInstance() {
        const std::string runtime = dir.File("run");
        // The runtime folder must be 0700. The instance-folder test shows that a runtime folder
        // open to others is passed over for one in /tmp.
        mkdir(runtime.c_str(), 0700);
        env.Set("XDG_RUNTIME_DIR", runtime.c_str());
        env.Set("XDG_CONFIG_HOME", dir.File("config").c_str());
        // This matches what InstanceDirectory gives for a closed runtime folder, so the children
        // find the same socket.
        folder = runtime + "/miravel-editor";
        mkdir(folder.c_str(), 0700);
        // DefaultPath is asked only after XDG_CONFIG_HOME is set, so the settings file lies in the
        // scratch folder.
        settings = std::make_unique<SettingsStore>(SettingsStore::DefaultPath());
        session = std::make_unique<EditorSession>(*settings, &ui);
        session->MainFrame().Show();
        EXPECT_TRUE(checker.Create(kInstanceLockName, wxString::FromUTF8(folder)));
        // The folder is new, so no other instance can hold the lock there.
        EXPECT_FALSE(checker.IsAnotherRunning());
        // The server opens each handed path in this session and counts each request to raise the
        // window.
        server = std::make_unique<InstanceServer>([this](const wxString& path) { session->Open(path); },
                                                  [this] { ++raised; });
        EXPECT_TRUE(server->Listen(folder));
    }
    ~RunningInstance() {
        // The server goes first: its callbacks capture this and call into session.
        server.reset();
        session.reset();
    }

    // Runs the built editor once for each of `starts` (its arguments), all
    // at once, while this instance answers.
    std::vector<RunResult> SecondStarts(const std::vector<std::vector<std::string>>& starts) {
        // Each thread writes only its own slot, so the vector needs no lock.
        std::vector<RunResult> results(starts.size());
        std::atomic<size_t> done{0};
        std::vector<std::thread> children;
        for (size_t i = 0; i < starts.size(); ++i)
            children.emplace_back([&, i] {
                std::vector<std::string> argv{MIRAVEL_EDITOR_PATH};
                argv.insert(argv.end(), starts[i].begin(), starts[i].end());
                results[i] = RunProgram(argv, 60);
                ++done;
            });
        // The children's hand-overs are taken only through events, so the main thread must pump
        // while they run, or every start would wait for nothing.
        PumpUntil([&] { return done == starts.size(); }, 120);
        for (std::thread& child : children) child.join();
        // Opens requested by the last starts may still be queued after every child has exited.
        test::LetTheWindowsRun();
        return results;
    }
    // One start, run through the same path as many.
    RunResult SecondStart(const std::vector<std::string>& args) { return SecondStarts({args})[0]; }
};

TEST(GuiStartup, SecondStartHandsItsFilesToTheRunningInstanceAndEnds) {
    RunningInstance first;
    // Quotes, brackets and the record's own closing in the file's name.
    const std::string tone = first.dir.File("tone \")] [open(\"x\")].mp3"), plain = first.dir.File("plain.mp3");
    ASSERT_TRUE(MakeSoundFile(tone, {"1", "sine", "440"}));
    ASSERT_TRUE(MakeSoundFile(plain, {"1", "sine", "440"}));

    const RunResult run = first.SecondStart({tone, plain});
    EXPECT_EQ(run.exitStatus, 0) << test::Describe(run);
    // Both files open, in the order they were given on the command line.
    EXPECT_EQ(OpenPaths(*first.session), (std::vector<std::string>{tone, plain}));
    // The record travels on the connection: nothing in the shared store.
    EXPECT_EQ(first.settings->GetProfileString(kDdeSection, kDdeCommandValue, "?"), "?");
    // The child runs as the same user, so nothing is refused.
    EXPECT_EQ(first.server->RefusedCount(), 0);

    // Without a file: it ends once the window came to the front, and
    // nothing more opens.
    const int raisedBefore = first.raised;
    const RunResult bare = first.SecondStart({});
    EXPECT_EQ(bare.exitStatus, 0) << test::Describe(bare);
    EXPECT_EQ(OpenPaths(*first.session).size(), 2u);
    EXPECT_EQ(first.raised, raisedBefore + 1);
}

TEST(GuiStartup, TwentySecondStartsAtOnceOpenTwentyFiles) {
    RunningInstance first;
    const std::string tone = first.dir.File("tone.mp3");
    ASSERT_TRUE(MakeSoundFile(tone, {"1", "sine", "440"}));
    // The encoded sound is read once and written twenty times, instead of making each file
    // separately.
    const std::vector<uint8_t> bytes = test::ReadAll(tone);
    std::vector<std::string> files;
    std::vector<std::vector<std::string>> starts;
    for (int i = 0; i < 20; ++i) {
        files.push_back(first.dir.File("tone" + std::to_string(i) + ".mp3"));
        test::WriteAll(files.back(), bytes);
        starts.push_back({files.back()});
    }
    const std::vector<RunResult> runs = first.SecondStarts(starts);
    for (size_t i = 0; i < runs.size(); ++i) EXPECT_EQ(runs[i].exitStatus, 0) << files[i] << test::Describe(runs[i]);
    // A child may exit before its file is open, so this pumps until all twenty have arrived or 30
    // s have passed.
    PumpUntil([&] { return OpenPaths(*first.session).size() >= files.size(); }, 30);
    std::vector<std::string> open = OpenPaths(*first.session);
    // Concurrent starts arrive in any order, so both lists are sorted before comparing.
    std::sort(open.begin(), open.end());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(open, files);
}

TEST(GuiStartup, StalledAndOversizedClientsNeitherDelayAHandOverNorFillMemory) {
    RunningInstance first;
    const std::string tone = first.dir.File("tone.mp3");
    ASSERT_TRUE(MakeSoundFile(tone, {"1", "sine", "440"}));
    // Lets the window finish its start-up work before the baseline memory is read.
    test::LetTheWindowsRun(5);
    const long residentBefore = ResidentKb();

    // Nine bytes claiming 4 GB, wx's IPC opening claiming a topic of 4 GB,
    // a frame that stops halfway, and a client that sends nothing: all
    // connected, none of them ever finishing.
    const std::string hostile[] = {
        std::string(kHandOverTag) + "\xff\xff\xff\xff" + "x",
        std::string("\n\xff\xff\xff\xff", 5),
        FrameHandOver(MakeOpenRecord(tone)).substr(0, 20),
        "",
    };
    std::vector<files::UniqueFd> clients;
    for (const std::string& bytes : hostile) {
        clients.push_back(ConnectTo(InstanceSocketPath(first.folder)));
        // MSG_NOSIGNAL turns a send on a closed connection into an error return instead of
        // SIGPIPE, which would end the test process.
        EXPECT_EQ(send(clients.back().get(), bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
    }

    // A hand-over meanwhile, as a second start makes it.  Should the
    // receiver hang on a client, the clients hang up after 20 s, so that
    // the test ends.
    std::atomic<bool> done{false}, pumped{false};
    HandOverResult result;
    std::chrono::steady_clock::duration took{};
    std::thread handOver([&] {
        const auto start = std::chrono::steady_clock::now();
        result = HandOverToRunningInstance(first.folder, {tone});
        took = std::chrono::steady_clock::now() - start;
        done = true;
    });
    std::thread hangUp([&] {
        // Waits up to 2000 × 10 ms = 20 s for the main thread's pump to finish. If it does not
        // finish, shutting down the clients gives a hung receiver an end of file.
        for (int i = 0; i < 2000 && !pumped; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!pumped)
            for (const files::UniqueFd& fd : clients) shutdown(fd.get(), SHUT_RDWR);
    });
    PumpUntil([&] { return done.load(); }, 60);
    pumped = true;
    hangUp.join();
    handOver.join();
    EXPECT_TRUE(result.reached);
    EXPECT_TRUE(result.left.empty());
    // The hand-over took under a second, although four connections before it never completed.
    EXPECT_LT(took, std::chrono::seconds(1));

    // Each of them is dropped by its own deadline: its end of the
    // connection reads the close.
    for (size_t i = 0; i < clients.size(); ++i) {
        // A zero timeout makes poll a quick check inside the pump; the socket becomes readable
        // once the server closes its end.
        pollfd p{clients[i].get(), POLLIN, 0};
        EXPECT_TRUE(PumpUntil([&] { return poll(&p, 1, 0) == 1; }, 5)) << "client " << i;
        char byte = 0;
        // recv gives 0 on an orderly close or -1 on an error such as a reset. Any data byte would
        // make it 1 and fail the check.
        EXPECT_LE(recv(clients[i].get(), &byte, 1, MSG_DONTWAIT), 0) << "client " << i;
    }
    // One drop per hostile client, four in all.
    EXPECT_EQ(first.server->DroppedCount(), 4);
    PumpUntil([&] { return OpenPaths(*first.session).size() == 1; }, 10);
    EXPECT_EQ(OpenPaths(*first.session), std::vector<std::string>{tone});
    // Memory may grow by less than 50 × 1024 kB, far below the 4 GB the claimed lengths would
    // need.
    EXPECT_LT(ResidentKb() - residentBefore, 50 * 1024) << "kB more than before";
}

TEST(GuiStartup, WithoutADisplayTheEditorSaysSoInTheLocalesLanguage) {
    struct Case {
        const char* lang;
        const char* firstLine;
    };
    const Case cases[] = {
        {"de_DE.UTF-8", "Miravel Editor kann nicht starten: keine Anzeige verfügbar."},
        {"fr_FR.UTF-8", "Miravel Editor ne peut pas démarrer : aucun affichage n'est disponible."},
        {"en_US.UTF-8", "Miravel Editor cannot start: no display is available."},
    };
    for (const Case& c : cases) {
        // env removes LC_ALL and both display variables, then starts the editor with only LANG
        // choosing the language.
        const RunResult run = RunProgram({"env", "-u", "LC_ALL", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY",
                                          std::string("LANG=") + c.lang, MIRAVEL_EDITOR_PATH});
        EXPECT_NE(run.exitStatus, 0) << c.lang;
        // Only the first line of the error output is compared.
        EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.firstLine) << test::Describe(run);
    }
}

TEST(StartupInstanceFolder, OnlyAFolderOfTheUsersOwnClosedToOthersIsUsed) {
    ScratchDir dir;
    const std::string open = dir.File("open"), linked = dir.File("linked"), fresh = dir.File("fresh"),
                      file = dir.File("file"), closed = dir.File("closed");
    mkdir(open.c_str(), 0755);
    // mkdir's mode is reduced by the umask, so chmod sets exactly 0755.
    chmod(open.c_str(), 0755);
    mkdir(closed.c_str(), 0700);
    // A link to a private folder is still refused.
    ASSERT_EQ(symlink(closed.c_str(), linked.c_str()), 0);
    ASSERT_EQ(RunProgram({"touch", file}).exitStatus, 0);
    struct Case {
        std::string path;
        bool safe;
    };
    // A folder that does not exist is created and accepted. One whose parent is missing is
    // refused, and is not created.
    for (const Case& c : {Case{fresh, true}, Case{closed, true}, Case{open, false}, Case{linked, false},
                          Case{file, false}, Case{dir.File("missing/deeper"), false}}) {
        EXPECT_EQ(PrivateDirectory(c.path), c.safe) << c.path;
    }
    struct stat st {};
    ASSERT_EQ(stat(fresh.c_str(), &st), 0);
    // The folder PrivateDirectory made has mode 0700.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A runtime folder open to others is passed over for the one in /tmp.
    EnvGuard env;
    env.Set("XDG_RUNTIME_DIR", open.c_str());
    // The fallback in /tmp carries the effective uid, so each user gets a folder of their own.
    EXPECT_EQ(InstanceDirectory(), "/tmp/miravel-editor-" + std::to_string(geteuid()));
    env.Set("XDG_RUNTIME_DIR", closed.c_str());
    EXPECT_EQ(InstanceDirectory(), closed + "/miravel-editor");
}

TEST(GuiStartup, FileOpenStartsInTheFolderOfTheLastFileOpened) {
    struct Case {
        const char* path;
        const char* folder;
    };
    // The folder is everything up to and including the last slash. No slash gives an empty string;
    // a trailing slash keeps the whole path.
    for (const Case& c : {Case{"/music/a.mp3", "/music/"}, Case{"/a.mp3", "/"}, Case{"a.mp3", ""},
                          Case{"/music/sub/", "/music/sub/"}})
        EXPECT_EQ(FolderOfChosenPath(c.path), c.folder) << c.path;

    ScratchDir dir;
    const std::string tone = dir.File("tone.mp3");
    ASSERT_TRUE(MakeSoundFile(tone, {"1", "sine", "440"}));
    SettingsStore settings{kSettingsInMemory};
    test::RecordingUserInterface ui;
    EditorSession session(settings, &ui);
    session.MainFrame().Show();
    std::vector<wxString> startFolders, filters;
    // Stands in for the file dialog: it records the filter and start folder it is given and always
    // chooses tone.
    BindFileOpen(session, [&](wxWindow&, const wxString& filter, const wxString& folder) -> std::optional<wxString> {
        startFolders.push_back(folder);
        filters.push_back(filter);
        return wxString::FromUTF8(tone);
    });
    // The first Open has no remembered folder. The second starts in the folder of the file the
    // first one opened.
    for (int i = 0; i < 2; ++i) test::SendCommand(session.MainFrame(), wxID_OPEN);
    ASSERT_EQ(startFolders.size(), 2u);
    EXPECT_EQ(startFolders[0], "");
    EXPECT_EQ(startFolders[1], wxString::FromUTF8(dir.Path() + "/"));
    EXPECT_EQ(settings.GetProfileString(kSettingsSection, kDefaultDirValue, ""), dir.Path() + "/");
    EXPECT_EQ(filters[0], "MPEG Layer 3 audio files (MP3)|*.mp3;*.l3;*.wav;*.rif");
    // Opening the same path twice leaves a single document.
    EXPECT_EQ(OpenPaths(session), std::vector<std::string>{tone});
}

TEST(GuiStartup, FilesDroppedOnTheMainWindowOpenAndJoinTheRecentList) {
    ScratchDir dir;
    const std::string a = dir.File("a.mp3"), b = dir.File("b.mp3");
    ASSERT_TRUE(MakeSoundFile(a, {"1", "sine", "440"}));
    ASSERT_TRUE(MakeSoundFile(b, {"1", "sine", "440"}));
    SettingsStore settings{kSettingsInMemory};
    test::RecordingUserInterface ui;
    {
        EditorSession session(settings, &ui);
        session.MainFrame().Show();
        auto* target = dynamic_cast<wxFileDropTarget*>(session.MainFrame().GetDropTarget());
        ASSERT_NE(target, nullptr);
        wxArrayString files;
        files.Add(wxString::FromUTF8(a));
        files.Add(wxString::FromUTF8(b));
        EXPECT_TRUE(target->OnDropFiles(10, 10, files));
        EXPECT_EQ(OpenPaths(session), (std::vector<std::string>{a, b}));
        // Both files opened without any message to the user.
        EXPECT_TRUE(ui.messages.empty());
    }
    // The next run lists them, the last opened first.
    EXPECT_EQ(settings.GetProfileString(kRecentFileSection, "File1", ""), b);
    EXPECT_EQ(settings.GetProfileString(kRecentFileSection, "File2", ""), a);
    EditorSession next(settings, &ui);
    wxFileHistory* history = next.Documents().GetFileHistory();
    ASSERT_EQ(history->GetCount(), 2u);
    EXPECT_EQ(history->GetHistoryFile(0).utf8_string(), b);
    // The history holds at most five files.
    EXPECT_EQ(history->GetMaxFiles(), 5u);
}

}  // namespace
}  // namespace miravel
