// The one way a run reports a fatal error: "** ", the message, ".\n" and
// "** Processing terminated.\n" on standard error. The caller then ends the
// run with status 2.
#pragma once

#include <string>

void reportFatal(const std::string& message);
