#include "support/version.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace {

// MAJOR.MINOR.PATCH as project() takes it; the programs print it as it is.
TEST(Version, IsThreeNumbers) {
  EXPECT_TRUE(
      std::regex_match(std::string(kZorvanteVersion), std::regex("[0-9]+\\.[0-9]+\\.[0-9]+")))
      << kZorvanteVersion;
}

}  // namespace
