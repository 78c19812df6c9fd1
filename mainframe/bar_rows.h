// How the bars above the documents share the window's width: in their
// order, one row as long as they fit, continuing on a new row where the
// next bar would run past the window's edge (as a row of bands breaks when
// the window is too narrow).  Hidden bars keep their share, so hiding and
// showing a bar moves no other bar.
#pragma once

#include <vector>

namespace miravel {

// The row of each bar, from the bars' widths and the width available.
std::vector<int> WrapIntoRows(const std::vector<int>& widths, int available);

}  // namespace miravel
