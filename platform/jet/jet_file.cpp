#include "platform/jet/jet_file.h"

#include <fcntl.h>
#include <iconv.h>
#include <glib.h>  // before mdbtools.h, which includes it inside extern "C"
#include <mdbtools.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <strings.h>

#include "platform/core/exceptions.h"
#include "platform/jet/libmdb_quiet.h"

namespace {

constexpr std::size_t kHeaderSize = 0x20;
constexpr unsigned char kMagic[4] = {0x00, 0x01, 0x00, 0x00};
constexpr char kJetName[] = "Standard Jet DB";  // 15 characters and a 0 byte, at offset 4
constexpr char kAceName[] = "Standard ACE DB";
constexpr std::size_t kVersionOffset = 0x14;

int OpenReadOnly(const char* path) {
  // O_NONBLOCK: opening a FIFO must not wait for a writer (it is refused below anyway).
  int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  int fd = open(path, flags | O_NOATIME);
  if (fd < 0 && errno == EPERM) fd = open(path, flags);  // O_NOATIME is only for the owner
  return fd;
}

MdbHandle* H(void* handle) { return static_cast<MdbHandle*>(handle); }

}  // namespace

JetFile::JetFile(std::string fileName) : fileName_(std::move(fileName)) {
  fd_ = OpenReadOnly(fileName_.c_str());
  if (fd_ < 0) {
    int e = errno;
    if (e == ENOENT || e == ENOTDIR) {
      throw EDatabaseError(Format("Could not find file '%s'.", DisplayName().c_str()));
    }
    throw EDatabaseError(Format("Cannot open the database '%s': %s.", DisplayName().c_str(), std::strerror(e)));
  }
  try {
    struct stat st{};
    if (fstat(fd_, &st) != 0) {
      int e = errno;
      throw EDatabaseError(Format("Cannot open the database '%s': %s.", DisplayName().c_str(), std::strerror(e)));
    }
    if (S_ISDIR(st.st_mode)) {
      throw EDatabaseError(Format("Cannot open the database '%s': it is a folder, not a file.", DisplayName().c_str()));
    }
    if (!S_ISREG(st.st_mode)) {
      throw EDatabaseError(Format("Cannot open the database '%s': it is not a regular file.", DisplayName().c_str()));
    }
    fileSize_ = static_cast<std::uint64_t>(st.st_size);
    CheckHeader();
    OpenLibmdb();
    ReadCatalog();
  } catch (...) {
    delete static_cast<MdbCatalogEntry*>(catalogEntry_);
    if (handle_) {
      LibmdbQuiet quiet;
      mdb_close(H(handle_));
    }
    close(fd_);
    throw;
  }
}

JetFile::~JetFile() {
  delete static_cast<MdbCatalogEntry*>(catalogEntry_);
  if (handle_) {
    LibmdbQuiet quiet;
    mdb_close(H(handle_));
  }
  if (fd_ >= 0) close(fd_);
}

std::string JetFile::DisplayName() const {
  return IsValidUtf8(fileName_) ? fileName_ : AnsiToUtf8(fileName_);
}

void JetFile::Damaged(const std::string& what) const {
  throw EDatabaseError(Format("The database '%s' is damaged: %s.", DisplayName().c_str(), what.c_str()));
}

void JetFile::CheckHeader() {
  auto unrecognized = [this](const char* why) {
    throw EDatabaseError(Format("Unrecognized database format '%s': %s.", DisplayName().c_str(), why));
  };
  if (fileSize_ == 0) unrecognized("the file is empty");
  unsigned char header[kHeaderSize] = {};
  ssize_t got;
  do {
    got = pread(fd_, header, sizeof header, 0);
  } while (got < 0 && errno == EINTR);
  if (got < 0) {
    int e = errno;
    throw EDatabaseError(Format("Cannot read the database '%s': %s.", DisplayName().c_str(), std::strerror(e)));
  }
  if (static_cast<std::size_t>(got) < kHeaderSize ||
      std::memcmp(header, kMagic, sizeof kMagic) != 0 ||
      (std::memcmp(header + 4, kJetName, sizeof kJetName) != 0 &&
       std::memcmp(header + 4, kAceName, sizeof kAceName) != 0)) {
    unrecognized("the file is not a Microsoft Access database");
  }
  unsigned version = header[kVersionOffset];
  if (version == MDB_VER_JET3) {
    unrecognized("it is an Access 97 (Jet 3) database; Access 2000 and later databases can be read");
  }
  if (version > MDB_VER_ACCDB_2019) unrecognized("the database version is unknown");
  pageSize_ = 4096;
  if (fileSize_ % pageSize_ != 0) Damaged("the file is truncated (its size is not a whole number of pages)");
  if (fileSize_ / pageSize_ < 3) Damaged("the file is truncated (it is too short to hold the catalog)");
  if (fileSize_ / pageSize_ > 0xFFFFFF) Damaged("the file is larger than a database can be");
  pageCount_ = static_cast<std::uint32_t>(fileSize_ / pageSize_);
}

void JetFile::OpenLibmdb() {
  LibmdbQuiet quiet;
  // libmdb opens the file once more itself (read-only, "r"); through this process's own
  // descriptor it gets the very file checked above, even if the name has changed since.
  std::string path = "/proc/self/fd/" + std::to_string(fd_);
  if (access(path.c_str(), R_OK) != 0) path = fileName_;
  handle_ = mdb_open(path.c_str(), MDB_NOFLAGS);
  if (!handle_) {
    throw EDatabaseError(Format("Unrecognized database format '%s': the file cannot be read as a Microsoft Access database.",
                                DisplayName().c_str()));
  }
  MdbHandle* mdb = H(handle_);
  if (mdb->fmt->pg_size != static_cast<ssize_t>(pageSize_) || IS_JET3(mdb)) {
    throw EDatabaseError(Format("Unrecognized database format '%s': the page size is not that of Access 2000 and later.",
                                DisplayName().c_str()));
  }
  decrypt_ = mdb->f->db_key != 0;
  const char* charset = mdb_target_charset(mdb);
  nameCharset_ = charset ? charset : "UTF-8";
  utf8Names_ = strcasecmp(nameCharset_.c_str(), "UTF-8") == 0 || strcasecmp(nameCharset_.c_str(), "UTF8") == 0;
}

void JetFile::ReadCatalog() {
  LibmdbQuiet quiet;
  auto* self = new MdbCatalogEntry();
  catalogEntry_ = self;
  self->mdb = H(handle_);
  std::strcpy(self->object_name, "MSysObjects");
  self->object_type = MDB_TABLE;
  self->table_pg = 2;  // the catalog's definition page in every Jet 4 file
  catalogTable_ = TableEntry{"MSysObjects", 2, self, false};

  GPtrArray* catalog = mdb_read_catalog(H(handle_), MDB_TABLE);
  if (!catalog) Damaged("its catalog of tables cannot be read");
  for (guint i = 0; i < catalog->len; ++i) {
    auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(catalog, i));
    if (!entry || entry->object_type != MDB_TABLE) continue;
    entry->object_name[MDB_MAX_OBJ_NAME] = '\0';
    TableEntry t;
    t.name = NameToAnsi(entry->object_name);
    t.definitionPage = static_cast<std::uint32_t>(entry->table_pg);
    t.catalogEntry = entry;
    t.user = mdb_is_user_table(entry) != 0;
    tables_.push_back(std::move(t));
  }
}

AnsiString JetFile::NameToAnsi(const char* name) const {
  std::string_view in(name);
  if (utf8Names_) return Utf8ToAnsi(in);
  iconv_t cd = iconv_open("UTF-8", nameCharset_.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return Utf8ToAnsi(in);
  std::string out(in.size() * 4 + 4, '\0');
  char* src = const_cast<char*>(in.data());
  char* dst = out.data();
  size_t inLeft = in.size(), outLeft = out.size();
  iconv(cd, &src, &inLeft, &dst, &outLeft);
  iconv_close(cd);
  out.resize(out.size() - outLeft);
  return Utf8ToAnsi(out);
}

void JetFile::ReadPages(std::uint32_t first, std::uint32_t count, std::uint8_t* dst) const {
  if (first >= pageCount_ || count > pageCount_ - first) {
    Damaged(Format("page %u lies beyond the end of the file (the file is truncated)",
                   static_cast<unsigned>(first >= pageCount_ ? first : pageCount_)));
  }
  if (decrypt_) {
    LibmdbQuiet quiet;
    for (std::uint32_t i = 0; i < count; ++i) {
      if (mdb_read_alt_pg(H(handle_), first + i) != static_cast<ssize_t>(pageSize_)) {
        Damaged(Format("page %u cannot be read", static_cast<unsigned>(first + i)));
      }
      std::memcpy(dst + i * pageSize_, H(handle_)->alt_pg_buf, pageSize_);
    }
    return;
  }
  std::size_t want = static_cast<std::size_t>(count) * pageSize_;
  off_t offset = static_cast<off_t>(first) * static_cast<off_t>(pageSize_);
  std::size_t done = 0;
  while (done < want) {
    ssize_t got = pread(fd_, dst + done, want - done, offset + static_cast<off_t>(done));
    if (got < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      throw EDatabaseError(Format("Cannot read the database '%s': %s.", DisplayName().c_str(), std::strerror(e)));
    }
    if (got == 0) Damaged("the file ends before its last page (the file is truncated)");
    done += static_cast<std::size_t>(got);
  }
}
