// Linked into every program of the sanitizer build, so that a run started by
// hand or by any test fails the same way: leaks are checked, and the first
// report aborts, so that no exit status of the program's own can hide it.
// ASAN_OPTIONS and UBSAN_OPTIONS in the environment still take precedence.
extern "C" const char* __asan_default_options() {
  return "detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1:strict_string_checks=1";
}

extern "C" const char* __ubsan_default_options() {
  return "halt_on_error=1:abort_on_error=1:print_stacktrace=1";
}
