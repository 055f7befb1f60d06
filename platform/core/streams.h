#pragma once
// Byte streams: the abstract TStream, memory streams, and file streams.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream {
 public:
  virtual ~TStream() = default;
  // Reads up to count bytes at the position; gives the number read (0 at the end, 0 for count <= 0).
  virtual std::int64_t Read(void* buffer, std::int64_t count) = 0;
  // Writes up to count bytes at the position; gives the number taken.
  virtual std::int64_t Write(const void* buffer, std::int64_t count) = 0;
  // Moves the position; gives the new position.
  virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) = 0;
  virtual std::int64_t Size();
  virtual void SetSize(std::int64_t newSize);

  std::int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
  void SetPosition(std::int64_t pos) { Seek(pos, TSeekOrigin::soBeginning); }

  // Reads exactly count bytes or raises EReadError ("Stream read error").
  void ReadBuffer(void* buffer, std::int64_t count);
  // Writes all count bytes or raises EWriteError ("Stream write error").
  void WriteBuffer(const void* buffer, std::int64_t count);
  // Copies count bytes from source's position (count 0: all of source, from its start).
  std::int64_t CopyFrom(TStream& source, std::int64_t count);
};

// A stream held in one block of memory. Its capacity grows in steps (NewCapacity); Clear
// releases the memory.
class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  TMemoryStream(const TMemoryStream&) = delete;
  TMemoryStream& operator=(const TMemoryStream&) = delete;
  ~TMemoryStream() override;

  std::int64_t Read(void* buffer, std::int64_t count) override;
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  std::int64_t Size() override { return size_; }
  void SetSize(std::int64_t newSize) override;

  char* Memory() { return memory_; }
  const char* Memory() const { return memory_; }
  std::int64_t Capacity() const { return capacity_; }
  // Empties the stream and releases its memory.
  void Clear();
  // The whole content as bytes.
  std::string Bytes() const { return std::string(memory_ ? memory_ : "", static_cast<size_t>(size_)); }
  // Gives the memory block (Size() bytes, allocated with malloc: free it with free; nullptr
  // when there is none) to the caller and leaves the stream empty.
  char* ReleaseMemory();

 protected:
  // The capacity to reserve for a wanted size. Default: whole multiples of 8,192 bytes.
  virtual std::int64_t NewCapacity(std::int64_t wanted) const;

 private:
  void SetCapacity(std::int64_t wanted);

  char* memory_ = nullptr;
  std::int64_t size_ = 0;
  std::int64_t position_ = 0;
  std::int64_t capacity_ = 0;
  std::int64_t reserved_ = 0;  // bytes of the block behind memory_: the capacity or more
};

// A memory stream whose capacity grows in whole multiples of twice its growth step
// (step 65,536 gives multiples of 131,072 bytes).
class TMemoryStreamX : public TMemoryStream {
 public:
  std::int64_t GrowthStep() const { return step_; }
  void SetGrowthStep(std::int64_t step) { step_ = step > 0 ? step : 1; }

 protected:
  std::int64_t NewCapacity(std::int64_t wanted) const override;

 private:
  std::int64_t step_ = 8192;
};

enum class TFileMode {
  fmCreate,    // create, or truncate to 0 when it exists; read and write
  fmOpenRead,  // open an existing file for reading
};

// A file stream. Writes are buffered (kBufferSize); a write at least that big goes straight
// to the file after what is buffered, so its bytes are never held twice. Close flushes and
// raises when the system refused a write, so a full disk is never reported as success. The
// destructor closes without raising.
class TFileStream : public TStream {
 public:
  // The size of the write buffer; a write of at least this many bytes is not buffered.
  static constexpr std::int64_t kBufferSize = 1 << 18;

  // Raises EFCreateError (fmCreate) or EFOpenError (fmOpenRead) with the file's full path.
  TFileStream(const std::string& fileName, TFileMode mode);
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;
  ~TFileStream() override;

  std::int64_t Read(void* buffer, std::int64_t count) override;
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  std::int64_t Size() override { return size_; }
  void SetSize(std::int64_t newSize) override;

  // Writes out what is buffered and closes the file; raises EWriteError when the system
  // refused a write or the close. Later calls do nothing.
  void Close();
  const std::string& FileName() const { return path_; }

 protected:
  // Takes an open file descriptor; errors name fullPath. A sequential one (a pipe, a device)
  // is written at its own position, in the order of the writes, never at an offset.
  TFileStream(std::string fullPath, int fd, bool sequential = false)
      : path_(std::move(fullPath)), fd_(fd), sequential_(sequential) {}
  // The absolute, normalized form of a file name (the name itself when that cannot be had).
  static std::string FullPath(const std::string& fileName);
  // Writes out what is buffered; raises EWriteError when the system refuses it.
  void Flush();
  // Writes out what is buffered and has the system put the file's bytes on the disk; raises
  // EWriteError when it refuses.
  void Sync();
  // Closes the file without writing out what is buffered; nothing raises.
  void Discard();
  // EWriteError: "Cannot write file "<path>". <system message>", or with the obstacle that
  // WriteObstacle names: "Cannot write file "<path>". <obstacle>: <system message>".
  [[noreturn]] void RaiseWriteError(int errnum) const;
  // What keeps the bytes from the file, when more than the system message says it (none here).
  virtual std::string WriteObstacle(int errnum) const;
  // The open file's descriptor (-1 once closed).
  int Handle() const { return fd_; }

 private:
  // Writes count bytes at the file offset, unbuffered; raises EWriteError when the system
  // refuses them.
  void WriteAt(const char* p, std::int64_t count, std::int64_t offset);

  std::string path_;
  int fd_ = -1;
  bool sequential_ = false;
  std::int64_t position_ = 0;
  std::int64_t size_ = 0;
  std::vector<char> writeBuf_;   // bytes for the file from writeStart_ on
  std::int64_t writeStart_ = 0;
  std::vector<char> readBuf_;    // the file's bytes from readStart_ on
  std::int64_t readStart_ = 0;
};
