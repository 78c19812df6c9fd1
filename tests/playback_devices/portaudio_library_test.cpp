// PortAudio loaded at run time: this program does not link PortAudio, so
// the library must come in only when the first PortAudioOutput is made, and
// with every function found.  A library that is missing or lacks a function
// is reported in one line naming it, and the device built on it offers no
// output device: every play shows "No valid audio devices!" and ends, as
// with no sound server at all.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

#include "playback/portaudio_library.h"
#include "playback/portaudio_output.h"
#include "tests/playback/playback_fixture.h"
#include "tests/playback_devices/audio_support.h"

namespace miravel::playback_test {
namespace {

// Whether the process has PortAudio mapped, without loading it.
bool PortAudioMapped() {
    void* handle = dlopen(PortAudioLibrary::kSoname, RTLD_NOW | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
}

// Why `library` could not be loaded; empty when it was.
std::string WhyNotLoaded(const PortAudioLibrary& library) {
    return library.Loaded() ? std::string() : library.Functions().failure().reason;
}

TEST(PortAudioLibrary, LoadedOnlyWhenTheFirstOutputIsMade) {
    ASSERT_FALSE(PortAudioMapped()) << "PortAudio was loaded at start-up";
    {
        PortAudioOutput output;
        EXPECT_TRUE(PortAudioMapped());
        EXPECT_EQ(output.InitResult(), kWaveOk) << output.ErrorText(output.InitResult());
    }
    const PortAudioLibrary& shared = PortAudioLibrary::Shared();
    EXPECT_TRUE(shared.Loaded()) << WhyNotLoaded(shared);
    EXPECT_TRUE(shared.Functions().ok());  // the table, no failure
    // The same library for every caller.
    EXPECT_EQ(&PortAudioLibrary::Shared(), &shared);
    // ALSA's functions are found through PortAudio, for quieting its errors.
    EXPECT_NE(shared.FindSymbol("snd_lib_error_set_handler"), nullptr);
}

struct BrokenLibrary {
    const char* test;
    const char* soname;
    const char* named;  // what the error text must name
};
void PrintTo(const BrokenLibrary& c, std::ostream* os) { *os << c.soname; }

class PortAudioLibraryBroken : public ::testing::TestWithParam<BrokenLibrary> {};

TEST_P(PortAudioLibraryBroken, SaysWhyAndOffersNoDevice) {
    const BrokenLibrary& c = GetParam();
    const PortAudioLibrary library(c.soname);
    EXPECT_FALSE(library.Loaded());
    const std::string why = WhyNotLoaded(library);
    EXPECT_NE(why.find(c.named), std::string::npos) << why;
    EXPECT_EQ(why.find('\n'), std::string::npos) << why;
    EXPECT_EQ(library.FindSymbol("Pa_Initialize"), nullptr);

    PortAudioOutput output(library);
    EXPECT_EQ(output.InitResult(), kWaveNoLibrary);
    EXPECT_EQ(output.DeviceCount(), 0u);
    std::string name;
    EXPECT_FALSE(output.GetDeviceName(0, name));
    NoticeLog log;
    std::unique_ptr<WaveOutDevice> device;
    const WaveResult r = output.Open(0, 44100, &log, device);
    EXPECT_EQ(r, kWaveNoLibrary);
    EXPECT_FALSE(device);
    EXPECT_TRUE(log.Snapshot().empty());
    const std::string text = output.ErrorText(r);
    EXPECT_NE(text.find(why), std::string::npos) << text;
    EXPECT_LE(text.size(), 256u);
    // PortAudio's own errors have no text without PortAudio.
    EXPECT_NE(output.ErrorText(paInvalidDevice).find("Unknown"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Cases, PortAudioLibraryBroken,
                         ::testing::Values(BrokenLibrary{"Missing", "libmiravel-no-such-library.so.2",
                                                       "libmiravel-no-such-library"},
                                         // A library that loads but is not PortAudio.
                                         BrokenLibrary{"NotPortAudio", "libm.so.6", "Pa_Initialize"}),
                         [](const ::testing::TestParamInfo<BrokenLibrary>& param) { return param.param.test; });

TEST(PortAudioLibrary, WithoutTheLibraryEveryPlayShowsNoDeviceOnceAndEnds) {
    const std::string path = playtest::ToneFile22k();
    ASSERT_FALSE(path.empty());
    const PortAudioLibrary missing("libmiravel-no-such-library.so.2");
    PortAudioOutput output(missing);
    miravel::test::RecordingUserInterface ui;
    playtest::CountingView view;
    playtest::PlayDocument doc(ui, &output);
    ASSERT_TRUE(doc.Load(path));
    doc.SetPlaybackView(&view);
    for (size_t start = 1; start <= 2; ++start) {
        EXPECT_FALSE(doc.Play(0, 99));
        EXPECT_FALSE(doc.IsPlaying());
        ASSERT_EQ(ui.boxes.size(), start);
        EXPECT_EQ(ui.boxes.back().id, kStrNoAudioDevice);
    }
    EXPECT_FALSE(doc.DeviceOpen());
}

}  // namespace
}  // namespace miravel::playback_test
