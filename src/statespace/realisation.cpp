/*
 * Turns a realisation's name into its enum value by exact comparison, or into a failure.
 */
#include "statespace/realisation.h"

Result<Realisation> realisationNamed(const std::string& name) {
  if (name == "companion") return Realisation::kCompanion;
  if (name == "factors") return Realisation::kFactors;
  return Failure{"unknown realisation " + name + " (companion or factors)"};
}
