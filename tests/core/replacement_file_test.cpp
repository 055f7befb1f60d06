// The replacing file stream: the new bytes wait in a private staged file and take the name
// only on Commit; without it the file of that name stays as it was (or absent) and nothing
// else is left, even when the program is killed or the disk is full. A committed file keeps
// what a plain write keeps: owner, group, mode, ACL, hard links, symbolic links. Names that
// cannot be written, and devices.

#include "platform/core/file_replacement/replacement_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/exceptions.h"
#include "tests/support/child_process.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

const TStaging kStagings[] = {TStaging::kUnnamedWherePossible, TStaging::kHiddenName};

const char* NameOf(TStaging staging) {
  return staging == TStaging::kHiddenName ? "hidden name" : "unnamed where possible";
}

struct stat StatOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

mode_t ModeOf(const std::string& path) { return StatOf(path).st_mode & 07777; }

mode_t CurrentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// Whether the folder's file system makes unnamed files (O_TMPFILE).
bool MakesUnnamedFiles(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// The status of each file in `dir` this process holds open, other than `target` (which the
// export holds open from its start): the staged file while it is written, named or not.
std::vector<struct stat> OpenFilesIn(const std::string& dir, const std::string& target) {
  struct stat held {};
  ::stat(target.c_str(), &held);
  std::vector<struct stat> found;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    const fs::path to = fs::read_symlink(entry.path(), ec);
    struct stat st {};
    if (!ec && to.parent_path() == dir && ::stat(entry.path().c_str(), &st) == 0 && st.st_ino != held.st_ino) {
      found.push_back(st);
    }
  }
  return found;
}

std::vector<std::string> NamesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

void WriteSome(TStream& s) {
  const std::string big(static_cast<size_t>(TFileStream::kBufferSize) + 5, 'n');
  s.WriteBuffer("new ", 4);
  s.WriteBuffer(big.data(), static_cast<std::int64_t>(big.size()));
}

// Writes `bytes` to fileName through the stream and commits.
void Replace(const std::string& fileName, const std::string& bytes,
             TStaging staging = TStaging::kUnnamedWherePossible) {
  TReplacementFileStream f(fileName, staging);
  f.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  f.Commit();
}

// Bytes that differ from place to place, so that a copy at a wrong offset shows.
std::string Pattern(size_t size, char seed) {
  std::string s(size, '\0');
  for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>(seed + i % 251);
  return s;
}

// Test files of other users and changed ids need root; CI and the project's machines run the
// tests as root.
bool Root() { return ::geteuid() == 0; }

constexpr uid_t kColleague = 1001;  // ids that belong to nobody on the machine
constexpr uid_t kMember = 1002;
constexpr gid_t kForeignGroup = 2000;

}  // namespace

TEST(ReplacementFile, TheNewBytesWaitInAPrivateFileAndTakeTheNameOnlyOnCommit) {
  for (TStaging staging : kStagings) {
    SCOPED_TRACE(NameOf(staging));
    TempFolder dir("spr-replace");
    const std::string target = dir.Path("keep.txt");
    WriteFileBytes(target, "old contents");
    ::chmod(target.c_str(), 0644);
    const bool unnamed = staging == TStaging::kUnnamedWherePossible && MakesUnnamedFiles(dir.Dir());
    const mode_t umask = ::umask(0);  // the staged file's mode owes nothing to the umask
    {
      TReplacementFileStream f(target, staging);
      ::umask(umask);
      WriteSome(f);
      EXPECT_EQ(ReadFileBytes(target), "old contents") << "untouched while the new bytes are written";
      const std::vector<struct stat> staged = OpenFilesIn(dir.Dir(), target);
      ASSERT_EQ(staged.size(), 1u);
      EXPECT_EQ(staged[0].st_mode & 07777, 0600u) << "only the user can read the new bytes";
      const std::vector<std::string> names = dir.Names();
      if (unnamed) {
        EXPECT_EQ(names, std::vector<std::string>{"keep.txt"}) << "the staged file has no name";
      } else {
        ASSERT_EQ(names.size(), 2u);
        EXPECT_EQ(names[0].rfind(".keep.txt.", 0), 0u) << names[0];
      }
      f.Commit();
      EXPECT_EQ(dir.Names(), std::vector<std::string>{"keep.txt"});
      f.Commit();  // a second call does nothing
    }
    const std::string expected = "new " + std::string(static_cast<size_t>(TFileStream::kBufferSize) + 5, 'n');
    EXPECT_TRUE(ReadFileBytes(target) == expected);
    EXPECT_EQ(ModeOf(target), 0644u) << "the replaced file's mode is kept";
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"keep.txt"});
  }
}

TEST(ReplacementFile, WithoutCommitTheTargetStaysAsItWasAndNothingIsLeft) {
  for (TStaging staging : kStagings) {
    SCOPED_TRACE(NameOf(staging));
    TempFolder dir("spr-replace");
    const std::string existing = dir.Path("keep.txt"), absent = dir.Path("new.txt");
    WriteFileBytes(existing, "old contents");
    for (const std::string& target : {existing, absent}) {
      SCOPED_TRACE(target);
      try {
        TReplacementFileStream f(target, staging);
        WriteSome(f);
        throw EWriteError();  // the writer fails half-way
      } catch (const EWriteError&) {
      }
      { TReplacementFileStream untouched(target, staging); }  // given up before any byte
    }
    EXPECT_EQ(ReadFileBytes(existing), "old contents");
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"keep.txt"});
  }
}

TEST(ReplacementFile, ANewFileIsMadeAsAnyNewFileAndAnEmptyCommitLeavesAnEmptyFile) {
  for (TStaging staging : kStagings) {
    SCOPED_TRACE(NameOf(staging));
    TempFolder dir("spr-replace");
    const std::string target = dir.Path("new.txt");
    const mode_t before = ::umask(027);
    {
      TReplacementFileStream f(target, staging);
      f.Commit();
    }
    ::umask(before);
    EXPECT_TRUE(fs::is_regular_file(target));
    EXPECT_EQ(fs::file_size(target), 0u);
    EXPECT_EQ(ModeOf(target), 0640u) << "0666 less the umask";
    EXPECT_EQ(CurrentUmask(), before);
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"new.txt"});
  }
}

TEST(ReplacementFile, ASymbolicLinkStaysALinkAndTheFileItNamesIsWrittenOrMade) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> links;  // name, where it leads
    const char* written;                                     // the file the export must write, under real/
    bool exists;
  };
  const Case cases[] = {
      {"a link to a file", {{"link.txt", "real/file.txt"}}, "file.txt", true},
      {"a dangling link: the file it names is made", {{"link.txt", "real/missing.txt"}}, "missing.txt", false},
      {"a chain of links, the last one from another folder",
       {{"link.txt", "hop/link2.txt"}, {"hop/link2.txt", "../real/file.txt"}},
       "file.txt",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir("spr-replace");
    fs::create_directory(dir.Path("real"));
    fs::create_directory(dir.Path("hop"));
    if (c.exists) WriteFileBytes(dir.Path("real/file.txt"), "old");
    for (const auto& [link, to] : c.links) fs::create_symlink(to, dir.Path(link));
    const mode_t umask = CurrentUmask();
    const std::vector<std::string> before = NamesIn(dir.Path("real"));
    {
      TReplacementFileStream givenUp(dir.Path("link.txt"));
      givenUp.WriteBuffer("x", 1);
    }
    EXPECT_EQ(NamesIn(dir.Path("real")), before) << "a write given up leaves the named file as it was, or absent";
    const ino_t oldInode = c.exists ? StatOf(dir.Path("real/file.txt")).st_ino : 0;

    Replace(dir.Path("link.txt"), "new");
    for (const auto& [link, to] : c.links) {
      EXPECT_TRUE(fs::is_symlink(dir.Path(link))) << link;
      EXPECT_EQ(fs::read_symlink(dir.Path(link)), to);
    }
    const std::string written = dir.Path(std::string("real/") + c.written);
    EXPECT_EQ(ReadFileBytes(written), "new");
    EXPECT_EQ(NamesIn(dir.Path("real")), std::vector<std::string>{c.written}) << "nothing else beside it";
    if (c.exists) {
      EXPECT_NE(StatOf(written).st_ino, oldInode) << "the user's own file is replaced as it would be by its name";
    } else {
      EXPECT_EQ(ModeOf(written), 0666u & ~umask) << "as any new file";
    }
  }
}

TEST(ReplacementFile, NamesThatCannotBeWrittenAreRefusedBeforeAnyByteAndSayWhy) {
  TempFolder dir("spr-replace");
  ::chmod(dir.Dir().c_str(), 0755);  // a child of another user looks in
  for (const char* sub : {"sub", "locked"}) fs::create_directory(dir.Path(sub));
  const std::string readOnly = dir.Path("read-only.txt");
  WriteFileBytes(readOnly, "keep");
  ::chmod(readOnly.c_str(), 0444);
  ::chmod(dir.Path("locked").c_str(), 0555);
  fs::create_symlink("loop-b", dir.Path("loop-a"));
  fs::create_symlink("loop-a", dir.Path("loop-b"));
  fs::create_symlink("locked/x.txt", dir.Path("into-locked"));
  struct Case {
    std::string name;
    std::string error;    // what follows the path in the message
    bool needsOtherUser;  // permissions do not stop root: as root the case runs as another user
  };
  const std::string lockedFolder = "The folder \"" + dir.Path("locked") + "\" refuses new files: Permission denied";
  const std::vector<Case> cases = {
      {dir.Path("sub"), "Is a directory", false},
      {dir.Path("sub/"), "Is a directory", false},
      {dir.Path("missing/x.txt"), "No such file or directory", false},
      {dir.Path("loop-a"), "Too many levels of symbolic links", false},
      {readOnly, "The file may not be written: Permission denied", true},
      {dir.Path("locked/x.txt"), lockedFolder, true},
      {dir.Path("into-locked"), lockedFolder, true},
  };
  // Checked where the export runs: in this process, or in a child of another user.
  auto check = [&](bool otherUser) {
    std::string faults;
    for (const Case& c : cases) {
      if (c.needsOtherUser != otherUser) continue;
      const std::string expected =
          "Cannot create file \"" + fs::path(c.name).lexically_normal().string() + "\". " + c.error;
      try {
        TReplacementFileStream f(c.name);
        faults += c.name + ": no error\n";
      } catch (const EFCreateError& e) {
        if (e.Message() != expected) faults += e.Message() + "\n  expected " + expected + "\n";
      }
    }
    return faults;
  };
  EXPECT_EQ(check(false), "");
  if (Root()) {
    const TChildIds colleague{kColleague, kColleague, {kColleague}};
    const TChildOutcome outcome = RunInChild(
        [&] {
          const std::string faults = check(true);
          Require(faults.empty(), faults);
        },
        &colleague);
    if (outcome.kind == TChildOutcome::kSkipped) GTEST_SKIP() << outcome.message;
    EXPECT_EQ(outcome.kind, TChildOutcome::kRanThrough) << outcome.message;
  } else {
    EXPECT_EQ(check(true), "");
  }
  EXPECT_EQ(ReadFileBytes(readOnly), "keep");
  EXPECT_EQ(dir.Names(),
            (std::vector<std::string>{"into-locked", "locked", "loop-a", "loop-b", "read-only.txt", "sub"}));
  EXPECT_TRUE(fs::is_empty(dir.Path("locked")));
  EXPECT_TRUE(fs::is_empty(dir.Path("sub")));
}

namespace {

// A file replaced by a user, and what must come of it: owner, group and mode as they were,
// its hard links and ACL still there, the new bytes in it, nothing else left in its folder or
// in the writer's temporary folder. Where renaming a new file over it changes nothing else
// it is renamed, else written in place.
struct TKeepCase {
  const char* name;
  uid_t owner;
  gid_t group;
  mode_t mode;
  uid_t folderOwner;
  gid_t folderGroup;
  mode_t folderMode;
  std::optional<TChildIds> writer;                 // absent: this process
  enum { kNothingMore, kAHardLink, kAnAcl } more;  // given to the file besides
  bool renamed;
};

// The value of an access ACL: the owner, `user` and the mask read and write, the group read.
std::string AclGivingUserReadWrite(uid_t user) {
  std::string value = {2, 0, 0, 0};  // version 2
  auto entry = [&](std::uint16_t tag, std::uint16_t perm, std::uint32_t id) {
    for (int i = 0; i < 2; ++i) value += static_cast<char>(tag >> (8 * i));
    for (int i = 0; i < 2; ++i) value += static_cast<char>(perm >> (8 * i));
    for (int i = 0; i < 4; ++i) value += static_cast<char>(id >> (8 * i));
  };
  entry(0x01, 6, 0xFFFFFFFF);  // ACL_USER_OBJ
  entry(0x02, 6, user);        // ACL_USER
  entry(0x04, 4, 0xFFFFFFFF);  // ACL_GROUP_OBJ
  entry(0x10, 6, 0xFFFFFFFF);  // ACL_MASK
  entry(0x20, 0, 0xFFFFFFFF);  // ACL_OTHER
  return value;
}

std::optional<std::string> AclOf(const std::string& path) {
  char buf[256];
  const ssize_t n = ::lgetxattr(path.c_str(), "system.posix_acl_access", buf, sizeof buf);
  if (n < 0) return std::nullopt;
  return std::string(buf, static_cast<size_t>(n));
}

void ExpectKeptAsAPlainWriteKeepsIt(const TKeepCase& c) {
  SCOPED_TRACE(c.name);
  TempFolder dir("spr-keep");
  ::chmod(dir.Dir().c_str(), 0755);
  const std::string folder = dir.Path("folder"), temp = dir.Path("temp");
  fs::create_directory(folder);
  fs::create_directory(temp);
  const std::string target = folder + "/export.txt", link = folder + "/other-link.txt";
  const std::string before = Pattern(2'000'000, 'o');
  const std::string after = Pattern(1'500'000, 'n');  // shorter: the file is cut to it
  WriteFileBytes(target, before);
  if (c.more == TKeepCase::kAHardLink) {
    ASSERT_EQ(::link(target.c_str(), link.c_str()), 0);
  }
  ASSERT_EQ(::chown(target.c_str(), c.owner, c.group), 0);
  ASSERT_EQ(::chmod(target.c_str(), c.mode), 0);
  if (c.more == TKeepCase::kAnAcl) {
    const std::string acl = AclGivingUserReadWrite(kColleague);
    ASSERT_EQ(::lsetxattr(target.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0), 0);
  }
  const uid_t writerUid = c.writer ? c.writer->uid : ::geteuid();
  ASSERT_EQ(::chown(temp.c_str(), writerUid, static_cast<gid_t>(-1)), 0);
  ASSERT_EQ(::chown(folder.c_str(), c.folderOwner, c.folderGroup), 0);
  ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);
  const struct stat old = StatOf(target);
  const std::optional<std::string> oldAcl = AclOf(target);
  const std::vector<std::string> names = NamesIn(folder);

  const TChildOutcome outcome = RunInChild(
      [&] {
        ::setenv("TMPDIR", temp.c_str(), 1);
        Replace(target, after);
      },
      c.writer ? &*c.writer : nullptr);
  if (outcome.kind == TChildOutcome::kSkipped) GTEST_SKIP() << outcome.message;
  ASSERT_EQ(outcome.kind, TChildOutcome::kRanThrough) << outcome.message;

  const struct stat now = StatOf(target);
  EXPECT_TRUE(ReadFileBytes(target) == after) << "the new bytes";
  EXPECT_EQ(now.st_uid, old.st_uid) << "owner";
  EXPECT_EQ(now.st_gid, old.st_gid) << "group";
  EXPECT_EQ(now.st_mode, old.st_mode) << "mode";
  EXPECT_EQ(AclOf(target), oldAcl) << "ACL";
  EXPECT_EQ(now.st_nlink, old.st_nlink) << "links";
  EXPECT_EQ(now.st_ino != old.st_ino, c.renamed) << (c.renamed ? "renamed" : "written in place");
  if (c.more == TKeepCase::kAHardLink) {
    EXPECT_TRUE(ReadFileBytes(link) == after) << "the other link shows the new bytes";
  }
  EXPECT_EQ(NamesIn(folder), names);
  EXPECT_TRUE(fs::is_empty(temp)) << "the temporary folder";
}

}  // namespace

TEST(ReplacementFile, OwnerGroupModeAndLinksStayAsAPlainWriteLeavesThem) {
  if (!Root()) GTEST_SKIP() << "the files of other users, and the users who write them, need root";
  const TChildIds colleague{kColleague, kColleague, {kColleague}};
  const auto root = std::nullopt;
  const auto nothingMore = TKeepCase::kNothingMore;
  const TKeepCase cases[] = {
      {"the user's own file: renamed over", 0, 0, 0640, 0, 0, 0755, root, nothingMore, true},
      {"another user's file, written by root", kColleague, kColleague, 0640, 0, 0, 0755, root, nothingMore, false},
      {"a colleague's file in a group-shared folder", kColleague, kColleague, 0660, 0, kColleague, 0770,
       TChildIds{kMember, kMember, {kMember, kColleague}}, nothingMore, false},
      {"the user's own file with a group the user is no member of", kColleague, kForeignGroup, 0640, kColleague,
       kColleague, 0755, colleague, nothingMore, false},
      {"the user's own file with another group of the user's", kColleague, kMember, 0640, kColleague, kColleague, 0755,
       TChildIds{kColleague, kColleague, {kColleague, kMember}}, nothingMore, true},
      {"a file with another hard link", 0, 0, 0644, 0, 0, 0755, root, TKeepCase::kAHardLink, false},
      {"a writable file in a folder that refuses new files", kColleague, kColleague, 0644, kColleague, kColleague, 0555,
       colleague, nothingMore, false},
      {"a set-group-id file", 0, 0, 02755, 0, 0, 0755, root, nothingMore, false},
  };
  for (const TKeepCase& c : cases) ExpectKeptAsAPlainWriteKeepsIt(c);
}

TEST(ReplacementFile, AFileWithAnAclKeepsIt) {
  const std::string acl = AclGivingUserReadWrite(kColleague);
  {
    TempFolder probe("spr-acl");
    const std::string file = probe.Path("probe");
    WriteFileBytes(file, "");
    if (::lsetxattr(file.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0) {
      GTEST_SKIP() << "the temporary folder's file system takes no ACLs: " << std::strerror(errno);
    }
  }
  const uid_t user = ::geteuid();
  const gid_t group = ::getegid();
  // Renamed over: the new file takes the ACL exactly (it was copied into in place before).
  ExpectKeptAsAPlainWriteKeepsIt({"the user's own file with an ACL", user, group, 0640, user, group, 0755, std::nullopt,
                                  TKeepCase::kAnAcl, true});
}

TEST(ReplacementFile, AProgramKilledWhileWritingLeavesNothingBehind) {
  TempFolder dir("spr-replace");
  if (!MakesUnnamedFiles(dir.Dir())) {
    GTEST_SKIP() << "the temporary folder's file system makes no unnamed files (O_TMPFILE); there the bytes wait "
                    "under a hidden name, which a killed program leaves";
  }
  const std::string target = dir.Path("keep.htm");
  WriteFileBytes(target, "old contents");
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // An export that never ends: it writes on and on, 1 MB at a time, after the first 8 MB
    // over the same 64 MB.
    ::close(ready[0]);
    try {
      TReplacementFileStream f(target);
      const std::string block(1 << 20, 'n');
      for (int i = 1;; ++i) {
        f.WriteBuffer(block.data(), static_cast<std::int64_t>(block.size()));
        if (i == 8) (void)!::write(ready[1], "w", 1);
        if (f.Position() >= (64 << 20)) f.SetPosition(0);
      }
    } catch (...) {
    }
    ::_exit(1);
  }
  ::close(ready[1]);
  char c = 0;
  EXPECT_EQ(::read(ready[0], &c, 1), 1) << "the child wrote nothing";
  ::close(ready[0]);
  ::kill(pid, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(ReadFileBytes(target), "old contents");
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"keep.htm"});
}

TEST(ReplacementFile, AFullDiskLeavesTheFileAsItWasAndTakesNoSpace) {
  // On a 1 MB file system: a file of 100,000 bytes with a second hard link (so that it is
  // written in place), replaced by bytes that do not fit at all, and by bytes that fit beside
  // it but not in its place. The mount lives in the child's own mount namespace.
  TempFolder dir("spr-full");
  const std::string small = dir.Path("small");
  fs::create_directory(small);
  const TChildOutcome outcome = RunInChild([&] {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=1m") != 0) {
      throw TChildSkip(std::string("a small file system cannot be mounted here: ") + std::strerror(errno));
    }
    const std::string target = small + "/keep.txt", link = small + "/keep-link.txt";
    const std::string old = Pattern(100'000, 'o');
    WriteFileBytes(target, old);
    Require(::link(target.c_str(), link.c_str()) == 0, "link");
    struct statvfs before {};
    ::statvfs(small.c_str(), &before);
    for (size_t size : {1'200'000, 600'000}) {
      const std::string what = std::to_string(size) + " bytes: ";
      try {
        Replace(target, Pattern(size, 'n'));
        Require(false, what + "the full disk was not reported");
      } catch (const EWriteError& e) {
        const std::string expected = "Cannot write file \"" + target + "\". No space left on device";
        Require(e.Message() == expected, what + e.Message());
      }
      Require(ReadFileBytes(target) == old, what + "the file was changed");
      Require(NamesIn(small) == std::vector<std::string>{"keep-link.txt", "keep.txt"}, what + "a file was left");
      struct statvfs after {};
      ::statvfs(small.c_str(), &after);
      Require(after.f_bfree == before.f_bfree, what + "space was kept");
    }
  });
  if (outcome.kind == TChildOutcome::kSkipped) GTEST_SKIP() << outcome.message;
  EXPECT_EQ(outcome.kind, TChildOutcome::kRanThrough) << outcome.message;
}

TEST(ReplacementFile, ADeviceIsWrittenStraight) {
  if (!fs::exists("/dev/full") || !fs::exists("/dev/null")) GTEST_SKIP() << "no /dev/full or /dev/null";
  {
    TReplacementFileStream f("/dev/null");
    WriteSome(f);
    f.Commit();
  }
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  TReplacementFileStream full("/dev/full");
  EXPECT_THROW(WriteSome(full), EWriteError) << "a refused write is reported";
  EXPECT_TRUE(fs::is_character_file("/dev/full"));
}
