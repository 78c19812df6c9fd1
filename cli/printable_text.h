// Text from outside the program (marker names read from a file, file names
// given by the user) made safe to print on a terminal: a crafted name must
// not move the cursor, retitle the window or ring the bell, and must not
// break the one-line rule of the error messages.
#pragma once

#include <string>
#include <string_view>

namespace miravel::cli {

// `bytes` with every byte that is not printable written as \xNN (two hex
// digits) and every backslash doubled.  Printable are the ASCII characters
// from space to '~' and well-formed UTF-8 sequences of characters from
// U+00A0 on; control characters (C0, DEL and the C1 range U+0080..U+009F),
// stray or overlong UTF-8 bytes and encoded surrogates are escaped, byte by
// byte.
std::string Printable(std::string_view bytes);

}  // namespace miravel::cli
