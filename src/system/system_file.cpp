#include "system/system_file.h"

#include <fcntl.h>
#include <matio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <memory>

#include "system/mat_scan.h"

namespace {

// A sparse matrix is shown as a dense one only up to this many elements.
constexpr uint64_t kMaxDenseElements = 1 << 22;

// What matio reported during the current call. It has no other way of telling
// a damaged variable from the end of the file.
std::string matioComplaint;

void collectLog(int level, char* message) {
  if (level & (MATIO_LOG_LEVEL_ERROR | MATIO_LOG_LEVEL_CRITICAL | MATIO_LOG_LEVEL_WARNING)) {
    matioComplaint = message ? message : "error";
  }
}

struct MatCloser {
  void operator()(mat_t* mat) const { Mat_Close(mat); }
};
struct VarFreer {
  void operator()(matvar_t* var) const { Mat_VarFree(var); }
};
using MatHandle = std::unique_ptr<mat_t, MatCloser>;
using VarHandle = std::unique_ptr<matvar_t, VarFreer>;

std::string className(const matvar_t& var) {
  if (var.isLogical) return "logical";
  switch (var.class_type) {
    case MAT_C_CELL:
      return "cell";
    case MAT_C_STRUCT:
      return "struct";
    case MAT_C_OBJECT:
      return "object";
    case MAT_C_CHAR:
      return "char";
    case MAT_C_SPARSE:
      return "sparse";
    case MAT_C_SINGLE:
      return "single";
    case MAT_C_INT8:
      return "int8";
    case MAT_C_UINT8:
      return "uint8";
    case MAT_C_INT16:
      return "int16";
    case MAT_C_UINT16:
      return "uint16";
    case MAT_C_INT32:
      return "int32";
    case MAT_C_UINT32:
      return "uint32";
    case MAT_C_INT64:
      return "int64";
    case MAT_C_UINT64:
      return "uint64";
    case MAT_C_FUNCTION:
      return "function";
    case MAT_C_OPAQUE:
      return "opaque";
    case MAT_C_EMPTY:
    case MAT_C_DOUBLE:
      break;
  }
  return "double";
}

bool holdsNumbers(const matvar_t& var) {
  switch (var.class_type) {
    case MAT_C_CHAR:
    case MAT_C_SPARSE:
    case MAT_C_DOUBLE:
    case MAT_C_SINGLE:
    case MAT_C_INT8:
    case MAT_C_UINT8:
    case MAT_C_INT16:
    case MAT_C_UINT16:
    case MAT_C_INT32:
    case MAT_C_UINT32:
    case MAT_C_INT64:
    case MAT_C_UINT64:
      return true;
    default:
      return false;
  }
}

// Bytes of one stored element of `type`; 0 for a type that holds no numbers.
size_t typeBytes(matio_types type) {
  switch (type) {
    case MAT_T_INT8:
    case MAT_T_UINT8:
    case MAT_T_UTF8:
      return 1;
    case MAT_T_INT16:
    case MAT_T_UINT16:
    case MAT_T_UTF16:
      return 2;
    case MAT_T_INT32:
    case MAT_T_UINT32:
    case MAT_T_SINGLE:
    case MAT_T_UTF32:
      return 4;
    case MAT_T_DOUBLE:
    case MAT_T_INT64:
    case MAT_T_UINT64:
      return 8;
    default:
      return 0;
  }
}

template <typename T>
double at(const void* data, size_t k) {
  T value;
  std::memcpy(&value, static_cast<const char*>(data) + k * sizeof(T), sizeof(T));
  return static_cast<double>(value);
}

double element(const void* data, matio_types type, size_t k) {
  switch (type) {
    case MAT_T_INT8:
      return at<int8_t>(data, k);
    case MAT_T_UINT8:
    case MAT_T_UTF8:
      return at<uint8_t>(data, k);
    case MAT_T_INT16:
      return at<int16_t>(data, k);
    case MAT_T_UINT16:
    case MAT_T_UTF16:
      return at<uint16_t>(data, k);
    case MAT_T_INT32:
      return at<int32_t>(data, k);
    case MAT_T_UINT32:
    case MAT_T_UTF32:
      return at<uint32_t>(data, k);
    case MAT_T_SINGLE:
      return at<float>(data, k);
    case MAT_T_DOUBLE:
      return at<double>(data, k);
    case MAT_T_INT64:
      return at<int64_t>(data, k);
    case MAT_T_UINT64:
      return at<uint64_t>(data, k);
    default:
      return 0.0;
  }
}

// The product of the dimensions, or nothing when it overflows.
std::optional<uint64_t> elementCount(const matvar_t& var) {
  uint64_t count = 1;
  for (int k = 0; k < var.rank; ++k) {
    uint64_t dim = var.dims[k];
    if (dim != 0 && count > std::numeric_limits<uint64_t>::max() / 8 / dim) return std::nullopt;
    count *= dim;
  }
  return count;
}

// Copies `count` elements of one part (real or imaginary) of a full array.
bool copyPart(const void* data, matio_types type, uint64_t count, std::vector<double>& out) {
  if (count > 0 && (data == nullptr || typeBytes(type) == 0)) return false;
  out.resize(count);
  for (uint64_t k = 0; k < count; ++k) out[k] = element(data, type, k);
  return true;
}

bool copyFull(const matvar_t& var, uint64_t count, MatVariable& v) {
  size_t bytes = typeBytes(var.data_type);
  if (count > 0 && (bytes == 0 || var.nbytes / bytes < count)) return false;
  if (!var.isComplex) return copyPart(var.data, var.data_type, count, v.real);
  auto* parts = static_cast<const mat_complex_split_t*>(var.data);
  if (parts == nullptr) return count == 0;
  return copyPart(parts->Re, var.data_type, count, v.real) &&
         copyPart(parts->Im, var.data_type, count, v.imag);
}

// A sparse matrix as a dense one, column by column.
bool copySparse(const matvar_t& var, MatVariable& v) {
  const uint64_t rows = v.rows(), cols = v.cols();
  if (cols != 0 && rows > kMaxDenseElements / cols) return true;  // listed by its head line
  auto* sparse = static_cast<const mat_sparse_t*>(var.data);
  v.real.assign(rows * cols, 0.0);
  if (var.isComplex) v.imag.assign(rows * cols, 0.0);
  if (sparse == nullptr) return rows * cols == 0;
  if (sparse->njc < cols + 1 || (sparse->ndata > 0 && typeBytes(var.data_type) == 0)) return false;
  const void* re = sparse->data;
  const void* im = nullptr;
  if (var.isComplex && re != nullptr) {
    auto* parts = static_cast<const mat_complex_split_t*>(sparse->data);
    re = parts->Re;
    im = parts->Im;
  }
  for (uint64_t j = 0; j < cols; ++j) {
    for (uint64_t k = sparse->jc[j]; k < sparse->jc[j + 1]; ++k) {
      if (k >= sparse->nir || k >= sparse->ndata || sparse->ir[k] >= rows || re == nullptr) {
        return false;
      }
      v.real[sparse->ir[k] + j * rows] = element(re, var.data_type, k);
      if (im != nullptr) v.imag[sparse->ir[k] + j * rows] = element(im, var.data_type, k);
    }
  }
  v.hasValues = true;
  return true;
}

// Fills `v` from a variable read with its data; false when the data do not
// match its head.
bool convert(const matvar_t& var, uint64_t count, MatVariable& v) {
  if (!holdsNumbers(var) || var.rank != 2) return true;
  if (var.class_type == MAT_C_SPARSE) return copySparse(var, v);
  v.text = var.class_type == MAT_C_CHAR;
  if (!copyFull(var, count, v)) return false;
  v.hasValues = true;
  return true;
}

std::string variableLabel(size_t k, const char* name) {
  std::string label = "variable " + std::to_string(k);
  if (name != nullptr && *name != '\0') label += " '" + shownName(name) + "'";
  return label;
}

// Whether matio read the head of a variable as the scan did.
bool sameHead(const matvar_t& var, const ScannedVariable& scanned) {
  if (var.rank < 0 || var.dims == nullptr || scanned.name != (var.name ? var.name : "")) {
    return false;
  }
  return std::vector<uint64_t>(var.dims, var.dims + var.rank) == scanned.dims;
}

// The head of every variable the scan found sound, into `heads`.
Status readHeads(mat_t* mat, const MatScan& scan, std::vector<MatVariable>& heads) {
  for (size_t k = 0; k < scan.variables.size(); ++k) {
    matioComplaint.clear();
    VarHandle var(Mat_VarReadNextInfo(mat));
    if (!var || !sameHead(*var, scan.variables[k])) {
      return Failure{variableLabel(k + 1, var ? var->name : nullptr) + " is damaged"};
    }
    if (var->rank < 2) return Failure{variableLabel(k + 1, var->name) + " has no dimensions"};
    MatVariable head;
    head.name = var->name ? var->name : "";
    head.dims.assign(var->dims, var->dims + var->rank);
    head.className = className(*var);
    head.complex = var->isComplex != 0;
    heads.push_back(head);
  }
  return {};
}

// The name under which matio opens the file that `fd` is open on: the
// descriptor's own, so that the file checked is the file read, whatever
// happens to its name meanwhile; without /proc its name, while it still
// names the same file.
Result<std::string> matioName(int fd, const struct stat& info, const std::string& path) {
  const std::string own = "/proc/self/fd/" + std::to_string(fd);
  struct stat now;
  for (const std::string& name : {own, path}) {
    if (stat(name.c_str(), &now) == 0 && now.st_dev == info.st_dev && now.st_ino == info.st_ino) {
      return name;
    }
  }
  return Failure{"changed while it was read"};
}

// Every variable of the file open as `fd`, `path`, into `variables`, in file
// order; on a fault those before it.
Status readOpenFile(int fd, const struct stat& info, const std::string& path,
                    std::vector<MatVariable>& variables) {
  // Everything a header claims is checked before matio allocates for it.
  Result<MatScan> scan = scanMatFile(fd, static_cast<uint64_t>(info.st_size));
  if (!scan.ok()) return scan.failure();
  // A first variable at fault is never shown to matio.
  if (scan->variables.empty() && !scan->fault.ok()) return scan->fault;
  Result<std::string> name = matioName(fd, info, path);
  if (!name.ok()) return name.failure();

  Mat_LogInitFunc("zorvante", collectLog);
  MatHandle mat(Mat_Open(name->c_str(), MAT_ACC_RDONLY));
  const mat_ft version = scan->level == 4 ? MAT_FT_MAT4 : MAT_FT_MAT5;
  if (!mat || Mat_GetVersion(mat.get()) != version) {
    return scan->fault.ok() ? Failure{"not a MAT-file"} : scan->fault;
  }
  std::vector<MatVariable> heads;
  Status allHeads = readHeads(mat.get(), *scan, heads);
  if (allHeads.ok()) allHeads = scan->fault;
  if (allHeads.ok() && heads.empty()) allHeads = Failure{"no variables"};

  // Now that every size is known to fit the file, read the data; those before
  // a damaged head too.
  Mat_Rewind(mat.get());
  for (size_t k = 0; k < heads.size(); ++k) {
    VarHandle var(Mat_VarReadNext(mat.get()));
    MatVariable& v = heads[k];
    if (!var || !convert(*var, *elementCount(*var), v)) {
      return Failure{variableLabel(k + 1, v.name.c_str()) + " is damaged or cut short"};
    }
    variables.push_back(std::move(v));
  }
  return allHeads;
}

// Every variable of the file `path` into `variables`, in file order; on a
// fault those before it. Only a regular file is read: opening a named pipe
// does not wait for a writer, and a pipe, a device or a folder is refused.
Status readVariables(const std::string& path, std::vector<MatVariable>& variables) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  struct stat info;
  if (fd < 0 || fstat(fd, &info) != 0) {
    Failure failure{std::string("cannot open: ") + std::strerror(errno)};
    if (fd >= 0) close(fd);
    return failure;
  }
  Status read;
  if (!S_ISREG(info.st_mode)) {
    read = Failure{"not a regular file"};
  } else if (info.st_size == 0) {
    read = Failure{"empty file"};
  } else {
    read = readOpenFile(fd, info, path, variables);
  }
  close(fd);
  return read;
}

// Of variables of the same name, the last, as MATLAB, Octave and SciPy load
// them; a note for each name that appears more than once.
std::vector<std::string> keepLast(std::vector<MatVariable>& variables) {
  std::map<std::string, size_t> seen;
  for (const MatVariable& v : variables) ++seen[v.name];
  std::vector<std::string> notes;
  std::vector<MatVariable> kept;
  std::map<std::string, size_t> left = seen;
  for (MatVariable& v : variables) {
    if (--left[v.name] > 0 && !v.name.empty()) continue;
    if (seen[v.name] > 1 && !v.name.empty()) {
      notes.push_back("variable " + shownName(v.name) + " appears " + std::to_string(seen[v.name]) +
                      " times; the last one is used");
    }
    kept.push_back(std::move(v));
  }
  variables = std::move(kept);
  return notes;
}

}  // namespace

Result<SystemFile> readSystemFile(const std::string& path, std::vector<MatVariable>* partial) {
  SystemFile file;
  Status read = readVariables(path, file.variables);
  if (!read.ok()) {
    if (partial != nullptr) *partial = std::move(file.variables);
    return read.failure();
  }
  file.notes = keepLast(file.variables);
  Result<std::optional<StateSpace>> system = findSystem(file.variables);
  if (!system.ok()) {
    if (partial != nullptr) *partial = std::move(file.variables);
    return system.failure();
  }
  file.system = std::move(*system);
  return file;
}

Result<std::optional<StateSpace>> findSystem(const std::vector<MatVariable>& variables) {
  const MatVariable* found[4] = {nullptr, nullptr, nullptr, nullptr};
  for (const MatVariable& v : variables) {
    if (v.name.size() == 1 && v.name[0] >= 'a' && v.name[0] <= 'd' && !found[v.name[0] - 'a']) {
      found[v.name[0] - 'a'] = &v;
    }
  }
  for (const MatVariable* v : found) {
    if (v == nullptr) return std::optional<StateSpace>();
  }
  StateSpace system;
  Eigen::MatrixXd* matrices[4] = {&system.a, &system.b, &system.c, &system.d};
  for (int k = 0; k < 4; ++k) {
    const MatVariable& v = *found[k];
    if (v.dims.size() != 2) {
      return Failure{v.name + " has " + std::to_string(v.dims.size()) + " dimensions, not 2"};
    }
    if (!v.hasValues || v.text) {
      return Failure{v.name + " is a " + v.className + " array, not a matrix of numbers"};
    }
    if (v.complex) return Failure{v.name + " is complex"};
    *matrices[k] = Eigen::Map<const Eigen::MatrixXd>(v.real.data(), v.rows(), v.cols());
  }
  Status sizes = checkSizes(system);
  if (!sizes.ok()) return sizes.failure();
  return std::optional<StateSpace>(std::move(system));
}
