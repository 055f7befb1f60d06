// Opening files: the errors for files that are missing, unreadable, not databases or damaged
// (nothing printed, no short tables), and that a database file is never changed or locked.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/core/little_endian.h"
#include "platform/jet/jet_database.h"
#include "tests/jet/jet_test_support.h"

namespace {

// Sends what the process writes to fds 1 and 2 into a file until Stop().
class OutputCapture {
 public:
  OutputCapture() {
    std::fflush(stdout);
    std::fflush(stderr);
    std::FILE* f = std::tmpfile();
    file_ = dup(fileno(f));
    std::fclose(f);
    saved1_ = dup(1);
    saved2_ = dup(2);
    dup2(file_, 1);
    dup2(file_, 2);
  }
  std::string Stop() {
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(saved1_, 1);
    dup2(saved2_, 2);
    close(saved1_);
    close(saved2_);
    std::string out(static_cast<std::size_t>(lseek(file_, 0, SEEK_END)), '\0');
    if (!out.empty()) pread(file_, out.data(), out.size(), 0);
    close(file_);
    return out;
  }

 private:
  int file_, saved1_, saved2_;
};

// Opens the file and reads table `kray`: its row count, or the error message.
struct Outcome {
  bool opened = false;
  int rows = -1;
  std::string error;
};
Outcome OpenAndRead(const std::string& path) {
  Outcome o;
  try {
    JetDatabase db(path);
    o.opened = true;
    o.rows = db.Table("kray")->RowCount();
  } catch (const EDatabaseError& e) {
    o.error = e.Message();
  }
  return o;
}

std::string RandomBytes(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

TEST(JetFile, FilesThatAreNotDatabases) {
  TempFolder dir("spr-jet");
  const std::string small = ReadFileBytes(JetFixture("small.mdb"));
  std::string jet3 = small;
  jet3[0x14] = 0;  // the version byte of an Access 97 file
  std::string headerThenNoise = small.substr(0, 4096) + RandomBytes(15 * 4096, 7);
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;  // creates the file at the path
    const char* message;  // "%s" stands for the path
  };
  const Case cases[] = {
      {"missing.mdb", [](const std::string&) {}, "Could not find file '%s'."},
      {"folder.mdb", [](const std::string& p) { mkdir(p.c_str(), 0755); },
       "Cannot open the database '%s': it is a folder, not a file."},
      {"fifo.mdb", [](const std::string& p) { mkfifo(p.c_str(), 0644); },
       "Cannot open the database '%s': it is not a regular file."},
      {"empty.mdb", [](const std::string& p) { WriteFileBytes(p, ""); },
       "Unrecognized database format '%s': the file is empty."},
      {"noise.mdb", [](const std::string& p) { WriteFileBytes(p, RandomBytes(65536, 1)); },
       "Unrecognized database format '%s': the file is not a Microsoft Access database."},
      {"text.mdb", [](const std::string& p) { WriteFileBytes(p, "id;name\r\n1;Иванов\r\n"); },
       "Unrecognized database format '%s': the file is not a Microsoft Access database."},
      {"jet3.mdb", [&](const std::string& p) { WriteFileBytes(p, jet3); },
       "Unrecognized database format '%s': it is an Access 97 (Jet 3) database, which is not supported; only Access "
       "2000 to 2003 format (Jet 4) .mdb databases can be read."},
      {"header-then-noise.mdb", [&](const std::string& p) { WriteFileBytes(p, headerThenNoise); },
       "The database '%s' is damaged: "},
      {"bytes-over.mdb", [&](const std::string& p) { WriteFileBytes(p, small + std::string(100, '\0')); },
       "The database '%s' is damaged: its size, 127076 bytes, is not a whole number of 4096-byte pages (100 bytes are "
       "over)."},
      {"two-pages.mdb", [&](const std::string& p) { WriteFileBytes(p, small.substr(0, 2 * 4096)); },
       "The database '%s' is damaged: the file is truncated (it is too short to hold the catalog)."},
  };
  for (const Case& c : cases) {
    std::string path = dir.Path(c.name);
    c.make(path);
    OutputCapture capture;
    Outcome o = OpenAndRead(path);
    std::string printed = capture.Stop();
    char want[512];
    std::snprintf(want, sizeof want, c.message, path.c_str());
    EXPECT_EQ(o.error.rfind(want, 0), 0u) << c.name << ": " << o.error;
    EXPECT_EQ(printed, "") << c.name;
    rmdir(path.c_str());
  }
}

TEST(JetFile, UnreadableFile) {
  TempFolder dir("spr-jet");
  chmod(dir.Dir().c_str(), 0755);
  std::string path = dir.Path("locked.mdb");
  WriteFileBytes(path, ReadFileBytes(JetFixture("small.mdb")));
  chmod(path.c_str(), 0);
  const std::string want = "Cannot open the database '" + path + "': Permission denied.";
  if (geteuid() != 0) {
    EXPECT_EQ(OpenAndRead(path).error, want);
    return;
  }
  // Root reads files of any mode: the check runs in a child that gives up root.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    _exit(OpenAndRead(path).error == want ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "expected: " << want;
}

// A copy cut short anywhere is either read in full or reported as damaged, never read short,
// and libmdb's own complaints (it prints some for these) stay unseen.
TEST(JetFile, TruncatedCopiesAreDamagedNeverShort) {
  TempFolder dir("spr-jet");
  const std::string original = ReadFileBytes(JetFixture("small.mdb"));
  ASSERT_EQ(original.size() % 4096, 0u);
  std::vector<std::size_t> sizes = {100, 4095, 4096, 8192, original.size() / 2 + 123, original.size() - 1};
  for (std::size_t pages = 3; pages < original.size() / 4096; ++pages) sizes.push_back(pages * 4096);
  std::string path = dir.Path("cut.mdb");
  int damaged = 0;
  for (std::size_t size : sizes) {
    WriteFileBytes(path, original.substr(0, size));
    OutputCapture capture;
    Outcome o = OpenAndRead(path);
    std::string printed = capture.Stop();
    EXPECT_EQ(printed, "") << size;
    if (o.error.empty()) {
      EXPECT_EQ(o.rows, 21) << size;  // only unused pages were cut off
    } else {
      ++damaged;
      EXPECT_EQ(o.error.rfind("The database '" + path + "' is damaged: ", 0), 0u) << size << ": " << o.error;
    }
  }
  EXPECT_GE(damaged, static_cast<int>(sizes.size()) - 2);
  // A copy that ends just before kray's usage map (libmdb itself read the table as empty,
  // without a word).
  WriteFileBytes(path, original.substr(0, 25 * 4096));
  EXPECT_EQ(OpenAndRead(path).error, "The database '" + path +
                                         "' is damaged: table 'kray': its page usage map is said to be on page 25, "
                                         "beyond the file's last page 24.");
}

// Bytes overwritten at random in copies of the fixtures: opening and reading either works or
// raises EDatabaseError; nothing crashes, hangs or prints.
TEST(JetFile, OverwrittenBytesNeverCrash) {
  TempFolder dir("spr-jet");
  std::string path = dir.Path("noisy.mdb");
  std::mt19937 rng(2024);
  int errors = 0, runs = 0;
  for (const char* fixture : {"small.mdb", "memo.mdb", "types.mdb"}) {
    const std::string original = ReadFileBytes(JetFixture(fixture));
    const std::size_t pages = original.size() / 4096;
    for (int i = 0; i < 150; ++i) {
      std::string d = original;
      std::size_t page = 1 + rng() % (pages - 1);
      std::size_t n = i % 3 == 0 ? 4096 : 1 + rng() % 24;
      std::size_t at = page * 4096 + (n == 4096 ? 0 : rng() % (4096 - n));
      for (std::size_t k = 0; k < n; ++k) d[at + k] = static_cast<char>(rng());
      WriteFileBytes(path, d);
      OutputCapture capture;
      try {
        JetDatabase db(path);
        for (const AnsiString& name : db.TableNames()) {
          auto t = db.Table(name);
          for (int c = 0; c < t->ColumnCount(); ++c) {
            JetResult r = db.Execute("select * from [" + name + "] where [" + t->Column(c).Name + "] like ?", {"%a%"});
            for (std::int32_t row : r.rows) t->Value(row, c);
          }
        }
      } catch (const EDatabaseError&) {
        ++errors;
      }
      ++runs;
      EXPECT_EQ(capture.Stop(), "") << fixture << " case " << i;
    }
  }
  EXPECT_GT(errors, runs / 20);  // damage is noticed, not read past
}

std::uint16_t Get16(const std::string& d, std::size_t at) { return LoadU16LE(d.data() + at); }
void Put16(std::string& d, std::size_t at, unsigned v) { StoreU16LE(d.data() + at, static_cast<std::uint16_t>(v)); }
void Put32(std::string& d, std::size_t at, std::uint32_t v) { StoreU32LE(d.data() + at, v); }

// Row flags as Jet writes them (libmdb reads these two the other way round): 0x8000 marks a
// deleted row, 0x4000 a row moved elsewhere, whose place holds a pointer to where it went.
TEST(JetFile, DeletedRowsAreSkippedAndMovedRowsFollowed) {
  TempFolder dir("spr-jet");
  const std::string original = ReadFileBytes(JetFixture("small.mdb"));
  const std::size_t page = 29 * 4096, definition = 24 * 4096;  // kray's data and definition pages
  ASSERT_EQ(Get16(original, page + 12), 21);
  auto rowStart = [&](const std::string& d, unsigned row) { return Get16(d, page + 14 + 2 * row) & 0x1FFFu; };
  auto ids = [](const std::string& path) {
    JetDatabase db(path);
    auto t = db.Table("kray");
    std::vector<int> v;
    for (int r = 0; r < t->RowCount(); ++r) v.push_back(t->Data(0).ints[static_cast<std::size_t>(r)]);
    return v;
  };

  // id 2 deleted, and the table's row count says 20.
  std::string deleted = original;
  Put16(deleted, page + 14 + 2 * 1, Get16(deleted, page + 14 + 2 * 1) | 0x8000);
  Put32(deleted, definition + 16, 20);
  WriteFileBytes(dir.Path("deleted.mdb"), deleted);
  std::vector<int> want;
  for (int id = 1; id <= 21; ++id) {
    if (id != 2) want.push_back(id);
  }
  EXPECT_EQ(ids(dir.Path("deleted.mdb")), want);

  // id 2 moved: its bytes copied below the lowest row as a new row flagged deleted, its own
  // place turned into a pointer (page << 8 | row) to the copy.
  std::string moved = original;
  const unsigned begin = rowStart(moved, 1), end = rowStart(moved, 0);
  unsigned lowest = 4096;
  for (unsigned r = 0; r < 21; ++r) lowest = std::min(lowest, rowStart(moved, r));
  const unsigned copyAt = lowest - (end - begin);
  moved.replace(page + copyAt, end - begin, original.substr(page + begin, end - begin));
  Put16(moved, page + 12, 22);
  Put16(moved, page + 14 + 2 * 21, copyAt | 0x8000);
  Put16(moved, page + 14 + 2 * 1, begin | 0x4000);
  Put32(moved, page + begin, (29u << 8) | 21u);
  moved = FreeSpaceKept(moved, 29);
  WriteFileBytes(dir.Path("moved.mdb"), moved);
  want.clear();
  for (int id = 1; id <= 21; ++id) want.push_back(id);
  EXPECT_EQ(ids(dir.Path("moved.mdb")), want);
  JetDatabase db(dir.Path("moved.mdb"));
  EXPECT_EQ(AnsiToUtf8(db.Table("kray")->Text(1, 2)), "Ивашкин Пётр Сергеевич");

  // A pointer to a place that holds no row is damage.
  std::string dangling = moved;
  Put32(dangling, page + begin, (29u << 8) | 40u);
  WriteFileBytes(dir.Path("dangling.mdb"), dangling);
  EXPECT_NE(
      OpenAndRead(dir.Path("dangling.mdb")).error.find("is damaged: table 'kray': a relocated row points outside its page"),
      std::string::npos);
}

// Inode of a path, as /proc/locks writes it ("08:01:123456" ends with it).
std::string InodeSuffix(const std::string& path) {
  struct stat st{};
  stat(path.c_str(), &st);
  return ":" + std::to_string(st.st_ino) + " ";
}

// The flags of the descriptors this process holds on `path`.
std::vector<int> OpenFlagsOf(const std::string& path) {
  std::vector<int> flags;
  for (int fd = 0; fd < 1024; ++fd) {
    char link[64], target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, target, sizeof target - 1);
    if (n <= 0) continue;
    target[n] = '\0';
    if (path != target) continue;
    flags.push_back(fcntl(fd, F_GETFL));
  }
  return flags;
}

TEST(JetFile, DatabaseFileIsNeverChangedOrLocked) {
  TempFolder dir("spr-jet");
  std::string path = dir.Path("directory.mdb");
  const std::string original = ReadFileBytes(JetFixture("small.mdb"));
  WriteFileBytes(path, original);
  timespec past[2] = {{1000000000, 0}, {1000000000, 0}};  // 2001-09-09
  utimensat(AT_FDCWD, path.c_str(), past, 0);
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  {
    JetDatabase db(path);
    JetResult r = db.Execute("select * from kray where vlad like ? and street = ?", {Utf8ToAnsi("Ив%"), Utf8ToAnsi("Мира")});
    EXPECT_EQ(r.rows.size(), 3u);
    // Open read-only, with no lock of any kind.
    std::vector<int> flags = OpenFlagsOf(path);
    EXPECT_FALSE(flags.empty());
    for (int f : flags) EXPECT_EQ(f & O_ACCMODE, O_RDONLY);
    std::string locks = ReadFileBytes("/proc/locks");
    EXPECT_EQ(locks.find(InodeSuffix(path)), std::string::npos) << locks;
    int other = open(path.c_str(), O_RDONLY);
    EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    close(other);
  }
  EXPECT_TRUE(OpenFlagsOf(path).empty());  // nothing left open
  EXPECT_EQ(ReadFileBytes(path), original);
  struct stat st{};
  stat(path.c_str(), &st);
  EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
  EXPECT_EQ(st.st_mode & 0777, 0444u);
}

}  // namespace
