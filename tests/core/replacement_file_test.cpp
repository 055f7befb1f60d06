// The replacing file stream: the new bytes take the name only on Commit; without it the file
// of that name stays as it was (or absent) and nothing else is left in its folder; modes,
// symbolic links, names that cannot be written, and devices.

#include "platform/core/replacement_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/exceptions.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

mode_t CurrentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

void WriteSome(TStream& s) {
  const std::string big(static_cast<size_t>(TFileStream::kBufferSize) + 5, 'n');
  s.WriteBuffer("new ", 4);
  s.WriteBuffer(big.data(), static_cast<std::int64_t>(big.size()));
}

}  // namespace

TEST(ReplacementFile, TheNewBytesTakeTheNameOnlyOnCommit) {
  TempFolder dir("spr-replace");
  const std::string target = dir.Path("keep.txt");
  WriteFileBytes(target, "old contents");
  ::chmod(target.c_str(), 0640);
  {
    TReplacementFileStream f(target);
    WriteSome(f);
    EXPECT_EQ(ReadFileBytes(target), "old contents") << "untouched while the new file is written";
    EXPECT_EQ(dir.Names().size(), 2u) << "the new file stands beside the target";
    f.Commit();
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"keep.txt"});
    f.Commit();  // a second call does nothing
  }
  const std::string expected = "new " + std::string(static_cast<size_t>(TFileStream::kBufferSize) + 5, 'n');
  EXPECT_TRUE(ReadFileBytes(target) == expected);
  EXPECT_EQ(ModeOf(target), 0640u) << "the replaced file's permissions are kept";
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"keep.txt"});
}

TEST(ReplacementFile, WithoutCommitTheTargetStaysAsItWasAndNothingIsLeft) {
  TempFolder dir("spr-replace");
  const std::string existing = dir.Path("keep.txt"), absent = dir.Path("new.txt");
  WriteFileBytes(existing, "old contents");
  for (const std::string& target : {existing, absent}) {
    SCOPED_TRACE(target);
    try {
      TReplacementFileStream f(target);
      WriteSome(f);
      throw EWriteError();  // the writer fails half-way
    } catch (const EWriteError&) {
    }
    { TReplacementFileStream untouched(target); }  // given up before any byte
  }
  EXPECT_EQ(ReadFileBytes(existing), "old contents");
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"keep.txt"});
}

TEST(ReplacementFile, ANewFileIsMadeAsAnyNewFileAndAnEmptyCommitLeavesAnEmptyFile) {
  TempFolder dir("spr-replace");
  const std::string target = dir.Path("new.txt");
  const mode_t before = ::umask(027);
  {
    TReplacementFileStream f(target);
    f.Commit();
  }
  ::umask(before);
  EXPECT_TRUE(fs::is_regular_file(target));
  EXPECT_EQ(fs::file_size(target), 0u);
  EXPECT_EQ(ModeOf(target), 0640u) << "0666 less the umask";
  EXPECT_EQ(CurrentUmask(), before);
}

TEST(ReplacementFile, ASymbolicLinkStaysAndItsFileIsReplaced) {
  TempFolder dir("spr-replace");
  fs::create_directory(fs::path(dir.Dir()) / "real");
  const std::string real = dir.Path("real/file.txt"), link = dir.Path("link.txt");
  WriteFileBytes(real, "old");
  fs::create_symlink(real, link);
  {
    TReplacementFileStream f(link);
    f.WriteBuffer("new", 3);
    f.Commit();
  }
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadFileBytes(real), "new");
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"link.txt", "real"}));
  EXPECT_EQ(fs::directory_iterator(fs::path(dir.Dir()) / "real")->path().filename(), "file.txt");
}

TEST(ReplacementFile, NamesThatCannotBeWrittenAreRefusedBeforeAnyByte) {
  TempFolder dir("spr-replace");
  fs::create_directory(fs::path(dir.Dir()) / "sub");
  fs::create_directory(fs::path(dir.Dir()) / "locked");
  const std::string readOnly = dir.Path("read-only.txt"), inLocked = dir.Path("locked/x.txt");
  WriteFileBytes(readOnly, "keep");
  ::chmod(readOnly.c_str(), 0444);
  ::chmod((dir.Path("locked")).c_str(), 0555);
  const bool root = ::geteuid() == 0;  // permissions do not stop root
  struct Case {
    std::string name;
    std::string error;  // the system message after the path
  };
  std::vector<Case> cases = {
      {dir.Path("sub"), "Is a directory"},
      {dir.Path("sub/"), "Is a directory"},
      {dir.Path("missing/x.txt"), "No such file or directory"},
  };
  if (!root) {
    cases.push_back({readOnly, "Permission denied"});
    cases.push_back({inLocked, "Permission denied"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      TReplacementFileStream f(c.name);
      ADD_FAILURE() << "no error";
    } catch (const EFCreateError& e) {
      std::string shown = fs::path(c.name).lexically_normal().string();
      EXPECT_EQ(e.Message(), "Cannot create file \"" + shown + "\". " + c.error);
    }
  }
  EXPECT_EQ(ReadFileBytes(readOnly), "keep");
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"locked", "read-only.txt", "sub"}));
  EXPECT_TRUE(fs::is_empty(fs::path(dir.Dir()) / "locked"));
  EXPECT_TRUE(fs::is_empty(fs::path(dir.Dir()) / "sub"));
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
