// Encoded files made at test time from a sound sox synthesises, for tests
// that need what a real encoder writes.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace miravel::test {

// lame at 128 kbit/s, the encoder most tests use.
inline const std::vector<std::string> kLame128 = {"lame", "--quiet", "-b", "128"};

// Makes `out` from sox's synthesis at 44.1 kHz, 16-bit stereo (`synth`:
// what follows sox's "synth": length, wave, frequency, then any effects)
// through a wave file beside it (`out` + ".wav"), encoded by `encoder` (a
// command line to which the input and output file are added).  A failure
// names the program and what it said.
::testing::AssertionResult MakeSoundFile(const std::string& out, const std::vector<std::string>& synth,
                                         const std::vector<std::string>& encoder = kLame128);

// Makes `out`, music of plucked chords (1.5 s each) with `pauses` pauses of
// digital silence (`pauseSeconds` each) between them, at 44.1 kHz, 16-bit
// stereo without dither (so the pauses stay zeros), encoded by `encoder`.
::testing::AssertionResult MakeMusicWithPauses(const std::string& out, int pauses, double pauseSeconds,
                                               const std::vector<std::string>& encoder = kLame128);

}  // namespace miravel::test
