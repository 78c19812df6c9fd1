/*
 * Builds encoded sound files for tests in two kinds of step: sox synthesises a 44.1 kHz, 16-bit
 * stereo wave file beside `out`, then the encoder command turns it into `out`. Each step is one
 * RunProgram call. The first nonzero exit status ends the function with a gtest failure that names
 * the program and carries Describe's account of the run. MakeMusicWithPauses uses three sox runs
 * before encoding. The intermediate .wav files stay beside `out`, since nothing here removes them.
 */
#include "tests/support/sound_files.h"

#include "tests/support/run_program.h"

namespace miravel::test {

::testing::AssertionResult MakeSoundFile(const std::string& out, const std::vector<std::string>& synth,
                                         const std::vector<std::string>& encoder) {
    const std::string wav = out + ".wav";
    // "-n" is sox's null input, so the sound comes only from the synth effect whose arguments the
    // caller appends after "synth".
    std::vector<std::string> sox = {"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth"};
    sox.insert(sox.end(), synth.begin(), synth.end());
    const RunResult made = RunProgram(sox);
    if (made.exitStatus != 0) return ::testing::AssertionFailure() << "sox: " << Describe(made);
    std::vector<std::string> encode = encoder;
    // Input then output are appended, so kLame128 runs as "lame --quiet -b 128 out.wav out".
    encode.insert(encode.end(), {wav, out});
    const RunResult encoded = RunProgram(encode);
    // `encoder` must not be empty, because its first word names the program in the failure
    // message.
    if (encoded.exitStatus != 0) return ::testing::AssertionFailure() << encoder[0] << ": " << Describe(encoded);
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult MakeMusicWithPauses(const std::string& out, int pauses, double pauseSeconds,
                                               const std::vector<std::string>& encoder) {
    // -D: no dither, which would turn the pauses into noise of one bit.
    const std::vector<std::string> format = {"-D", "-r", "44100", "-c", "2", "-b", "16"};
    // "sox" goes first, then the format options, then the caller's arguments, so every run shares
    // one format and no dither.
    const auto sox = [&](std::vector<std::string> args) {
        args.insert(args.begin(), format.begin(), format.end());
        args.insert(args.begin(), "sox");
        return RunProgram(args);
    };
    const std::string chord = out + ".chord.wav", bars = out + ".bars.wav", wav = out + ".wav";
    const std::vector<std::string> pluck = {"synth", "1.5", "pluck", "C3", "pluck", "E3", "pluck", "G3", "vol", "0.6"};
    std::vector<std::string> chordArgs = {"-n", chord};
    chordArgs.insert(chordArgs.end(), pluck.begin(), pluck.end());
    // A chord and a pause, `pauses` times, then a last chord.
    std::vector<std::string> barsArgs = {"-n", bars};
    barsArgs.insert(barsArgs.end(), pluck.begin(), pluck.end());
    // "pad 0 p" adds p seconds of silence after the chord, and "repeat n-1" plays the padded chord
    // n times in all. With pauses 3 and pauseSeconds 2 this gives "pad 0 2.000000 repeat 2", which
    // is three chord-and-pause pairs, 10.5 s.
    barsArgs.insert(barsArgs.end(), {"pad", "0", std::to_string(pauseSeconds), "repeat", std::to_string(pauses - 1)});
    // The runs go in order: one chord, then the chord-and-pause bars, then bars followed by chord
    // joined into `wav`. The last chord ends the music without a trailing pause.
    for (const std::vector<std::string>& args :
         {chordArgs, barsArgs, std::vector<std::string>{bars, chord, wav}}) {
        const RunResult made = sox(args);
        if (made.exitStatus != 0) return ::testing::AssertionFailure() << "sox: " << Describe(made);
    }
    std::vector<std::string> encode = encoder;
    encode.insert(encode.end(), {wav, out});
    const RunResult encoded = RunProgram(encode);
    if (encoded.exitStatus != 0) return ::testing::AssertionFailure() << encoder[0] << ": " << Describe(encoded);
    return ::testing::AssertionSuccess();
}

}  // namespace miravel::test
