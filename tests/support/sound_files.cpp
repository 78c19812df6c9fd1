#include "tests/support/sound_files.h"

#include "tests/support/run_program.h"

namespace miravel::test {

::testing::AssertionResult MakeSoundFile(const std::string& out, const std::vector<std::string>& synth,
                                         const std::vector<std::string>& encoder) {
    const std::string wav = out + ".wav";
    std::vector<std::string> sox = {"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth"};
    sox.insert(sox.end(), synth.begin(), synth.end());
    const RunResult made = RunProgram(sox);
    if (made.exitStatus != 0) return ::testing::AssertionFailure() << "sox: " << Describe(made);
    std::vector<std::string> encode = encoder;
    encode.insert(encode.end(), {wav, out});
    const RunResult encoded = RunProgram(encode);
    if (encoded.exitStatus != 0) return ::testing::AssertionFailure() << encoder[0] << ": " << Describe(encoded);
    return ::testing::AssertionSuccess();
}

}  // namespace miravel::test
