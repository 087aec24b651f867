// The one way a function of the tools says that it failed: it returns a
// Result, which holds either its value or one line saying what went wrong,
// e.g. "b is 2x1, but a is 3x3". Status is the Result of a function that has
// no value to give.
//
//   Result<StateSpace> read(...);
//   if (!system.ok()) return Failure{"servo.mat: " + system.error()};
#pragma once

#include <optional>
#include <string>
#include <utility>

// Why something failed; converts to a failed Result of any type.
struct Failure {
  std::string message;
};

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}
  Result(Failure failure) : error_(std::move(failure.message)) {}

  bool ok() const { return value_.has_value(); }
  // Empty when ok().
  const std::string& error() const { return error_; }

  // Only when ok().
  const T& value() const& { return *value_; }
  T& value() & { return *value_; }
  T&& value() && { return std::move(*value_); }
  const T& operator*() const& { return *value_; }
  T& operator*() & { return *value_; }
  const T* operator->() const { return &*value_; }
  T* operator->() { return &*value_; }

  // The failure, to hand on from a function of another Result type.
  Failure failure() const { return Failure{error_}; }

 private:
  std::optional<T> value_;
  std::string error_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Failure failure) : failed_(true), error_(std::move(failure.message)) {}

  bool ok() const { return !failed_; }
  const std::string& error() const { return error_; }
  Failure failure() const { return Failure{error_}; }

 private:
  bool failed_ = false;
  std::string error_;
};

using Status = Result<void>;
