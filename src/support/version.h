// The project's version, the one of CMakeLists.txt's project() line, for
// every program's --version.
#pragma once

// For example "1.1.0".
extern const char* const kZorvanteVersion;
