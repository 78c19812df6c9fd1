// Whole files as bytes, for tests that build input files and check what
// the program wrote.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace miravel::test {

// The file's bytes; a file that cannot be opened is a test failure (and
// reads as empty).
std::vector<uint8_t> ReadAll(const std::string& path);
// The same bytes as text.
std::string ReadAllText(const std::string& path);
// Replaces the file's contents; a failed write is a test failure.
void WriteAll(const std::string& path, const std::vector<uint8_t>& data);
// True when both files open and hold the same bytes; compares in blocks, for
// files too large to read whole.
bool SameFileContents(const std::string& a, const std::string& b);
bool Exists(const std::string& path);
// The names in `folder` (without "." and ".."), sorted; what a save left
// next to its target shows here.
std::vector<std::string> FolderNames(const std::string& folder);
// True when a name in the folder of `path` begins with a dot, as a save's
// temporary file does: one that a finished or failed save left behind.
bool TemporaryFileNextTo(const std::string& path);

}  // namespace miravel::test
