// A private directory for a test's files.
#pragma once

#include <string>

namespace miravel::test {

// Made under TMPDIR (or /tmp) when constructed, removed with everything in
// it when destroyed.  A directory that cannot be made ends the process:
// there is nowhere safe to put the files.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

}  // namespace miravel::test
