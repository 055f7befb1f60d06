// The replacing file stream: the new bytes wait in a private staged file and take the name
// only on Commit; without it the file of that name stays as it was (or absent) and nothing
// else is left, even when the program is killed or the disk is full. A committed file keeps
// what a plain write keeps: owner, group, mode, ACL, hard links, symbolic links, also when they
// change just before the rename. Names that cannot be written, devices, append-only folders,
// file systems that keep no modes, kills at the moments that leave a file (README).

#include "platform/core/file_replacement/replacement_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <thread>

#include "platform/core/exceptions.h"
#include "platform/core/file_io.h"
#include "platform/core/file_replacement/in_place_copy.h"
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

// The names in `dir` other than `keep`, sorted into the replacement's backups of `target`
// (".TARGET.XXXXXX.old"), its hidden names (".TARGET.XXXXXX": six letters or digits) and
// anything else.
struct TLeftNames {
  std::vector<std::string> backups, hidden, other;
};
TLeftNames LeftBeside(const std::string& dir, const std::string& target, const std::vector<std::string>& keep) {
  TLeftNames left;
  const std::string prefix = "." + target + ".";
  auto letters = [](const std::string& s) {
    return s.size() == 6 && std::all_of(s.begin(), s.end(), [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)); });
  };
  for (const std::string& name : NamesIn(dir)) {
    if (std::find(keep.begin(), keep.end(), name) != keep.end()) continue;
    const std::string rest = name.rfind(prefix, 0) == 0 ? name.substr(prefix.size()) : "";
    if (letters(rest)) {
      left.hidden.push_back(name);
    } else if (rest.size() == 10 && rest.substr(6) == ".old" && letters(rest.substr(0, 6))) {
      left.backups.push_back(name);
    } else {
      left.other.push_back(name);
    }
  }
  return left;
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
    MountSmallFileSystem(small, "size=1m");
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

// ---- names that other users make meanwhile, pipes -------------------------------------

namespace {

// Runs `work` as another user (kMember) in a child; the test is skipped where ids cannot change.
TChildOutcome AsAnotherUser(const std::function<void()>& work) {
  const TChildIds member{kMember, kMember, {kMember}};
  return RunInChild(work, &member);
}

std::string MessageOf(const std::function<void()>& work) {
  try {
    work();
  } catch (const Exception& e) {
    return e.Message();
  }
  return "no error";
}

}  // namespace

TEST(ReplacementFile, ANewNameIsHeldFromTheStartSoNoOtherUserCanMakeIt) {
  // A shared sticky folder (as /tmp): while a new export runs, another user tries to make its
  // name as a pipe and as a file of their own. The export made the file at its start, as a
  // plain write does: both attempts fail, and the rows reach the user's own file.
  if (!Root()) GTEST_SKIP() << "another user needs root";
  TempFolder dir("spr-sticky");
  const std::string shared = dir.Path("shared");
  fs::create_directory(shared);
  ::chmod(dir.Dir().c_str(), 0755);
  ::chmod(shared.c_str(), 01777);
  const std::string target = shared + "/new.txt";
  TReplacementFileStream f(target);
  WriteSome(f);
  const TChildOutcome other = AsAnotherUser([&] {
    Require(::mkfifo(target.c_str(), 0666) != 0 && errno == EEXIST, "a pipe took the name");
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    Require(fd < 0 && errno == EEXIST, "another user's file took the name");
    Require(::unlink(target.c_str()) != 0, "another user removed the export's file");
  });
  if (other.kind == TChildOutcome::kSkipped) GTEST_SKIP() << other.message;
  EXPECT_EQ(other.kind, TChildOutcome::kRanThrough) << other.message;
  f.Commit();
  EXPECT_EQ(StatOf(target).st_uid, ::geteuid());
  EXPECT_EQ(fs::file_size(target), 4u + TFileStream::kBufferSize + 5);
  EXPECT_EQ(NamesIn(shared), std::vector<std::string>{"new.txt"});
}

TEST(ReplacementFile, ANameTakenMeanwhileAsAPipeOrAnotherUsersFileIsNeverWrittenInto) {
  // A folder shared by a group, without the sticky bit: another member may remove the export's
  // file and make the name anew while the export runs. The export then ends with a message
  // at once (a pipe does not freeze it), and what the other user made stays as they made it.
  if (!Root()) GTEST_SKIP() << "another user needs root";
  for (const bool pipe : {true, false}) {
    for (TStaging staging : kStagings) {
      SCOPED_TRACE(std::string(pipe ? "a pipe, " : "another user's file, ") + NameOf(staging));
      TempFolder dir("spr-taken");
      const std::string shared = dir.Path("shared");
      fs::create_directory(shared);
      ::chmod(dir.Dir().c_str(), 0755);
      ASSERT_EQ(::chown(shared.c_str(), 0, kMember), 0);
      ::chmod(shared.c_str(), 0775);
      for (const bool existed : {false, true}) {
        SCOPED_TRACE(existed ? "over an existing file" : "a new name");
        const std::string target = shared + (existed ? "/old.txt" : "/new.txt");
        if (existed) WriteFileBytes(target, "old contents");
        TReplacementFileStream f(target, staging);
        WriteSome(f);
        const TChildOutcome other = AsAnotherUser([&] {
          Require(::unlink(target.c_str()) == 0, "unlink");
          if (pipe) {
            Require(::mkfifo(target.c_str(), 0666) == 0, "mkfifo");
          } else {
            const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
            Require(fd >= 0 && ::write(fd, "theirs", 6) == 6, "their file");
            ::close(fd);
          }
        });
        if (other.kind == TChildOutcome::kSkipped) GTEST_SKIP() << other.message;
        ASSERT_EQ(other.kind, TChildOutcome::kRanThrough) << other.message;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(MessageOf([&] { f.Commit(); }),
                  "Cannot write file \"" + target + "\". Another file has taken its name meanwhile: File exists");
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        const struct stat now = StatOf(target);
        EXPECT_EQ(now.st_uid, kMember);
        if (pipe) {
          EXPECT_TRUE(S_ISFIFO(now.st_mode));
        } else {
          EXPECT_EQ(ReadFileBytes(target), "theirs");
        }
        const std::vector<std::string> names = NamesIn(shared);
        EXPECT_EQ(names.size(), existed ? 2u : 1u) << "nothing else is left";
      }
    }
  }
}

TEST(ReplacementFile, APipeIsWrittenStraightWhileItsReaderReadsAndRefusedInWordsElse) {
  TempFolder dir("spr-pipe");
  const std::string pipe = dir.Path("pipe");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::string prefix = "Cannot create file \"" + pipe + "\". ";
  EXPECT_EQ(MessageOf([&] { TReplacementFileStream f(pipe); }),
            prefix + "Nobody reads the pipe: No such device or address")
      << "refused at once, never waited for";

  // A reader that reads everything: the rows go straight through (no "Illegal seek").
  std::string got;
  const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  {
    TReplacementFileStream f(pipe);
    std::thread reading([&] {
      ::fcntl(reader, F_SETFL, 0);
      char buf[65536];
      for (ssize_t n; (n = ::read(reader, buf, sizeof buf)) > 0;) got.append(buf, static_cast<size_t>(n));
    });
    WriteSome(f);
    f.Commit();
    reading.join();  // the writer's end is closed: the reader sees the end
  }
  ::close(reader);
  EXPECT_EQ(got.size(), 4u + TFileStream::kBufferSize + 5);
  EXPECT_TRUE(fs::is_fifo(pipe));

  // A reader that takes nothing, and one that goes away.
  SetWriteStallLimitMsForTests(300);
  const int idle = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(idle, 0);
  const std::string writePrefix = "Cannot write file \"" + pipe + "\". ";
  EXPECT_EQ(MessageOf([&] {
              TReplacementFileStream f(pipe);
              WriteSome(f);
              f.Commit();
            }),
            writePrefix + "The pipe's reader has taken nothing for 1 s: Connection timed out");
  SetWriteStallLimitMsForTests(30'000);
  EXPECT_EQ(MessageOf([&] {
              TReplacementFileStream f(pipe);
              ::close(idle);
              WriteSome(f);
              f.Commit();
            }),
            writePrefix + "The pipe's reader has gone: Broken pipe")
      << "and the program is not ended by SIGPIPE";
}

// ---- the new file a plain write makes, and what a renamed file takes --------------------

namespace {

// An ACL's value as the system stores it: entries of tag, permissions and id (ids for the
// named user and group entries only).
std::string AclValue(std::initializer_list<std::tuple<std::uint16_t, std::uint16_t, std::uint32_t>> entries) {
  std::string value = {2, 0, 0, 0};  // version 2
  for (const auto& [tag, perm, id] : entries) {
    for (int i = 0; i < 2; ++i) value += static_cast<char>(tag >> (8 * i));
    for (int i = 0; i < 2; ++i) value += static_cast<char>(perm >> (8 * i));
    for (int i = 0; i < 4; ++i) value += static_cast<char>(id >> (8 * i));
  }
  return value;
}
constexpr std::uint32_t kNoId = 0xFFFFFFFF;

// user::rwx user:<colleague>:rw- group::r-x mask::rwx other::---
std::string DefaultAclGivingColleagueReadWrite() {
  return AclValue({{0x01, 7, kNoId}, {0x02, 6, kColleague}, {0x04, 5, kNoId}, {0x10, 7, kNoId}, {0x20, 0, kNoId}});
}

}  // namespace

TEST(ReplacementFile, InAFolderWithADefaultAclTheNewFileIsWhatAPlainWriteMakesAndAnOldOneKeepsItsOwn) {
  TempFolder dir("spr-default-acl");
  const std::string folder = dir.Path("acl");
  fs::create_directory(folder);
  const std::string defaultAcl = DefaultAclGivingColleagueReadWrite();
  if (::setxattr(folder.c_str(), "system.posix_acl_default", defaultAcl.data(), defaultAcl.size(), 0) != 0) {
    GTEST_SKIP() << "the temporary folder's file system takes no ACLs: " << std::strerror(errno);
  }
  // What a plain write makes there.
  const std::string plain = folder + "/plain.txt";
  ::close(::open(plain.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666));
  const std::optional<std::string> plainAcl = AclOf(plain);
  ASSERT_TRUE(plainAcl.has_value());
  for (TStaging staging : kStagings) {
    SCOPED_TRACE(NameOf(staging));
    const std::string made = folder + "/made.txt";
    Replace(made, "new", staging);
    EXPECT_EQ(ModeOf(made), ModeOf(plain)) << "a new file";
    EXPECT_EQ(AclOf(made), plainAcl) << "a new file";
    fs::remove(made);

    // The user's own file without an ACL (made before the folder had one): renamed over, it
    // gains nothing from the folder.
    const std::string own = folder + "/own.txt";
    const int fd = ::open(own.c_str(), O_WRONLY | O_CREAT, 0640);
    ::close(fd);
    ASSERT_EQ(::removexattr(own.c_str(), "system.posix_acl_access"), 0);
    ::chmod(own.c_str(), 0640);
    const ino_t before = StatOf(own).st_ino;
    Replace(own, "new", staging);
    EXPECT_NE(StatOf(own).st_ino, before) << "renamed over";
    EXPECT_EQ(AclOf(own), std::nullopt) << "no ACL inherited";
    EXPECT_EQ(ModeOf(own), 0640u);

    // One with an ACL of its own keeps exactly that one.
    const std::string mine = AclValue({{0x01, 6, kNoId}, {0x02, 4, kMember}, {0x04, 4, kNoId}, {0x10, 4, kNoId},
                                       {0x20, 0, kNoId}});
    ASSERT_EQ(::setxattr(own.c_str(), "system.posix_acl_access", mine.data(), mine.size(), 0), 0);
    const mode_t mode = ModeOf(own);
    Replace(own, "newer", staging);
    EXPECT_EQ(ReadFileBytes(own), "newer");
    EXPECT_EQ(AclOf(own), mine);
    EXPECT_EQ(ModeOf(own), mode);
    fs::remove(own);
    EXPECT_EQ(NamesIn(folder), std::vector<std::string>{"plain.txt"});
  }
}

namespace {

// Inode flags (linux/fs.h, which <sys/mount.h> keeps out).
constexpr unsigned long kGetFlags = _IOR('f', 1, long), kSetFlags = _IOW('f', 2, long);
constexpr int kNoDump = 0x40, kNoAtime = 0x80;  // chattr +d, +A

int FlagsOf(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  int flags = 0;
  if (::ioctl(fd, kGetFlags, &flags) != 0) flags = -1;
  ::close(fd);
  return flags;
}

bool SetFlags(const std::string& path, int flags) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  const bool set = ::ioctl(fd, kSetFlags, &flags) == 0;
  ::close(fd);
  return set;
}

std::string AttributeOf(const std::string& path, const char* name) {
  char buf[256];
  const ssize_t n = ::getxattr(path.c_str(), name, buf, sizeof buf);
  return n < 0 ? "(none)" : std::string(buf, static_cast<size_t>(n));
}

}  // namespace

TEST(ReplacementFile, UserAttributesAreKeptAndWhatCannotBeCopiedIsWrittenInPlace) {
  TempFolder dir("spr-attrs");
  const std::string target = dir.Path("keep.txt");
  WriteFileBytes(target, "old");
  if (::setxattr(target.c_str(), "user.origin", "desk 4", 6, 0) != 0) {
    GTEST_SKIP() << "the temporary folder's file system takes no user attributes: " << std::strerror(errno);
  }
  ASSERT_EQ(::setxattr(target.c_str(), "user.empty", "", 0, 0), 0);
  ino_t before = StatOf(target).st_ino;
  Replace(target, "new");
  EXPECT_NE(StatOf(target).st_ino, before) << "renamed over";
  EXPECT_EQ(AttributeOf(target, "user.origin"), "desk 4");
  EXPECT_EQ(AttributeOf(target, "user.empty"), "");

  // Inode flags that a new file would lack (chattr +d, +A): written in place, kept.
  const int flags = FlagsOf(target);
  if (flags >= 0 && SetFlags(target, flags | kNoDump | kNoAtime)) {
    before = StatOf(target).st_ino;
    Replace(target, "newer");
    EXPECT_EQ(StatOf(target).st_ino, before) << "written in place";
    EXPECT_EQ(FlagsOf(target) & (kNoDump | kNoAtime), kNoDump | kNoAtime);
    EXPECT_EQ(ReadFileBytes(target), "newer");
    SetFlags(target, flags);
  }
  // An attribute the user cannot give a new file (trusted.*, root's): written in place, kept.
  if (Root() && ::setxattr(target.c_str(), "trusted.mark", "t", 1, 0) == 0) {
    before = StatOf(target).st_ino;
    Replace(target, "newest");
    EXPECT_EQ(StatOf(target).st_ino, before) << "written in place";
    EXPECT_EQ(AttributeOf(target, "trusted.mark"), "t");
    EXPECT_EQ(ReadFileBytes(target), "newest");
  }
  EXPECT_EQ(AttributeOf(target, "user.origin"), "desk 4");
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"keep.txt"});
}

TEST(ReplacementFile, AFileMountedOverTheNameIsWrittenAsAPlainWriteWritesIt) {
  TempFolder dir("spr-bind");
  const std::string source = dir.Path("source.txt"), target = dir.Path("target.txt");
  WriteFileBytes(source, "the mounted file");
  WriteFileBytes(target, "under the mount");
  const TChildOutcome outcome = RunInChild([&] {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0) {
      throw TChildSkip(std::string("a file cannot be mounted here: ") + std::strerror(errno));
    }
    Replace(target, "new");
    Require(ReadFileBytes(target) == "new", "the mounted file was not written");
  });
  if (outcome.kind == TChildOutcome::kSkipped) GTEST_SKIP() << outcome.message;
  EXPECT_EQ(outcome.kind, TChildOutcome::kRanThrough) << outcome.message;
  EXPECT_EQ(ReadFileBytes(source), "new");
  EXPECT_EQ(ReadFileBytes(target), "under the mount");
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"source.txt", "target.txt"}));
}

TEST(ReplacementFile, AFailedExportLeavesTheFilesTimesAsTheyWere) {
  TempFolder dir("spr-times");
  const std::string own = dir.Path("own.txt"), linked = dir.Path("linked.txt");
  WriteFileBytes(own, "old");
  WriteFileBytes(linked, "old");
  ASSERT_EQ(::link(linked.c_str(), dir.Path("other-link.txt").c_str()), 0);
  const timespec past[2] = {{1'000'000'000, 0}, {1'100'000'000, 0}};
  for (const std::string& target : {own, linked}) {
    ASSERT_EQ(::utimensat(AT_FDCWD, target.c_str(), past, 0), 0);
    try {
      TReplacementFileStream f(target);
      WriteSome(f);
      throw EWriteError();
    } catch (const EWriteError&) {
    }
    const struct stat st = StatOf(target);
    EXPECT_EQ(st.st_atim.tv_sec, past[0].tv_sec) << target;
    EXPECT_EQ(st.st_mtim.tv_sec, past[1].tv_sec) << target;
  }
}

// ---- the copy in place: its backup, a full disk half-way, a kill, two at once -----------

namespace {

// A copy in place to watch: `old` in keep.txt with a second hard link, replaced by `after`.
struct TInPlaceCase {
  TempFolder dir{"spr-in-place"};
  std::string target = dir.Path("keep.txt");
  std::string old = Pattern(3'000'000, 'o');
  std::string after = Pattern(2'500'000, 'n');
  TInPlaceCase() {
    WriteFileBytes(target, old);
    if (::link(target.c_str(), dir.Path("keep-link.txt").c_str()) != 0) throw std::runtime_error("link");
  }
  // The names left beside the file other than its own and its link's.
  TLeftNames Left() const { return LeftBeside(dir.Dir(), "keep.txt", {"keep.txt", "keep-link.txt"}); }
};

int gSignalFd = -1;  // the stop: written to when the export reaches it,
int gWaitFd = -1;    // and read from before it goes on
void Stop() {
  if (gSignalFd < 0) return;
  (void)!::write(gSignalFd, "b", 1);
  char c;
  (void)!::read(gWaitFd, &c, 1);
}
void StopAfterFirstBlock(std::int64_t written) {
  if (written <= (1 << 20)) Stop();
}
TCommitMoment gStopMoment = TCommitMoment::kLinked;
void StopAtMoment(TCommitMoment moment) {
  if (moment == gStopMoment) Stop();
}

// Runs `work` in a child that `arm` sets up to Stop; kills the child once it stops there.
// False when the child ended without stopping.
bool KillWhereItStops(const std::function<void()>& arm, const std::function<void()>& work) {
  int ready[2], never[2];
  if (::pipe(ready) != 0 || ::pipe(never) != 0) throw std::runtime_error("pipe");
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    ::close(ready[0]);
    gSignalFd = ready[1];
    gWaitFd = never[0];  // nobody writes: the export stops there for good
    arm();
    try {
      work();
    } catch (...) {
    }
    ::_exit(1);
  }
  ::close(ready[1]);
  char b = 0;
  const bool stopped = ::read(ready[0], &b, 1) == 1;
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  for (int fd : {ready[0], never[0], never[1]}) ::close(fd);
  return stopped;
}

}  // namespace

TEST(ReplacementFile, AKillDuringACopyInPlaceLeavesTheOldBytesWholeInTheFileOrInABackupNamedOld) {
  // Killed while the backup is filled, the file is untouched and no name ends in ".old";
  // killed while the new bytes are written, the file is torn and the one backup under that
  // name holds the old bytes whole. Where the file system has no unnamed files (the hidden-name
  // staging stands for it), the staged file and a backup still being filled stay under hidden
  // names without ".old", as the README says; elsewhere nothing else is left.
  struct Case {
    const char* name;
    void (*TInPlaceCopySeams::*seam)(std::int64_t);
    bool torn;
  };
  const Case cases[] = {
      {"killed while the backup is filled", &TInPlaceCopySeams::afterBackupBlock, false},
      {"killed while the new bytes are written", &TInPlaceCopySeams::afterBlock, true},
  };
  for (const Case& k : cases) {
    for (TStaging staging : kStagings) {
      SCOPED_TRACE(std::string(k.name) + ", " + NameOf(staging));
      TInPlaceCase c;
      ASSERT_TRUE(KillWhereItStops([&] { InPlaceCopySeamsForTests().*k.seam = StopAfterFirstBlock; },
                                   [&] { Replace(c.target, c.after, staging); }))
          << "the copy did not begin";
      const TLeftNames left = c.Left();
      EXPECT_EQ(left.other, std::vector<std::string>{});
      const bool hidden = staging == TStaging::kHiddenName || !MakesUnnamedFiles(c.dir.Dir());
      const size_t hiddenLeft = !hidden ? 0 : k.torn ? 1 : 2;  // the staged file; a backup being filled
      EXPECT_EQ(left.hidden.size(), hiddenLeft);
      for (const std::string& name : left.hidden) EXPECT_EQ(ModeOf(c.dir.Path(name)), 0600u) << name;
      const std::string now = ReadFileBytes(c.target);
      if (!k.torn) {
        EXPECT_TRUE(now == c.old) << "the file untouched";
        EXPECT_EQ(left.backups, std::vector<std::string>{}) << "no backup named before it is whole";
        continue;
      }
      EXPECT_TRUE(now != c.old && now != c.after) << "killed half-way: the file is torn";
      ASSERT_EQ(left.backups.size(), 1u) << "the backup, named as the README says";
      const std::string backup = c.dir.Path(left.backups[0]);
      EXPECT_TRUE(ReadFileBytes(backup) == c.old) << "the old bytes whole in it";
      EXPECT_EQ(ModeOf(backup), 0600u) << "private";
    }
  }
}

TEST(ReplacementFile, AKillBetweenTheLinkAndTheRenameLeavesTheNewBytesWholeUnderAHiddenName) {
  // The one moment of the rename path at which a kill leaves a file where the file system
  // has unnamed files: the staged file is linked under its hidden name, not yet renamed. The
  // target is untouched, and the hidden name holds the new bytes whole (README).
  TempFolder dir("spr-kill-window");
  const std::string target = dir.Path("keep.txt");
  const std::string old = Pattern(1'000'000, 'o'), after = Pattern(1'500'000, 'n');
  WriteFileBytes(target, old);
  ASSERT_TRUE(KillWhereItStops([] { ReplacementSeamsForTests().at = StopAtMoment; },
                               [&] { Replace(target, after); }))
      << "the rename path was not taken";
  EXPECT_TRUE(ReadFileBytes(target) == old);
  const TLeftNames left = LeftBeside(dir.Dir(), "keep.txt", {"keep.txt"});
  EXPECT_EQ(left.other, std::vector<std::string>{});
  EXPECT_EQ(left.backups, std::vector<std::string>{});
  ASSERT_EQ(left.hidden.size(), 1u);
  EXPECT_TRUE(ReadFileBytes(dir.Path(left.hidden[0])) == after);
}

namespace {

// What a test does to the target once the rename is decided on (TCommitMoment::kDecided).
std::function<void()> gOnDecided;
void AtDecided(TCommitMoment moment) {
  if (moment == TCommitMoment::kDecided && gOnDecided) gOnDecided();
}

}  // namespace

TEST(ReplacementFile, ALinkOwnerGroupOrModeGivenToTheFileBeforeTheRenameIsKept) {
  // The rename is decided on after the staged bytes are synced; the file is looked at once
  // more right before the rename. A hard link, owner, group or mode given to it in between
  // makes the export copy into it in place, so it keeps them (and the link shows the rows).
  struct Case {
    const char* name;
    std::function<void(const std::string& target)> change;
    bool needsRoot;
  };
  const Case cases[] = {
      {"another hard link", [](const std::string& t) { ::link(t.c_str(), (t + "-link").c_str()); }, false},
      {"another mode", [](const std::string& t) { ::chmod(t.c_str(), 0600); }, false},
      {"another group", [](const std::string& t) { (void)!::chown(t.c_str(), static_cast<uid_t>(-1), kForeignGroup); }, true},
      {"another owner", [](const std::string& t) { (void)!::chown(t.c_str(), kColleague, static_cast<gid_t>(-1)); }, true},
  };
  ReplacementSeamsForTests().at = AtDecided;
  for (const Case& c : cases) {
    if (c.needsRoot && !Root()) continue;
    for (TStaging staging : kStagings) {
      SCOPED_TRACE(std::string(c.name) + ", " + NameOf(staging));
      TempFolder dir("spr-decided");
      const std::string target = dir.Path("keep.txt");
      WriteFileBytes(target, "old");
      ::chmod(target.c_str(), 0644);
      const ino_t inode = StatOf(target).st_ino;
      struct stat changed {};
      gOnDecided = [&] {
        c.change(target);
        changed = StatOf(target);
      };
      Replace(target, "new", staging);
      gOnDecided = nullptr;
      const struct stat now = StatOf(target);
      EXPECT_EQ(ReadFileBytes(target), "new");
      EXPECT_EQ(now.st_ino, inode) << "written in place";
      EXPECT_EQ(now.st_nlink, changed.st_nlink);
      EXPECT_EQ(now.st_uid, changed.st_uid);
      EXPECT_EQ(now.st_gid, changed.st_gid);
      EXPECT_EQ(now.st_mode, changed.st_mode);
      for (const std::string& name : dir.Names()) EXPECT_EQ(ReadFileBytes(dir.Path(name)), "new") << name;
    }
  }
  ReplacementSeamsForTests().at = nullptr;
}

TEST(ReplacementFile, TwoExportsIntoOneFileTakeTurns) {
  // The first export stops half-way through its copy, holding the file; the second must wait
  // for it rather than mix its bytes in. Both succeed; the file is the second export whole.
  TInPlaceCase c;
  const std::string second = Pattern(2'000'000, 's');
  int ready[2], go[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(go), 0);
  auto spawn = [&](const std::string& bytes, bool stop) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (stop) {
        gSignalFd = ready[1];
        gWaitFd = go[0];
        InPlaceCopySeamsForTests().afterBlock = StopAfterFirstBlock;
      }
      try {
        Replace(c.target, bytes);
      } catch (...) {
        ::_exit(1);
      }
      ::_exit(0);
    }
    return pid;
  };
  const pid_t first = spawn(c.after, true);
  ASSERT_GT(first, 0);
  char b = 0;
  ASSERT_EQ(::read(ready[0], &b, 1), 1) << "the first copy did not begin";
  const pid_t next = spawn(second, false);
  ASSERT_GT(next, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  int status = 0;
  EXPECT_EQ(::waitpid(next, &status, WNOHANG), 0) << "the second export did not wait for the first";
  ASSERT_EQ(::write(go[1], "g", 1), 1);
  ASSERT_EQ(::waitpid(first, &status, 0), first);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the first export failed";
  ASSERT_EQ(::waitpid(next, &status, 0), next);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the second export failed";
  for (int fd : {ready[0], ready[1], go[0], go[1]}) ::close(fd);
  EXPECT_TRUE(ReadFileBytes(c.target) == second) << "one whole export";
  EXPECT_EQ(c.dir.Names(), (std::vector<std::string>{"keep-link.txt", "keep.txt"}));
}

namespace {
int NoReservation(int, int, off_t, off_t) {
  errno = EOPNOTSUPP;
  return -1;
}
}  // namespace

TEST(ReplacementFile, AFullDiskWithoutReservationHalfWayWritesTheOldBytesBack) {
  // On a 1 MB file system that cannot reserve space (as ext3 or some network file systems):
  // a file of 100,000 bytes with a second hard link (so it is copied into in place) replaced
  // by 600,000 bytes, which run out of space half-way.
  TempFolder dir("spr-full");
  const std::string small = dir.Path("small");
  fs::create_directory(small);
  const TChildOutcome outcome = RunInChild([&] {
    MountSmallFileSystem(small, "size=1m");
    InPlaceCopySeamsForTests().fallocate = NoReservation;
    const std::string target = small + "/keep.txt", link = small + "/keep-link.txt";
    const std::string old = Pattern(100'000, 'o');
    WriteFileBytes(target, old);
    Require(::link(target.c_str(), link.c_str()) == 0, "link");
    const timespec past[2] = {{1'000'000'000, 0}, {1'100'000'000, 0}};
    Require(::utimensat(AT_FDCWD, target.c_str(), past, 0) == 0, "utimensat");
    const std::string message = MessageOf([&] { Replace(target, Pattern(600'000, 'n')); });
    Require(message == "Cannot write file \"" + target +
                           "\". The file could not be written whole, and its old bytes were written back: No space "
                           "left on device",
            message);
    Require(ReadFileBytes(target) == old, "the old bytes are not back");
    Require(NamesIn(small) == std::vector<std::string>{"keep-link.txt", "keep.txt"}, "a file was left");
    struct stat st {};
    ::stat(target.c_str(), &st);
    Require(st.st_mtim.tv_sec == past[1].tv_sec, "the modification time changed");
  });
  if (outcome.kind == TChildOutcome::kSkipped) GTEST_SKIP() << outcome.message;
  EXPECT_EQ(outcome.kind, TChildOutcome::kRanThrough) << outcome.message;
}

TEST(ReplacementFile, TheTemporaryFolderIsTMPDIRAndAFullOneIsNamedAsFull) {
  // A writable file in a folder that refuses new files waits in the temporary folder: a full
  // one (1 MB, or no room for one more file) is named as full whether the rows fill it or the
  // staged file cannot even be made there; one that cannot take the bytes is named with the
  // folder that refused them first. Only TMPDIR is read: with it unset, /tmp serves and TMP
  // or TEMP are passed over.
  if (!Root()) GTEST_SKIP() << "another user and a mount need root";
  TempFolder dir("spr-full-temp");
  ::chmod(dir.Dir().c_str(), 0755);
  const std::string folder = dir.Path("locked"), target = folder + "/keep.txt";
  const std::string temp = dir.Path("temp"), noInodes = dir.Path("no-inodes"), missing = dir.Path("missing");
  for (const std::string& f : {folder, temp, noInodes}) fs::create_directory(f);
  WriteFileBytes(target, "old");
  ASSERT_EQ(::chown(target.c_str(), kColleague, kColleague), 0);
  ::chmod(folder.c_str(), 0555);  // root's: the colleague may not make files there
  const std::string refused = "Cannot create file \"" + target + "\". The folder \"" + folder + "\" refuses new files, and ";
  struct Case {
    const char* name;
    const char* tmpdir;  // nullptr: unset
    std::string expected;
  };
  const Case cases[] = {
      {"full when the rows fill it", temp.c_str(),
       "Cannot write file \"" + target + "\". The temporary folder \"" + temp + "\" is full: No space left on device"},
      {"full when the staged file is made", noInodes.c_str(),
       refused + "the temporary folder \"" + noInodes + "\" is full: No space left on device"},
      {"missing", missing.c_str(),
       refused + "the temporary folder \"" + missing + "\" cannot take the bytes: No such file or directory"},
      {"unset, with TMP and TEMP full", nullptr, "no error"},
  };
  const TChildOutcome outcome = RunInChild([&] {
    MountSmallFileSystem(temp, "size=1m,mode=1777");
    if (::mount("tmpfs", noInodes.c_str(), "tmpfs", 0, "nr_inodes=1,mode=1777") != 0) throw TChildSkip("tmpfs nr_inodes");
    const TChildIds colleague{kColleague, kColleague, {kColleague}};
    for (const Case& c : cases) {
      const TChildOutcome writer = RunInChild(
          [&] {
            if (c.tmpdir) {
              ::setenv("TMPDIR", c.tmpdir, 1);
            } else {
              ::unsetenv("TMPDIR");
              ::setenv("TMP", noInodes.c_str(), 1);  // full: were it read, the export would fail
              ::setenv("TEMP", noInodes.c_str(), 1);
            }
            const std::string after = Pattern(2'000'000, 'n');
            const std::string message = MessageOf([&] { Replace(target, after); });
            Require(message == c.expected, std::string(c.name) + ": " + message);
            Require(ReadFileBytes(target) == (c.tmpdir ? "old" : after), std::string(c.name) + ": the file");
            if (!c.tmpdir) WriteFileBytes(target, "old");
          },
          &colleague);
      if (writer.kind == TChildOutcome::kSkipped) throw TChildSkip(writer.message);
      Require(writer.kind == TChildOutcome::kRanThrough, writer.message);
      Require(NamesIn(temp).empty() && NamesIn(noInodes).empty(), std::string(c.name) + ": a file was left");
    }
  });
  if (outcome.kind == TChildOutcome::kSkipped) GTEST_SKIP() << outcome.message;
  EXPECT_EQ(outcome.kind, TChildOutcome::kRanThrough) << outcome.message;
  EXPECT_EQ(NamesIn(folder), std::vector<std::string>{"keep.txt"});
}

// ---- folders that keep their entries, another user's file on a full disk, file systems
// that keep no modes --------------------------------------------------------------------

namespace {

constexpr int kAppendOnly = 0x20;  // chattr +a (FS_APPEND_FL)

// The folder whose flags the copy's first block changes (to make it append-only half-way).
std::string gFolderToKeep;
void KeepTheFolderAfterFirstBlock(std::int64_t written) {
  if (written <= (1 << 20) && !gFolderToKeep.empty()) SetFlags(gFolderToKeep, FlagsOf(gFolderToKeep) | kAppendOnly);
}

}  // namespace

TEST(ReplacementFile, AnAppendOnlyFolderGetsNoFileOfTheExportsOwn) {
  // A folder that takes new files but lets none be removed or renamed (chattr +a): a file
  // there is copied into in place with the bytes and the backup in the temporary folder, so
  // nothing is left beside it, whether the export succeeds or fails; a new name there is
  // refused at the start (a failed export could not take the file away again), and so is a
  // file whose bytes cannot wait in the temporary folder either, each naming what the folder
  // refuses. A folder made append-only during a copy in place keeps the backup: the export
  // succeeds and its warning names the backup.
  if (!Root()) GTEST_SKIP() << "chattr +a and a mount need root";
  TempFolder dir("spr-append-only");
  const std::string small = dir.Path("small");
  fs::create_directory(small);
  const TChildOutcome outcome = RunInChild([&] {
    MountSmallFileSystem(small, "size=16m");
    const std::string folder = small + "/kept", temp = small + "/temp", target = folder + "/keep.txt";
    fs::create_directory(folder);
    fs::create_directory(temp);
    ::setenv("TMPDIR", temp.c_str(), 1);
    WriteFileBytes(target, "old");
    if (!SetFlags(folder, FlagsOf(folder) | kAppendOnly)) throw TChildSkip("this file system takes no chattr +a");
    for (TStaging staging : kStagings) {
      const std::string what = std::string(NameOf(staging)) + ": ";
      const ino_t inode = StatOf(target).st_ino;
      Replace(target, "new", staging);
      Require(ReadFileBytes(target) == "new" && StatOf(target).st_ino == inode, what + "not copied into in place");
      try {
        TReplacementFileStream f(target, staging);
        WriteSome(f);
        throw EWriteError();
      } catch (const EWriteError&) {
      }
      Require(ReadFileBytes(target) == "new", what + "a failed export changed the file");
      const std::string message = MessageOf([&] { Replace(folder + "/new.txt", "x", staging); });
      Require(message == "Cannot create file \"" + folder + "/new.txt\". The folder \"" + folder +
                             "\" refuses to remove or rename the files in it (append-only), so an export that failed "
                             "could not take its new file away: Operation not permitted",
              what + message);
      Require(NamesIn(folder) == std::vector<std::string>{"keep.txt"} && NamesIn(temp).empty(), what + "a file was left");
    }
    ::setenv("TMPDIR", (small + "/missing").c_str(), 1);
    const std::string message = MessageOf([&] { Replace(target, "newer"); });
    Require(message == "Cannot create file \"" + target + "\". The folder \"" + folder +
                           "\" refuses to remove or rename the files in it (append-only), and the temporary folder \"" +
                           small + "/missing\" cannot take the bytes: No such file or directory",
            message);
    ::setenv("TMPDIR", temp.c_str(), 1);

    // Made append-only while the new bytes are copied in.
    const std::string open = small + "/open", linked = open + "/keep.txt";
    fs::create_directory(open);
    const std::string old = Pattern(3'000'000, 'o');
    WriteFileBytes(linked, old);
    Require(::link(linked.c_str(), (open + "/keep-link.txt").c_str()) == 0, "link");
    gFolderToKeep = open;
    InPlaceCopySeamsForTests().afterBlock = KeepTheFolderAfterFirstBlock;
    TReplacementFileStream f(linked);
    f.WriteBuffer("new", 3);
    f.Commit();
    InPlaceCopySeamsForTests().afterBlock = nullptr;
    Require(ReadFileBytes(linked) == "new", "the export did not succeed");
    const TLeftNames left = LeftBeside(open, "keep.txt", {"keep.txt", "keep-link.txt"});
    Require(left.backups.size() == 1 && left.hidden.empty() && left.other.empty(), "not the backup alone left");
    const std::string backup = open + "/" + left.backups[0];
    Require(ReadFileBytes(backup) == old, "the backup is not whole");
    Require(f.Warning() == "The file \"" + linked + "\" is written, but the copy of its old bytes \"" + backup +
                               "\" could not be removed: Operation not permitted",
            f.Warning());
  });
  if (outcome.kind == TChildOutcome::kSkipped) GTEST_SKIP() << outcome.message;
  EXPECT_EQ(outcome.kind, TChildOutcome::kRanThrough) << outcome.message;
}

TEST(ReplacementFile, ARefusedCopyIntoAnotherUsersFileLeavesItsBytesAndModificationTimeAlone) {
  // Another user's file that the writer may write (mode 0666) but whose times only its owner
  // may set, on a 1 MB file system: nothing touches it before the backup holds its old bytes
  // and the space for the new ones is reserved, so a refusal at either leaves even its
  // modification time as it was.
  if (!Root()) GTEST_SKIP() << "another user and a mount need root";
  TempFolder dir("spr-foreign-full");
  const std::string small = dir.Path("small");
  fs::create_directory(small);
  ::chmod(dir.Dir().c_str(), 0755);
  struct Case {
    const char* name;
    size_t old, after;
    std::string obstacle;
  };
  const Case cases[] = {
      {"the space cannot be reserved", 100'000, 600'000, ""},
      {"the backup does not fit", 600'000, 1'000, "There is no room for a copy of its old bytes in \"" + small + "\": "},
  };
  const TChildOutcome outcome = RunInChild([&] {
    MountSmallFileSystem(small, "size=1m,mode=0777");
    const std::string target = small + "/theirs.txt";
    const timespec past[2] = {{1'000'000'000, 0}, {1'100'000'000, 0}};
    for (const Case& c : cases) {
      const std::string old = Pattern(c.old, 'o');
      WriteFileBytes(target, old);
      Require(::chown(target.c_str(), kColleague, kColleague) == 0 && ::chmod(target.c_str(), 0666) == 0, "chown");
      Require(::utimensat(AT_FDCWD, target.c_str(), past, 0) == 0, "utimensat");
      const TChildOutcome writer = AsAnotherUser([&] {
        const std::string message = MessageOf([&] { Replace(target, Pattern(c.after, 'n')); });
        Require(message == "Cannot write file \"" + target + "\". " + c.obstacle + "No space left on device",
                std::string(c.name) + ": " + message);
      });
      if (writer.kind == TChildOutcome::kSkipped) throw TChildSkip(writer.message);
      Require(writer.kind == TChildOutcome::kRanThrough, writer.message);
      struct stat st {};
      ::stat(target.c_str(), &st);
      Require(ReadFileBytes(target) == old, std::string(c.name) + ": the bytes changed");
      Require(st.st_mtim.tv_sec == past[1].tv_sec && st.st_mtim.tv_nsec == 0,
              std::string(c.name) + ": the modification time changed");
      Require(NamesIn(small) == std::vector<std::string>{"theirs.txt"}, std::string(c.name) + ": a file was left");
    }
  });
  if (outcome.kind == TChildOutcome::kSkipped) GTEST_SKIP() << outcome.message;
  EXPECT_EQ(outcome.kind, TChildOutcome::kRanThrough) << outcome.message;
}

namespace {

// In a child with a mount namespace of its own: `source` shown on `mountPoint` through bindfs
// (FUSE) with every file readable by all, as a file system that keeps no modes shows them
// (FAT through FUSE), new files made as their caller's; unmounted when it goes. Skips the
// child where bindfs or FUSE cannot be had.
class TModelessMount {
 public:
  TModelessMount(const std::string& source, const std::string& mountPoint) : at_(mountPoint) {
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
      ::execlp("bindfs", "bindfs", "-f", "--perms=a+r", "--create-as-user", source.c_str(), mountPoint.c_str(),
               static_cast<char*>(nullptr));
      ::_exit(127);
    }
    for (int i = 0; i < 500; ++i) {
      struct statfs st {};
      if (::statfs(mountPoint.c_str(), &st) == 0 && st.f_type == 0x65735546) return;  // FUSE_SUPER_MAGIC
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        throw TChildSkip("bindfs cannot mount here (scripts/setup installs it)");
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    throw TChildSkip("bindfs did not mount within 5 s");
  }
  ~TModelessMount() {
    if (pid_ < 0) return;
    ::umount2(at_.c_str(), MNT_DETACH);
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  TModelessMount(const TModelessMount&) = delete;
  TModelessMount& operator=(const TModelessMount&) = delete;

 private:
  std::string at_;
  pid_t pid_ = -1;
};

}  // namespace

TEST(ReplacementFile, AFileSystemThatKeepsNoModesGetsNoBytesItWouldShowToMoreUsers) {
  // A file in a folder that refuses new files waits in the temporary folder, here one whose
  // file system shows every file as readable by all. The colleague's own 0600 file is refused
  // at the start, naming that folder, and nothing is left there; their 0644 file, which all
  // may read anyway, is written (its bytes and its backup wait there).
  if (!Root()) GTEST_SKIP() << "another user and a mount need root";
  TempFolder dir("spr-modeless");
  ::chmod(dir.Dir().c_str(), 0755);
  const std::string folder = dir.Path("locked"), target = folder + "/keep.txt", small = dir.Path("small");
  fs::create_directory(folder);
  fs::create_directory(small);
  ::chmod(folder.c_str(), 0755);  // root's: the colleague may not make files there
  WriteFileBytes(target, "old");
  ASSERT_EQ(::chown(target.c_str(), kColleague, kColleague), 0);
  const TChildOutcome outcome = RunInChild([&] {
    MountSmallFileSystem(small, "size=8m,mode=0755");
    const std::string source = small + "/source", shown = small + "/shown";
    fs::create_directory(source);
    fs::create_directory(shown);
    ::chmod(source.c_str(), 01777);
    const TModelessMount mount(source, shown);
    const TChildIds colleague{kColleague, kColleague, {kColleague}};
    for (const mode_t mode : {0600, 0644}) {
      const std::string what = mode == 0600 ? "mode 0600: " : "mode 0644: ";
      Require(::chmod(target.c_str(), mode) == 0, "chmod");
      const TChildOutcome writer = RunInChild(
          [&] {
            ::setenv("TMPDIR", shown.c_str(), 1);
            const std::string message = MessageOf([&] { Replace(target, "new"); });
            const std::string expected = mode == 0644 ? "no error"
                                                      : "Cannot create file \"" + target + "\". The folder \"" + folder +
                                                            "\" refuses new files, and the temporary folder \"" + shown +
                                                            "\" does not keep a file private (one made there for its "
                                                            "user alone has mode 0644): Operation not permitted";
            Require(message == expected, what + message);
          },
          &colleague);
      if (writer.kind == TChildOutcome::kSkipped) throw TChildSkip(writer.message);
      Require(writer.kind == TChildOutcome::kRanThrough, writer.message);
      Require(ReadFileBytes(target) == (mode == 0644 ? "new" : "old"), what + "the file");
      Require(NamesIn(source).empty(), what + "a file was left in the temporary folder");
      WriteFileBytes(target, "old");
    }
  });
  if (outcome.kind == TChildOutcome::kSkipped) GTEST_SKIP() << outcome.message;
  EXPECT_EQ(outcome.kind, TChildOutcome::kRanThrough) << outcome.message;
}
