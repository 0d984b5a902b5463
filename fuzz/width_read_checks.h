#pragma once
// What any column-width file, binary or text, must give a grid whatever
// its bytes: a read that says what became of the file, no more widths than
// the grid has columns, and only widths a column can take.
#include "platform/window_files.h"

#include <cstdlib>

namespace fuzz {

inline void checkWidthRead(const platform::CellWidthRead& read, int columns, int maxWidth) {
    using Status = platform::CellWidthRead::Status;
    if (read.status == Status::Missing) std::abort();
    if (read.status == Status::Rejected && !read.widths.isEmpty()) std::abort();
    if (read.widths.size() > columns) std::abort();
    for (const int w : read.widths)
        if (w < -1 || w > maxWidth) std::abort();
}

} // namespace fuzz
