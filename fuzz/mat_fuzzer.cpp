// Feeds arbitrary bytes as a MAT-file to the tools' reader, through a file as
// zorvante-show and zorvante-plot read one, and checks what every read must
// hold whatever the bytes: a failure is one line saying why; what is read has
// as many numbers as its dimensions say, no name twice, a note for every name
// that was, no dimension past 2^31 - 1 and no more numbers than the file's
// bytes or the limit on compressed data allow; a system has sizes that fit
// together, its matrices are the variables a, b, c and d, and its signals get
// their names. A violation aborts, which the fuzzer (and the replay program)
// report as a crash; time and memory are watched by the fuzzer's own limits.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "system/mat_scan.h"
#include "system/signal_names.h"
#include "system/system_file.h"

namespace {

std::string workDir;
std::string matPath;

void removeWorkDir() {
  std::remove(matPath.c_str());
  rmdir(workDir.c_str());
}

[[noreturn]] void violated(const std::string& what) {
  std::fprintf(stderr, "mat_fuzzer: %s\n", what.c_str());
  std::abort();
}

// The numbers of `v`, checked against its head; how many.
uint64_t checkVariable(const MatVariable& v) {
  if (v.dims.size() < 2) violated(v.name + ": fewer than two dimensions");
  uint64_t count = 1;
  for (size_t dim : v.dims) {
    if (dim > 2147483647u) violated(v.name + ": a dimension past 2^31 - 1");
    count *= dim;  // at most 2^62 for the two that hold values
  }
  if (!v.hasValues) {
    if (!v.real.empty() || !v.imag.empty()) violated(v.name + ": numbers without values");
    return 0;
  }
  if (v.dims.size() != 2 || v.real.size() != count) violated(v.name + ": numbers unlike its size");
  if (v.imag.size() != (v.complex ? count : 0)) violated(v.name + ": imaginary parts amiss");
  return count;
}

void checkSystem(const SystemFile& file) {
  const StateSpace& system = *file.system;
  if (!checkSizes(system).ok()) violated("a system whose sizes do not fit");
  const Eigen::MatrixXd* matrices[] = {&system.a, &system.b, &system.c, &system.d};
  for (const MatVariable& v : file.variables) {
    if (v.name.size() != 1 || v.name[0] < 'a' || v.name[0] > 'd') continue;
    const Eigen::MatrixXd& m = *matrices[v.name[0] - 'a'];
    if (static_cast<size_t>(m.rows()) != v.rows() || static_cast<size_t>(m.cols()) != v.cols() ||
        !std::equal(v.real.begin(), v.real.end(), m.data(),
                    [](double x, double y) { return x == y || (x != x && y != y); })) {
      violated(v.name + " is not the system's matrix");
    }
  }
  const SignalNames names = defaultNames(system);
  if (names.states.size() != static_cast<size_t>(system.states()) ||
      names.inputs.size() != static_cast<size_t>(system.inputs()) ||
      names.outputs.size() != static_cast<size_t>(system.outputs())) {
    violated("signal names unlike the system's sizes");
  }
}

void checkRead(const Result<SystemFile>& read, const std::vector<MatVariable>& partial,
               size_t bytes) {
  if (!read.ok()) {
    if (read.error().empty() || read.error().find('\n') != std::string::npos) {
      violated("a failure that is not one line: '" + read.error() + "'");
    }
    for (const MatVariable& v : partial) checkVariable(v);
    return;
  }
  uint64_t numbers = 0;
  std::set<std::string> names;
  for (const MatVariable& v : read->variables) {
    numbers += checkVariable(v);
    if (!v.name.empty() && !names.insert(v.name).second) violated(v.name + " kept twice");
  }
  // Each number stored takes a byte at least, unless it was compressed.
  if (numbers > bytes + kMaxCompressedElements) violated("more numbers than the file can hold");
  for (const std::string& note : read->notes) {
    if (note.rfind("variable ", 0) != 0 ||
        note.find(" times; the last one is used") == std::string::npos) {
      violated("a note unlike the others: " + note);
    }
  }
  if (read->system) checkSystem(*read);
}

}  // namespace

// matio loses memory on some damaged files (the elements of a function
// handle it fails to read are freed without their insides): its own fault,
// which no check of ours can mend. Leaks of anything else still fail.
extern "C" const char* __lsan_default_suppressions() { return "leak:libmatio.so\n"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/mat-fuzz-XXXXXX";
  if (!mkdtemp(&pattern[0])) {
    std::perror("mat_fuzzer: mkdtemp");
    std::abort();
  }
  workDir = pattern;
  matPath = workDir + "/in.mat";
  std::atexit(removeWorkDir);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    std::ofstream file(matPath, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!file.flush()) {
      std::perror("mat_fuzzer: cannot write the MAT-file");
      std::abort();
    }
  }
  std::vector<MatVariable> partial;
  const Result<SystemFile> read = readSystemFile(matPath, &partial);
  checkRead(read, partial, size);
  return 0;
}
