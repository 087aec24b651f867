#include "support/version.h"

// The build passes the version of project() to this file alone, so that a new
// version needs no other change.
#ifndef ZORVANTE_VERSION
#error "the build defines ZORVANTE_VERSION"
#endif

const char* const kZorvanteVersion = ZORVANTE_VERSION;
