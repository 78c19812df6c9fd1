/*
 * Reads, writes and compares whole files for tests, and lists a folder's names so that a test can
 * see what a save left beside its target. A file that cannot be read or written is reported
 * through gtest. ReadAllText builds on ReadAll, and TemporaryFileNextTo builds on FolderNames.
 */
#include "tests/support/file_bytes.h"

#include <dirent.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include <gtest/gtest.h>

namespace miravel::test {

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << "cannot read " << path;
    // The iterator pair copies every byte up to end of file. A stream that did not open yields
    // none, so a failed read returns an empty vector after recording the failure.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string ReadAllText(const std::string& path) {
    const std::vector<uint8_t> bytes = ReadAll(path);
    return {bytes.begin(), bytes.end()};
}

void WriteAll(const std::string& path, const std::vector<uint8_t>& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    out.close();
    // Closing first makes an error while flushing show in out.good(). ASSERT_TRUE only returns
    // from this function; the caller goes on.
    ASSERT_TRUE(out.good()) << "cannot write " << path;
}

bool SameFileContents(const std::string& a, const std::string& b) {
    std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
    if (!fa || !fb) return false;
    std::vector<char> ba(1 << 20), bb(1 << 20);
    for (;;) {
        fa.read(ba.data(), static_cast<std::streamsize>(ba.size()));
        fb.read(bb.data(), static_cast<std::streamsize>(bb.size()));
        const std::streamsize na = fa.gcount(), nb = fb.gcount();
        // Each read fills a whole block until the end, so a count differs only at the end. For
        // example, files of 5 and 6 bytes give counts 5 and 6 on the first pass and return false.
        if (na != nb || std::memcmp(ba.data(), bb.data(), static_cast<size_t>(na)) != 0) return false;
        // Zero from both reads means both ended with every earlier block equal, so two empty files
        // compare equal.
        if (na == 0) return true;
    }
}

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (const dirent* e = ::readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
        ::closedir(d);
    }
    // readdir gives names in no set order, and sorting makes lists comparable. A folder that
    // cannot be opened gives an empty list.
    std::sort(names.begin(), names.end());
    return names;
}

bool TemporaryFileNextTo(const std::string& path) {
    const size_t slash = path.rfind('/');
    // A path without a slash is looked up in the current directory.
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    for (const std::string& name : FolderNames(folder))
        if (name[0] == '.') return true;
    return false;
}

}  // namespace miravel::test
