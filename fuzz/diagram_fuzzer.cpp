// Feeds arbitrary bytes as a diagram file through a whole run of the program,
// in process, and checks what every run must hold whatever the input: a known
// exit status, a MAT-file only after a reported success, a well-formed MAT-file
// of finite numbers only, the fatal text exactly when the status says fatal,
// the diagram file untouched and nothing else left in the working folder. A violation aborts, which
// the fuzzer (and the replay program) report as a crash.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

#include "driver/driver.h"

namespace {

std::string workDir;
std::string diagramPath;
std::string MATPath;

void removeWorkDir() {
  std::remove(MATPath.c_str());
  std::remove(diagramPath.c_str());
  rmdir(workDir.c_str());
}

[[noreturn]] void violated(const std::string& what, const std::string& out,
                           const std::string& err) {
  std::fprintf(stderr, "diagram_fuzzer: %s\n--- stdout of the run:\n%s--- stderr of the run:\n%s",
               what.c_str(), out.c_str(), err.c_str());
  std::abort();
}

bool readWhole(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

bool endsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

bool readInt32(const std::string& bytes, size_t& pos, int32_t& value) {
  if (bytes.size() - pos < 4) return false;
  uint32_t u = 0;
  for (int k = 3; k >= 0; --k) u = (u << 8) | static_cast<unsigned char>(bytes[pos + k]);
  std::memcpy(&value, &u, 4);
  pos += 4;
  return true;
}

// The Level 4 records a, b, c, d with the sizes of one state-space model, of
// finite numbers only, and nothing after them. Empty when the file is right, else what is wrong.
std::string MATFileProblem(const std::string& bytes) {
  const char* const names[] = {"a", "b", "c", "d"};
  int32_t rows[4], cols[4];
  size_t pos = 0;
  for (int r = 0; r < 4; ++r) {
    int32_t header[5];
    for (int32_t& field : header)
      if (!readInt32(bytes, pos, field)) return "truncated header of record " + std::to_string(r);
    rows[r] = header[1];
    cols[r] = header[2];
    if (header[0] != 0 || header[3] != 0 || header[4] != 2 || rows[r] < 0 || cols[r] < 0)
      return "bad header of record " + std::to_string(r);
    if (bytes.size() - pos < 2 || bytes.compare(pos, 2, std::string(names[r]) + '\0') != 0)
      return "record " + std::to_string(r) + " is not named " + names[r];
    pos += 2;
    const size_t count = static_cast<size_t>(rows[r]) * static_cast<size_t>(cols[r]);
    if ((bytes.size() - pos) / 8 < count) return "truncated data of record " + std::to_string(r);
    for (size_t k = 0; k < count; ++k, pos += 8) {
      uint64_t bits = 0;
      for (int b = 7; b >= 0; --b) bits = (bits << 8) | static_cast<unsigned char>(bytes[pos + b]);
      double value;
      std::memcpy(&value, &bits, 8);
      if (!std::isfinite(value)) return std::string("a number that is not finite in ") + names[r];
    }
  }
  if (pos != bytes.size()) return "bytes after the fourth record";
  const int32_t n = rows[0], Nr = cols[1], Nc = rows[2];
  if (cols[0] != n || rows[1] != n || cols[2] != n || rows[3] != Nc || cols[3] != Nr)
    return "record sizes do not form one state-space model";
  return "";
}

// Anything in the working folder but the diagram and the MAT-file.
std::string strayEntry() {
  DIR* dir = opendir(workDir.c_str());
  if (!dir) return "";
  std::string stray;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != ".." && name != "diagram.dia" && name != "out.mat") stray = name;
  }
  closedir(dir);
  return stray;
}

void check(int status, const std::string& input, const std::string& out, const std::string& err) {
  if (status < 0 || status > 2) violated("exit status " + std::to_string(status), out, err);
  const bool fatalText =
      err.compare(0, 3, "** ") == 0 && endsWith(err, ".\n** Processing terminated.\n");
  if ((status == 2) != fatalText) violated("standard error does not fit the status", out, err);
  if (status == 2 && err.find('\n') + 1 + std::strlen("** Processing terminated.\n") != err.size())
    violated("more than one fatal message", out, err);

  const std::string generated = "Generated state equations in file " + MATPath + "\n";
  const bool succeeded = status == 1 && endsWith(out, generated);
  if (status == 1 && !succeeded &&
      !endsWith(out, "State equations could not be generated\n  shucks!\n"))
    violated("an accepted diagram without a result line", out, err);

  std::string bytes;
  const bool MATExists = readWhole(MATPath, bytes);
  if (MATExists != succeeded)
    violated(MATExists ? "MAT-file without success" : "no MAT-file", out, err);
  if (MATExists) {
    const std::string problem = MATFileProblem(bytes);
    if (!problem.empty()) violated("MAT-file: " + problem, out, err);
  }

  std::string diagramNow;
  if (!readWhole(diagramPath, diagramNow) || diagramNow != input)
    violated("the diagram file was changed", out, err);
  const std::string stray = strayEntry();
  if (!stray.empty()) violated("left behind: " + stray, out, err);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/diagram-fuzz-XXXXXX";
  if (!mkdtemp(&pattern[0])) {
    std::perror("diagram_fuzzer: mkdtemp");
    std::abort();
  }
  workDir = pattern;
  diagramPath = workDir + "/diagram.dia";
  MATPath = workDir + "/out.mat";
  std::atexit(removeWorkDir);

  // The program's messages are captured in streams of its own; anything
  // written to the descriptor directly is not wanted in the fuzzer's log.
  const int devNull = open("/dev/null", O_WRONLY);
  if (devNull >= 0) {
    dup2(devNull, STDOUT_FILENO);
    close(devNull);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::remove(MATPath.c_str());
  {
    std::ofstream diagram(diagramPath, std::ios::binary | std::ios::trunc);
    diagram.write(input.data(), static_cast<std::streamsize>(input.size()));
    if (!diagram.flush()) {
      std::perror("diagram_fuzzer: cannot write the diagram file");
      std::abort();
    }
  }

  // Fresh streams, so that each run starts as a new process would.
  std::ostringstream out, err;
  const char* const argv[] = {"zorvante", diagramPath.c_str(), MATPath.c_str(), nullptr};
  const int status = runDriver(3, argv, out, err);

  check(status, input, out.str(), err.str());
  return 0;
}
