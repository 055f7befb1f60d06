#include "platform/core/exceptions.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>

void Abort() { throw EAbort(); }

namespace {
std::string SystemMessage(int errnum) {
  char buf[256];
  // GNU strerror_r returns the message, which may or may not live in buf.
  const char* text = strerror_r(errnum, buf, sizeof buf);
  return text;
}
}  // namespace

EFCreateError::EFCreateError(const std::string& path, int errnum)
    : EStreamError("Cannot create file \"" + path + "\". " + SystemMessage(errnum)) {}

EFCreateError::EFCreateError(const std::string& path, const std::string& obstacle, int errnum)
    : EStreamError("Cannot create file \"" + path + "\". " + obstacle + ": " + SystemMessage(errnum)) {}

EFOpenError::EFOpenError(const std::string& path, int errnum)
    : EStreamError("Cannot open file \"" + path + "\". " + SystemMessage(errnum)) {}

EListError::EListError(long long index) : Exception(Format("List index out of bounds (%lld)", index)) {}

std::string ErrorMessage(const std::exception& e, const char* action) {
  if (dynamic_cast<const std::bad_alloc*>(&e) || dynamic_cast<const std::length_error*>(&e)) {
    return action ? std::string("Not enough memory to ") + action : std::string("Out of memory");
  }
  return e.what();
}

std::string ErrorBoxText(const std::string& message) {
  if (message.empty()) return message;
  // Compare the last character's code, not its last byte: a UTF-8 sequence's last byte is
  // always above "." just as the character it ends.
  if (static_cast<unsigned char>(message.back()) > '.') return message + ".";
  return message;
}

std::string Format(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  std::string out(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  if (n > 0) std::vsnprintf(out.data(), out.size() + 1, fmt, args);
  va_end(args);
  return out;
}
