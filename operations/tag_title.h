// The title a file's tags give it, for naming the parts of a split: the
// ID3v2 title frame (TIT2, in Latin-1 or UTF-8 text) or else the ID3v1
// title.  Only what names a file is read; a tag this does not understand
// gives no title.
#pragma once

#include <string>

namespace miravel {

// The title of the file at `path`; empty when its tags give none.
std::string TagTitle(const std::string& path);

}  // namespace miravel
