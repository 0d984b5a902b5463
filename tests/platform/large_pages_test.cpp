#include "platform/large_pages.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// The advice leaves every byte of a block as it was, written or not, at
// any size and alignment; no block at all is no fault.
TEST(LargePages, TheBlockKeepsWhatItHolds) {
    for (const std::size_t bytes : {std::size_t(0), std::size_t(100), std::size_t(5) << 20}) {
        std::vector<unsigned char> block(bytes + 1);
        for (std::size_t i = 0; i < block.size(); i += 4093)
            block[i] = static_cast<unsigned char>(1 + i % 251);
        platform::preferLargePages(block.data() + 1, bytes);
        for (std::size_t i = 0; i < block.size(); ++i)
            ASSERT_EQ(block[i], i % 4093 == 0 ? static_cast<unsigned char>(1 + i % 251) : 0) << i;
    }
    platform::preferLargePages(nullptr, std::size_t(8) << 20);
}

} // namespace
