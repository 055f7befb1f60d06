/*
 * Implements byte streams over memory and over file descriptors. TStream builds the shared helpers
 * (Size by seeking, exact ReadBuffer and WriteBuffer, chunked CopyFrom) on the virtual Read, Write
 * and Seek that each subclass supplies. TMemoryStream keeps its bytes in one malloc block whose
 * capacity is rounded up by NewCapacity and may have spare room reserved past it. TFileStream
 * keeps one write buffer and one read buffer beside its own position and size. Reads and writes
 * that break the buffered run flush the write buffer first, and every write drops the read buffer,
 * so the two never hold different bytes for the same offset.
 */
#include "platform/core/streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/core/exceptions.h"
#include "platform/core/file_io.h"
#include "platform/core/scope_exit.h"

// ---- TStream ---------------------------------------------------------------------------

namespace {
// The position a seek leads to; never before the start (a stream may be positioned past its end).
std::int64_t SeekTarget(std::int64_t position, std::int64_t size, std::int64_t offset, TSeekOrigin origin) {
  switch (origin) {
    case TSeekOrigin::soBeginning: position = offset; break;
    case TSeekOrigin::soCurrent: position += offset; break;
    case TSeekOrigin::soEnd: position = size + offset; break;
  }
  // Clamps only from below. Seeking to -5 from the beginning gives 0, while soEnd with offset 10
  // on a 100-byte stream gives 110, past the end.
  return position < 0 ? 0 : position;
}
}  // namespace

// Learns the size with three Seek calls, to the end and back, so the position is left as it was.
std::int64_t TStream::Size() {
  std::int64_t pos = Seek(0, TSeekOrigin::soCurrent);
  std::int64_t end = Seek(0, TSeekOrigin::soEnd);
  Seek(pos, TSeekOrigin::soBeginning);
  return end;
}

void TStream::SetSize(std::int64_t) { throw EStreamError("Stream size cannot be changed"); }

// A count of 0 or less succeeds without calling Read. A short read, such as 10 of 16 bytes at the
// end, raises.
void TStream::ReadBuffer(void* buffer, std::int64_t count) {
  if (count > 0 && Read(buffer, count) != count) throw EReadError();
}

void TStream::WriteBuffer(const void* buffer, std::int64_t count) {
  if (count > 0 && Write(buffer, count) != count) throw EWriteError();
}

std::int64_t TStream::CopyFrom(TStream& source, std::int64_t count) {
  // Count 0 means the whole source. The source is rewound and Size() bytes are copied, so an empty
  // source copies nothing and returns 0.
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  // The chunk is at most 65,536 bytes. A 200,000-byte copy runs as three full chunks and one of
  // 3,392 bytes.
  std::vector<char> buf(static_cast<size_t>(std::min<std::int64_t>(count, 1 << 16)));
  std::int64_t left = count;
  while (left > 0) {
    std::int64_t n = std::min<std::int64_t>(left, static_cast<std::int64_t>(buf.size()));
    source.ReadBuffer(buf.data(), n);
    WriteBuffer(buf.data(), n);
    left -= n;
  }
  return count;
}

// ---- TMemoryStream ---------------------------------------------------------------------

TMemoryStream::~TMemoryStream() { std::free(memory_); }

std::int64_t TMemoryStream::NewCapacity(std::int64_t wanted) const {
  constexpr std::int64_t kDelta = 8192;
  if (wanted <= 0) return 0;
  // Rounds up to a multiple of 8,192: 1 gives 8,192, 8,193 gives 16,384, and 0 or less gives 0,
  // which frees the block.
  return (wanted + kDelta - 1) / kDelta * kDelta;
}

std::int64_t TMemoryStreamX::NewCapacity(std::int64_t wanted) const {
  if (wanted <= 0) return 0;
  // With step 8,192 the unit is 16,384, so a wanted 20,000 gives 32,768.
  std::int64_t unit = 2 * step_;
  return (wanted + unit - 1) / unit * unit;
}

// capacity_ is what the stream may use, and reserved_ is the real size of the block. Growth within
// reserved_ only moves capacity_. Shrinking reallocates down to exactly the new capacity.
void TMemoryStream::SetCapacity(std::int64_t wanted) {
  std::int64_t capacity = NewCapacity(wanted);
  if (capacity == capacity_) return;
  if (capacity == 0) {
    std::free(memory_);
    memory_ = nullptr;
    capacity_ = 0;
    reserved_ = 0;
    return;
  }
  if (capacity > capacity_ && capacity <= reserved_) {  // the block already has the room
    capacity_ = capacity;
    return;
  }
  // A big block that grows is given room for half as much again, so that a stream written in
  // many small steps (an export of a million rows) moves its block a few dozen times instead of
  // once per capacity step; each move of a big block costs the whole process a page table
  // update. Pages of the room that are never written are never touched and cost no memory.
  constexpr std::int64_t kRoomFrom = 1 << 20;
  std::int64_t reserve = capacity;
  // Example: a block of 1,048,576 reserved bytes growing to 1,056,768 reserves max(1,056,768,
  // 1,572,864) = 1,572,864. Later growth up to that size needs no realloc.
  if (capacity > capacity_ && capacity >= kRoomFrom) reserve = std::max(capacity, reserved_ + reserved_ / 2);
  void* grown = nullptr;
  // A size that does not fit size_t is not passed to realloc; grown stays null, so the
  // exact-capacity retry or the error follows.
  if (static_cast<size_t>(reserve) == static_cast<std::uint64_t>(reserve)) {
    grown = std::realloc(memory_, static_cast<size_t>(reserve));
  }
  // Spare room is never the reason a growth fails: when it cannot be had, the exact capacity is
  // tried once more.
  if (!grown && reserve != capacity && static_cast<size_t>(capacity) == static_cast<std::uint64_t>(capacity)) {
    reserve = capacity;  // no room to spare: exactly the capacity
    grown = std::realloc(memory_, static_cast<size_t>(capacity));
  }
  // realloc leaves the old block in place on failure, so memory, size and capacity stay as they
  // were when this raises.
  if (!grown) throw EMemoryStreamError();
  memory_ = static_cast<char*>(grown);
  capacity_ = capacity;
  reserved_ = reserve;
}

// Negative sizes become 0. Shrinking pulls the position back to the new end. Bytes gained by
// growing are not cleared.
void TMemoryStream::SetSize(std::int64_t newSize) {
  if (newSize < 0) newSize = 0;
  SetCapacity(newSize);
  size_ = newSize;
  if (position_ > size_) position_ = size_;
}

// Every field is reset without freeing, so the destructor's free sees nullptr and the caller alone
// owns the block.
char* TMemoryStream::ReleaseMemory() {
  char* memory = memory_;
  memory_ = nullptr;
  capacity_ = 0;
  reserved_ = 0;
  size_ = 0;
  position_ = 0;
  return memory;
}

void TMemoryStream::Clear() {
  SetCapacity(0);
  size_ = 0;
  position_ = 0;
}

// A position at or past the end, which a Seek can give, reads 0 bytes.
std::int64_t TMemoryStream::Read(void* buffer, std::int64_t count) {
  if (count <= 0 || position_ >= size_) return 0;
  std::int64_t n = std::min(count, size_ - position_);
  std::memcpy(buffer, memory_ + position_, static_cast<size_t>(n));
  position_ += n;
  return n;
}

// A write past the end grows size to position + count. The gap between the old size and the
// position keeps whatever the block holds.
std::int64_t TMemoryStream::Write(const void* buffer, std::int64_t count) {
  if (count <= 0) return 0;
  std::int64_t end = position_ + count;
  // SetCapacity may move the block, so memory_ is read only after it.
  if (end > capacity_) SetCapacity(end);
  if (end > size_) size_ = end;
  std::memcpy(memory_ + position_, buffer, static_cast<size_t>(count));
  position_ = end;
  return count;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  return position_ = SeekTarget(position_, size_, offset, origin);
}

// ---- TFileStream -----------------------------------------------------------------------

namespace {
constexpr size_t kFileBuffer = static_cast<size_t>(TFileStream::kBufferSize);
}  // namespace

// A relative name is made absolute against the current directory and normalized, so "a/./b/../c"
// gives "<cwd>/a/c". On error the name is kept as given.
std::string TFileStream::FullPath(const std::string& fileName) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(fileName, ec);
  return ec ? fileName : p.lexically_normal().string();
}

TFileStream::TFileStream(const std::string& fileName, TFileMode mode) : path_(FullPath(fileName)) {
  if (mode == TFileMode::fmCreate) {
    // The mode 0666 is further narrowed by the process umask.
    fd_ = ::open(fileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) throw EFCreateError(path_, errno);
  } else {
    fd_ = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) throw EFOpenError(path_, errno);
    struct stat st {};
    // A directory can be opened read-only, so it is refused here with EISDIR.
    if (::fstat(fd_, &st) != 0 || S_ISDIR(st.st_mode)) {
      int err = S_ISDIR(st.st_mode) ? EISDIR : errno;
      ::close(fd_);
      throw EFOpenError(path_, err);
    }
    // The size is taken once, at open. From then on the stream tracks it itself and does not see
    // the file grown by others.
    size_ = st.st_size;
  }
}

TFileStream::~TFileStream() {
  try {
    Close();
  } catch (...) {
    // Close() is the place to learn of a failed write; a destructor must not raise.
  }
}

std::string TFileStream::WriteObstacle(int) const { return {}; }

// The message is built from errnum, so callers pass an errno saved before any other call could
// change it.
void TFileStream::RaiseWriteError(int errnum) const {
  const std::string obstacle = WriteObstacle(errnum);
  throw EWriteError("Cannot write file \"" + path_ + "\". " + (obstacle.empty() ? "" : obstacle + ": ") +
                    std::strerror(errnum));
}

// Because the buffer is cleared even when WriteAt throws, a later Close does not try the refused
// bytes again.
void TFileStream::Flush() {
  if (writeBuf_.empty()) return;
  ScopeExit emptied([this] { writeBuf_.clear(); });  // a refused buffer is not offered again
  WriteAt(writeBuf_.data(), static_cast<std::int64_t>(writeBuf_.size()), writeStart_);
}

void TFileStream::WriteAt(const char* p, std::int64_t count, std::int64_t offset) {
  // A sequential stream passes -1 so that WriteFully writes at the descriptor's own position.
  // Every other stream writes at its tracked offset.
  if (const int err = WriteFully(fd_, p, static_cast<size_t>(count), sequential_ ? -1 : static_cast<off_t>(offset))) {
    RaiseWriteError(err);
  }
}

void TFileStream::Sync() {
  if (fd_ < 0) return;
  Flush();
  if (const int err = SyncToDisk(fd_)) RaiseWriteError(err);
}

void TFileStream::Discard() {
  writeBuf_.clear();
  readBuf_.clear();
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
}

// fd_ becomes -1 before the close and before a flush error is rethrown, so a second Close or the
// destructor never closes the descriptor twice.
void TFileStream::Close() {
  if (fd_ < 0) return;
  int fd = fd_;
  try {
    Flush();
  } catch (...) {
    fd_ = -1;
    ::close(fd);
    throw;
  }
  fd_ = -1;
  // EINTR from close is not reported as a write error.
  if (::close(fd) != 0 && errno != EINTR) RaiseWriteError(errno);
}

std::int64_t TFileStream::Write(const void* buffer, std::int64_t count) {
  if (count <= 0) return 0;
  if (fd_ < 0) throw EWriteError();
  readBuf_.clear();
  const char* p = static_cast<const char*>(buffer);
  // Buffered bytes are extended only when they end exactly at the position. Example: 100 bytes
  // buffered from 0 with the position at 500 are flushed, then buffering starts anew at 500.
  if (!writeBuf_.empty() && writeStart_ + static_cast<std::int64_t>(writeBuf_.size()) != position_) Flush();
  // With kBufferSize 262,144, a write of 262,144 bytes or more skips the buffer.
  if (static_cast<std::uint64_t>(count) >= kFileBuffer) {
    // A write as big as the buffer goes straight to the file, after what is buffered: copying
    // it into the buffer would only hold its bytes a second time.
    Flush();
    WriteAt(p, count, position_);
    position_ += count;
    if (position_ > size_) size_ = position_;
    return count;
  }
  if (writeBuf_.empty()) writeStart_ = position_;
  if (writeBuf_.capacity() < kFileBuffer) writeBuf_.reserve(kFileBuffer);
  writeBuf_.insert(writeBuf_.end(), p, p + count);
  position_ += count;
  if (position_ > size_) size_ = position_;
  // A buffer that reaches kBufferSize is written at once, so it always stays under twice
  // kBufferSize.
  if (writeBuf_.size() >= kFileBuffer) Flush();
  return count;
}

std::int64_t TFileStream::Read(void* buffer, std::int64_t count) {
  if (count <= 0 || fd_ < 0) return 0;
  // Flushes first, so pread sees every byte written through this stream.
  Flush();
  char* out = static_cast<char*>(buffer);
  std::int64_t done = 0;
  // Reading stops at the tracked size_, so a position past the end reads 0 bytes.
  while (done < count && position_ < size_) {
    std::int64_t inBuf = position_ - readStart_;
    // Refills when the position lies outside the cached window from readStart_. Each refill reads
    // up to kBufferSize bytes at the position.
    if (readBuf_.empty() || inBuf < 0 || inBuf >= static_cast<std::int64_t>(readBuf_.size())) {
      readBuf_.resize(kFileBuffer);
      ssize_t n;
      do {
        n = ::pread(fd_, readBuf_.data(), readBuf_.size(), static_cast<off_t>(position_));
      } while (n < 0 && errno == EINTR);
      // An error or the end of the file ends the read early with what was already copied; the
      // error itself is not reported.
      if (n <= 0) {
        readBuf_.clear();
        break;
      }
      readBuf_.resize(static_cast<size_t>(n));
      readStart_ = position_;
      inBuf = 0;
    }
    std::int64_t n = std::min(count - done, static_cast<std::int64_t>(readBuf_.size()) - inBuf);
    std::memcpy(out + done, readBuf_.data() + inBuf, static_cast<size_t>(n));
    done += n;
    position_ += n;
  }
  return done;
}

std::int64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  return position_ = SeekTarget(position_, size_, offset, origin);
}

// Flushes before truncating, so buffered bytes past the new size are not written back afterwards.
// It also drops the read cache, which may hold cut bytes.
void TFileStream::SetSize(std::int64_t newSize) {
  Flush();
  readBuf_.clear();
  if (newSize < 0) newSize = 0;
  if (::ftruncate(fd_, static_cast<off_t>(newSize)) != 0) RaiseWriteError(errno);
  size_ = newSize;
  if (position_ > size_) position_ = size_;
}
