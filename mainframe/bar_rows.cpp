// Bars into rows.
#include "mainframe/bar_rows.h"

namespace miravel {

std::vector<int> WrapIntoRows(const std::vector<int>& widths, int available) {
    std::vector<int> rows;
    int row = 0, used = 0;
    for (int width : widths) {
        // The used > 0 test keeps a bar wider than the whole width from opening an empty row
        // first. Example: widths 50, 60, 40 with 100 available give rows 0, 1, 1.
        if (used > 0 && used + width > available) {
            ++row;
            used = 0;
        }
        rows.push_back(row);
        used += width;
    }
    return rows;
}

}  // namespace miravel
