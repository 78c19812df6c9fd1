// PortAudio with no sound server and no sound card: the device list may be
// empty, and opening anything fails cleanly with a text; nothing crashes or
// hangs.  Run with PULSE_SERVER pointing at a socket that does not exist.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "playback/portaudio_output.h"
#include "tests/playback_devices/audio_support.h"

namespace miravel::playback_test {
namespace {

TEST(PortAudioWithoutServer, OpenFailsCleanlyWithAText) {
    PortAudioOutput output;
    ASSERT_EQ(output.InitResult(), kWaveOk) << output.ErrorText(output.InitResult());
    const unsigned count = output.DeviceCount();
    std::printf("%u output devices\n", count);
    NoticeLog log;
    for (unsigned device = 0; device <= count; ++device) {
        std::string name;
        EXPECT_EQ(output.GetDeviceName(device, name), device < count) << "device " << device;
        for (uint32_t rate : {44100u, 8000u}) {
            std::unique_ptr<WaveOutDevice> d;
            const WaveResult r = output.Open(device, rate, &log, d);
            if (r == kWaveOk) {
                // A device that opens without a server plays nowhere, but
                // must still close.
                ASSERT_TRUE(d);
                EXPECT_EQ(d->Close(), kWaveOk);
                continue;
            }
            EXPECT_FALSE(d) << "device " << device;
            const std::string text = output.ErrorText(r);
            EXPECT_FALSE(text.empty());
            EXPECT_EQ(text.find("Unknown"), std::string::npos) << r << ": " << text;
            std::printf("device %u (%s) at %u Hz: %d %s\n", device, name.c_str(), rate, r, text.c_str());
        }
    }
    // Past the end of the list: our own refusal.
    std::unique_ptr<WaveOutDevice> d;
    EXPECT_EQ(output.Open(count, 44100, &log, d), kWaveBadDevice);
    EXPECT_FALSE(d);
    for (const Notice& n : log.Snapshot()) EXPECT_NE(n.notice, WaveNotice::Done);
}

// Objects come and go: PortAudio stays usable while any of them lives, and
// an open device outlives the output that opened it.
TEST(PortAudioWithoutServer, ReferencesAreCountedPerObject) {
    auto first = std::make_unique<PortAudioOutput>();
    {
        PortAudioOutput second;
        EXPECT_EQ(second.InitResult(), kWaveOk);
        EXPECT_EQ(second.DeviceCount(), first->DeviceCount());
    }
    EXPECT_EQ(first->InitResult(), kWaveOk);
    std::unique_ptr<WaveOutDevice> d;
    NoticeLog log;
    const bool opened = first->DeviceCount() > 0 && first->Open(0, 44100, &log, d) == kWaveOk;
    first.reset();
    if (opened) {
        EXPECT_EQ(d->Close(), kWaveOk);
    }
    PortAudioOutput third;
    EXPECT_EQ(third.InitResult(), kWaveOk);
    std::printf("a device opened without a server: %s\n", opened ? "yes" : "no");
}

}  // namespace
}  // namespace miravel::playback_test
