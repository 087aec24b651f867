/*
 * Checks that both accepted names are recognised and that near misses fail with the exact message.
 */
#include "statespace/realisation.h"

#include <gtest/gtest.h>

namespace {

TEST(RealisationNamed, KnowsBothNames) {
  EXPECT_EQ(*realisationNamed("companion"), Realisation::kCompanion);
  EXPECT_EQ(*realisationNamed("factors"), Realisation::kFactors);
}

TEST(RealisationNamed, RefusesOthersNamingTheChoices) {
  // A capital, a missing letter and a trailing space must each fail: matching neither folds case
  // nor trims.
  for (const char* name : {"", "Factors", "factor", "companion "}) {
    const Result<Realisation> r = realisationNamed(name);
    ASSERT_FALSE(r.ok()) << name;
    EXPECT_EQ(r.error(), std::string("unknown realisation ") + name + " (companion or factors)");
  }
}

}  // namespace
