// The one way a run reports a fatal error: "** ", the message, ".\n" and
// "** Processing terminated.\n" on `err`, standard error. The caller then ends the
// run with status 2.
#pragma once

#include <ostream>
#include <string>

void reportFatal(std::ostream& err, const std::string& message);
