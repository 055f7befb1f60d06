/*
 * Opens a Jet 4 database read-only, checks its header and size, then opens it a second time
 * through libmdb only to learn whether its pages are encoded and with what key. The constructor
 * runs in a fixed order: open and fstat the descriptor, then CheckHeader, which sets pageSize_ and
 * pageCount_, then OpenLibmdb, which compares libmdb's page size with pageSize_ and may create
 * decoder_. Every later read goes through ReadExactly on the same descriptor, and decoder_ decodes
 * the bytes when it is set. ReadStructurePage also keeps decoded pages in structurePages_, which
 * persists for the object's life.
 */
#include "platform/jet/jet_file.h"

#include <fcntl.h>
#include <glib.h>  // before mdbtools.h, which includes it inside extern "C"
#include <mdbtools.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/core/ansi_string.h"
#include "platform/core/exceptions.h"
#include "platform/jet/jet_rc4.h"
#include "platform/jet/libmdb_quiet.h"

namespace {

// The 32 bytes read from offset 0 cover the magic (4 bytes), the 16-byte name at offset 4 and the
// version byte at 0x14 (4 + 16 = 20).
constexpr std::size_t kHeaderSize = 0x20;
constexpr unsigned char kMagic[4] = {0x00, 0x01, 0x00, 0x00};
constexpr char kJetName[] = "Standard Jet DB";  // 15 characters and a 0 byte, at offset 4
// sizeof includes the 0 byte, so each name comparison covers 16 bytes, its terminator among them.
constexpr char kAceName[] = "Standard ACE DB";
constexpr std::size_t kVersionOffset = 0x14;
constexpr unsigned kJet4Version = 1;
constexpr char kOnlyJet4[] = "only Access 2000 to 2003 format (Jet 4) .mdb databases can be read";

int OpenReadOnly(const char* path) {
  // O_NONBLOCK: opening a FIFO must not wait for a writer (it is refused below anyway).
  int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  // O_NOATIME keeps the read from updating the file's access time.
  int fd = open(path, flags | O_NOATIME);
  if (fd < 0 && errno == EPERM) fd = open(path, flags);  // O_NOATIME is only for the owner
  return fd;
}

// The header keeps libmdb's handle as void*; this casts it back for the calls below.
MdbHandle* H(void* handle) { return static_cast<MdbHandle*>(handle); }

}  // namespace

// -1, left by a failed open, is never closed.
JetFile::Descriptor::~Descriptor() {
  if (fd_ >= 0) close(fd_);
}

void JetFile::LibmdbClose::operator()(void* handle) const {
  // Held until mdb_close returns.
  LibmdbQuiet quiet;
  mdb_close(H(handle));
}

// A failure below leaves the members to close what was opened so far.
JetFile::JetFile(std::string fileName) : fileName_(std::move(fileName)), fd_(OpenReadOnly(fileName_.c_str())) {
  if (fd_.Get() < 0) {
    // errno is copied before DisplayName and Format can overwrite it.
    int e = errno;
    if (e == ENOENT || e == ENOTDIR) {
      throw EDatabaseError(Format("Could not find file '%s'.", DisplayName().c_str()));
    }
    throw EDatabaseError(Format("Cannot open the database '%s': %s.", DisplayName().c_str(), std::strerror(e)));
  }
  struct stat st{};
  // fstat on the descriptor describes the file actually opened, not whatever the name leads to
  // now.
  if (fstat(fd_.Get(), &st) != 0) {
    int e = errno;
    throw EDatabaseError(Format("Cannot open the database '%s': %s.", DisplayName().c_str(), std::strerror(e)));
  }
  // Opening a folder O_RDONLY succeeds, so it is refused here.
  if (S_ISDIR(st.st_mode)) {
    throw EDatabaseError(Format("Cannot open the database '%s': it is a folder, not a file.", DisplayName().c_str()));
  }
  if (!S_ISREG(st.st_mode)) {
    throw EDatabaseError(Format("Cannot open the database '%s': it is not a regular file.", DisplayName().c_str()));
  }
  // The size is fixed here; a file that shrinks later fails in ReadExactly as truncated.
  fileSize_ = static_cast<std::uint64_t>(st.st_size);
  CheckHeader();
  OpenLibmdb();
}

std::string JetFile::DisplayName() const {
  return IsValidUtf8(fileName_) ? fileName_ : AnsiToUtf8(fileName_);
}

void JetFile::Damaged(const std::string& what) const {
  throw EDatabaseError(Format("The database '%s' is damaged: %s.", DisplayName().c_str(), what.c_str()));
}

void JetFile::CheckHeader() {
  // The lambda throws, so each call to it ends CheckHeader.
  auto unrecognized = [this](const char* why) {
    throw EDatabaseError(Format("Unrecognized database format '%s': %s.", DisplayName().c_str(), why));
  };
  if (fileSize_ == 0) unrecognized("the file is empty");
  unsigned char header[kHeaderSize] = {};
  ssize_t got;
  do {
    got = pread(fd_.Get(), header, sizeof header, 0);
  } while (got < 0 && errno == EINTR);
  if (got < 0) {
    int e = errno;
    throw EDatabaseError(Format("Cannot read the database '%s': %s.", DisplayName().c_str(), std::strerror(e)));
  }
  // A file of, say, 20 bytes returns got = 20, under 32, and is refused as not Access.
  if (static_cast<std::size_t>(got) < kHeaderSize || std::memcmp(header, kMagic, sizeof kMagic) != 0) {
    unrecognized("the file is not a Microsoft Access database");
  }
  // ACE is tested before the Jet name so that an .accdb file gets its own message.
  if (std::memcmp(header + 4, kAceName, sizeof kAceName) == 0) {
    unrecognized(Format("it is an Access 2007 or later (.accdb) database, which is not supported; %s", kOnlyJet4).c_str());
  }
  if (std::memcmp(header + 4, kJetName, sizeof kJetName) != 0) {
    unrecognized("the file is not a Microsoft Access database");
  }
  unsigned version = header[kVersionOffset];
  if (version == MDB_VER_JET3) {
    unrecognized(Format("it is an Access 97 (Jet 3) database, which is not supported; %s", kOnlyJet4).c_str());
  }
  if (version != kJet4Version) {
    unrecognized(Format("its format version (%u) is not supported; %s", version, kOnlyJet4).c_str());
  }
  // Later compared with libmdb's page size in OpenLibmdb.
  pageSize_ = 4096;
  // Example: 10000 bytes gives 10000 % 4096 = 1808 bytes over, so it is damage.
  if (fileSize_ % pageSize_ != 0) {
    Damaged(Format("its size, %llu bytes, is not a whole number of %zu-byte pages (%llu bytes are over)",
                   static_cast<unsigned long long>(fileSize_), pageSize_,
                   static_cast<unsigned long long>(fileSize_ % pageSize_)));
  }
  // Example: 8192 bytes is 2 pages, too few.
  if (fileSize_ / pageSize_ < 3) Damaged("the file is truncated (it is too short to hold the catalog)");
  // A pointer of page << 8 | row in 32 bits cannot name a page above 0xFFFFFF; this also lets
  // pageCount_ fit in 32 bits.
  if (fileSize_ / pageSize_ > 0xFFFFFF) Damaged("the file is larger than a database can be");
  pageCount_ = static_cast<std::uint32_t>(fileSize_ / pageSize_);
}

void JetFile::OpenLibmdb() {
  LibmdbQuiet quiet;
  // libmdb opens the file once more itself (read-only, "r"); through this process's own
  // descriptor it gets the very file checked above, even if the name has changed since.
  std::string path = "/proc/self/fd/" + std::to_string(fd_.Get());
  // Without a readable /proc entry, libmdb opens the name instead, which may no longer be the file
  // checked.
  if (access(path.c_str(), R_OK) != 0) path = fileName_;
  handle_.reset(mdb_open(path.c_str(), MDB_NOFLAGS));
  if (!handle_) {
    throw EDatabaseError(Format("Unrecognized database format '%s': the file cannot be read as a Microsoft Access database.",
                                DisplayName().c_str()));
  }
  MdbHandle* mdb = H(handle_.get());
  // Both checks must pass: the page size must equal the 4096 fixed by CheckHeader, and the file
  // must not be Jet 3.
  if (mdb->fmt->pg_size != static_cast<ssize_t>(pageSize_) || IS_JET3(mdb)) {
    throw EDatabaseError(Format("Unrecognized database format '%s': the page size is not that of Access 2000 and later.",
                                DisplayName().c_str()));
  }
  // A decoder is created only for a non-zero key; Encoded() reports whether one was created.
  if (mdb->f->db_key != 0) decoder_ = std::make_unique<JetPageDecoder>(mdb->f->db_key, pageSize_);
}

void JetFile::ReadPages(std::uint32_t first, std::uint32_t count, std::uint8_t* dst, std::uint64_t skip) const {
  // Written as count > pageCount_ - first so that first + count cannot overflow. Example: 100
  // pages, first 98, count 5: 5 > 2, and the message names page 100.
  if (first >= pageCount_ || count > pageCount_ - first) {
    Damaged(Format("page %u lies beyond the file's last page %u",
                   static_cast<unsigned>(first >= pageCount_ ? first : pageCount_), static_cast<unsigned>(pageCount_ - 1)));
  }
  // Consecutive pages that are not skipped are read with one call.
  for (std::uint32_t i = 0; i < count;) {
    if (JetPageSkipped(skip, i)) {
      ++i;
      continue;
    }
    // Example: count 5 with bit 2 set in skip reads pages 0 to 1 in one call, skips 2, then reads
    // 3 to 4 in one call.
    std::uint32_t n = 1;
    while (i + n < count && !JetPageSkipped(skip, i + n)) ++n;
    // The page number is widened to 64 bits before multiplying, so offsets past 4 GB do not wrap.
    ReadExactly(static_cast<std::uint64_t>(first + i) * pageSize_, static_cast<std::size_t>(n) * pageSize_,
                dst + static_cast<std::size_t>(i) * pageSize_);
    i += n;
  }
  // The decoder gets the same skip mask, so skipped pages stay as they were.
  if (decoder_) decoder_->Decode(first, count, dst, skip);
}

void JetFile::ReadPageHead(std::uint32_t page, std::size_t bytes, std::uint8_t* dst) const {
  // Here ReadPages only raises its page-beyond-the-end damage error.
  if (page >= pageCount_) ReadPages(page, 1, dst);  // the damage error
  bytes = std::min(bytes, pageSize_);
  ReadExactly(static_cast<std::uint64_t>(page) * pageSize_, bytes, dst);
  // Only the bytes read are decoded.
  if (decoder_) JetDecodePage(decoder_->Key(), page, dst, bytes);
}

void JetFile::ReadStructurePage(std::uint32_t page, std::uint8_t* dst) const {
  // Unencoded pages are not cached.
  if (!decoder_) return ReadPages(page, 1, dst);
  auto it = structurePages_.find(page);
  if (it == structurePages_.end()) {
    std::vector<std::uint8_t> bytes(pageSize_);
    ReadPages(page, 1, bytes.data());
    // The page is cached only after ReadPages returns, so a failed read leaves no entry.
    it = structurePages_.emplace(page, std::move(bytes)).first;
  }
  std::memcpy(dst, it->second.data(), pageSize_);
}

void JetFile::ReadExactly(std::uint64_t offset, std::size_t want, std::uint8_t* dst) const {
  std::size_t done = 0;
  while (done < want) {
    // pread may return fewer bytes than asked, so the loop continues from done.
    ssize_t got = pread(fd_.Get(), dst + done, want - done, static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      throw EDatabaseError(Format("Cannot read the database '%s': %s.", DisplayName().c_str(), std::strerror(e)));
    }
    // End of file before want bytes means the file shrank after it was opened.
    if (got == 0) Damaged("the file ends before its last page (the file is truncated)");
    done += static_cast<std::size_t>(got);
  }
}
