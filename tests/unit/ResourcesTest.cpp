#include "platform/core/Resources.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace platform {
ResourceTable TestResources();
}

TEST(Resources, PackedAtBuildTimeAndFoundById)
{
    platform::InstallResourceTable(platform::TestResources());
    const auto packed = platform::FindResource(7);
    ASSERT_TRUE(packed.has_value());

    std::ifstream in(WDC_TEST_DATA_DIR "/packed_sample.txt", std::ios::binary);
    const std::string original((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(original.empty());

    EXPECT_EQ(platform::Uncompress(*packed, original.size() * 100 + 1048576), original);
    // A buffer too small for the text fails as zlib's uncompress does; one
    // just large enough does not; a stream cut short fails.
    EXPECT_FALSE(platform::Uncompress(*packed, original.size() - 1).has_value());
    EXPECT_EQ(platform::Uncompress(*packed, original.size()), original);
    EXPECT_FALSE(platform::Uncompress(packed->first(packed->size() - 1), 1 << 20).has_value());
    EXPECT_FALSE(platform::FindResource(8).has_value());

    platform::InstallResourceTable(platform::ProgramResources());
    EXPECT_FALSE(platform::FindResource(7).has_value());
}
