#pragma once
// One Jet 4 database file, opened read-only, for reading its pages. libmdb opens it as well:
// its handle only gives the key of an encoded (RC4) file, whose pages this layer decodes (see
// jet_rc4.h), each once where it is read; every structure in the file is read and checked by
// this layer itself. Nothing here ever writes, locks or changes the file:
// it is opened O_RDONLY, without any lock, and works on a file of mode 0444.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/jet/jet_page_decoder.h"

class JetFile {
 public:
  // Opens and checks the file; raises EDatabaseError naming the file and what is wrong
  // (missing, unreadable, empty, not a Jet database, a Jet 3 or ACE (.accdb) database, which
  // are not supported, too short to hold the catalog, a size that is not a whole number of
  // pages).
  explicit JetFile(std::string fileName);
  JetFile(const JetFile&) = delete;
  JetFile& operator=(const JetFile&) = delete;

  const std::string& FileName() const { return fileName_; }
  std::size_t PageSize() const { return pageSize_; }
  std::uint32_t PageCount() const { return pageCount_; }

  // Reads `count` consecutive pages from `first` into dst (count * PageSize() bytes), decoded.
  // Pages whose bit (page - first, below 64) is set in `skip` are neither read nor decoded:
  // their bytes in dst stay as they were. Callers check their page numbers against
  // PageCount() first, to say what pointed there; a page beyond the end still raises the
  // damage error, a file that shrank since it was opened the damage error "truncated", a
  // failed read the read error.
  void ReadPages(std::uint32_t first, std::uint32_t count, std::uint8_t* dst, std::uint64_t skip = 0) const;
  // Reads the first `bytes` bytes (at most a page) of page `page` into dst, as ReadPages; of an
  // encoded page only those bytes are decoded.
  void ReadPageHead(std::uint32_t page, std::size_t bytes, std::uint8_t* dst) const;
  // Reads a page of the file's structure (a table definition, a usage map) into dst, as
  // ReadPages. The pages of an encoded file are kept once decoded, so that the catalog and
  // every table read share them.
  void ReadStructurePage(std::uint32_t page, std::uint8_t* dst) const;
  // Whether the pages are encoded: then the readers keep a page they may need again rather
  // than decode it twice.
  bool Encoded() const { return decoder_ != nullptr; }
  // The address space that decoding runs of up to `longestRun` consecutive pages will still
  // take (the decoder's threads, which a long run starts).
  std::size_t DecoderBytesToCome(std::uint32_t longestRun) const {
    return decoder_ ? decoder_->WorkerBytesToCome(longestRun) : 0;
  }

  // Raises EDatabaseError "The database '<file>' is damaged: <what>."
  [[noreturn]] void Damaged(const std::string& what) const;
  // The file name as it goes into a message (UTF-8).
  std::string DisplayName() const;

 private:
  void CheckHeader();
  void OpenLibmdb();
  // Reads `bytes` bytes at `offset` of the file, all of them.
  void ReadExactly(std::uint64_t offset, std::size_t bytes, std::uint8_t* dst) const;

  // Owns an open file descriptor: closes it at the end (-1: none).
  class Descriptor {
   public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor();
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }

   private:
    int fd_;
  };
  // Closes a libmdb MdbHandle (quietly: libmdb may print while closing).
  struct LibmdbClose {
    void operator()(void* handle) const;
  };

  std::string fileName_;
  Descriptor fd_;  // declared before handle_: libmdb's handle is closed first
  std::uint64_t fileSize_ = 0;
  std::size_t pageSize_ = 4096;
  std::uint32_t pageCount_ = 0;
  std::unique_ptr<void, LibmdbClose> handle_;  // libmdb's MdbHandle
  std::unique_ptr<JetPageDecoder> decoder_;    // pages are RC4-encoded: decodes them
  mutable std::unordered_map<std::uint32_t, std::vector<std::uint8_t>> structurePages_;  // decoded
};
