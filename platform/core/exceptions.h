#pragma once
// The exception family every layer raises. A message is UTF-8 text for the user: the error
// box shows it as it stands (with the full stop rule of ErrorBoxText). ANSI data that goes
// into a message is converted to UTF-8 when the message is built.

#include <exception>
#include <string>

class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  const std::string& Message() const noexcept { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// The silent abort: ends an operation without an error box.
class EAbort : public Exception {
 public:
  EAbort() : Exception("Operation aborted") {}
};
[[noreturn]] void Abort();

// Streams and files.
class EStreamError : public Exception {
 public:
  using Exception::Exception;
};
class EReadError : public EStreamError {
 public:
  EReadError() : EStreamError("Stream read error") {}
  using EStreamError::EStreamError;
};
class EWriteError : public EStreamError {
 public:
  EWriteError() : EStreamError("Stream write error") {}
  using EStreamError::EStreamError;
};
class EFCreateError : public EStreamError {
 public:
  // "Cannot create file "<path>". <system message>"
  EFCreateError(const std::string& path, int errnum);
  // "Cannot create file "<path>". <obstacle>: <system message>", for an error whose cause is
  // not the file the path names: "The folder "/srv/exports" refuses new files: Permission denied".
  EFCreateError(const std::string& path, const std::string& obstacle, int errnum);
};
class EFOpenError : public EStreamError {
 public:
  // "Cannot open file "<path>". <system message>"
  EFOpenError(const std::string& path, int errnum);
};
// A memory stream that cannot grow: "Out of memory while expanding memory stream".
class EMemoryStreamError : public EStreamError {
 public:
  EMemoryStreamError() : EStreamError("Out of memory while expanding memory stream") {}
};

// "Cannot open clipboard"
class EClipboardException : public Exception {
 public:
  EClipboardException() : Exception("Cannot open clipboard") {}
  using Exception::Exception;
};

// "List index out of bounds (<index>)"
class EListError : public Exception {
 public:
  explicit EListError(long long index);
  using Exception::Exception;
};

// Conversions of text to numbers, dates and booleans.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};
// A value outside the range of its target type.
class ERangeError : public Exception {
 public:
  ERangeError() : Exception("Range check error") {}
  using Exception::Exception;
};
// Arithmetic overflow, for instance of a fixed-point total.
class EOverflow : public Exception {
 public:
  using Exception::Exception;
};
// An object used as a class it is not.
class EInvalidCast : public Exception {
 public:
  EInvalidCast() : Exception("Invalid class typecast") {}
  using Exception::Exception;
};
// Errors of the data layer (data sets, fields, the Jet connection and query).
class EDatabaseError : public Exception {
 public:
  using Exception::Exception;
};

// The message the error box shows for an exception that ended an action: its own message,
// except when memory ran out. Then what() holds the library's word for the failure
// ("std::bad_alloc"; for std::length_error, a container asked to grow past what it can ever
// hold, "vector::_M_realloc_insert"), so the message says it in words: "Not enough memory to
// <action>" ("Not enough memory to search"), or "Out of memory" when the action is not named
// (nullptr). This is the one place where a memory failure becomes a message.
std::string ErrorMessage(const std::exception& e, const char* action = nullptr);

// The error box's text: the message, with "." appended when its last character's code
// is above that of "." (nothing is appended to an empty message).
std::string ErrorBoxText(const std::string& message);

// printf-style formatting into a std::string.
std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
