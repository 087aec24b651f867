/*
 * Fills the limits by position, so both brace lists must follow the field order.
 */
#include "text/diagram_limits.h"

DiagramLimits DiagramLimits::original() { return {130, 8, 3, 10, 10}; }

DiagramLimits DiagramLimits::none() { return {kNone, kNone, kNone, kNone, kNone}; }

DiagramLimits DiagramLimits::choose(bool noLimits) { return noLimits ? none() : original(); }
