#pragma once
#include <cstddef>

namespace platform {

// Asks the system to back a large block not yet written with large pages:
// it is then mapped a few megabytes at a time rather than a page of 4 KB
// per first write. Whatever the block holds stays as it is; a system
// without them, or a block too small for one, is left alone.
void preferLargePages(void* block, std::size_t bytes);

} // namespace platform
