#include "version.h"

#include <gtest/gtest.h>

#include <string>

// The printed text and the numbers come from the same project version.
TEST(Version, TextMatchesTheNumbers) {
    EXPECT_EQ(std::string(quarn_version),
              std::to_string(quarn_version_major) + "." + std::to_string(quarn_version_minor));
}
