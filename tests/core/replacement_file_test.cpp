// The replacing file stream: the new bytes take the name only on Commit; without it the file
// of that name stays as it was (or absent) and nothing else is left in its folder; modes,
// symbolic links, names that cannot be written, and devices.

#include "platform/core/replacement_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "platform/core/exceptions.h"

namespace {

namespace fs = std::filesystem;

// A fresh folder under the temporary directory, removed with its contents at the end.
class Folder {
 public:
  Folder() {
    std::string name = (fs::temp_directory_path() / "spr-replace-XXXXXX").string();
    if (!mkdtemp(name.data())) throw std::runtime_error("mkdtemp failed");
    path_ = name;
  }
  ~Folder() {
    std::error_code ec;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
  }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }
  // The names in the folder.
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(path_)) names.insert(e.path().filename().string());
    return names;
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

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
  Folder dir;
  const std::string target = dir / "keep.txt";
  Write(target, "old contents");
  ::chmod(target.c_str(), 0640);
  {
    TReplacementFileStream f(target);
    WriteSome(f);
    EXPECT_EQ(Read(target), "old contents") << "untouched while the new file is written";
    EXPECT_EQ(dir.Names().size(), 2u) << "the new file stands beside the target";
    f.Commit();
    EXPECT_EQ(dir.Names(), std::set<std::string>{"keep.txt"});
    f.Commit();  // a second call does nothing
  }
  const std::string expected = "new " + std::string(static_cast<size_t>(TFileStream::kBufferSize) + 5, 'n');
  EXPECT_TRUE(Read(target) == expected);
  EXPECT_EQ(ModeOf(target), 0640u) << "the replaced file's permissions are kept";
  EXPECT_EQ(dir.Names(), std::set<std::string>{"keep.txt"});
}

TEST(ReplacementFile, WithoutCommitTheTargetStaysAsItWasAndNothingIsLeft) {
  Folder dir;
  const std::string existing = dir / "keep.txt", absent = dir / "new.txt";
  Write(existing, "old contents");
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
  EXPECT_EQ(Read(existing), "old contents");
  EXPECT_EQ(dir.Names(), std::set<std::string>{"keep.txt"});
}

TEST(ReplacementFile, ANewFileIsMadeAsAnyNewFileAndAnEmptyCommitLeavesAnEmptyFile) {
  Folder dir;
  const std::string target = dir / "new.txt";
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
  Folder dir;
  fs::create_directory(dir.path() / "real");
  const std::string real = dir / "real/file.txt", link = dir / "link.txt";
  Write(real, "old");
  fs::create_symlink(real, link);
  {
    TReplacementFileStream f(link);
    f.WriteBuffer("new", 3);
    f.Commit();
  }
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(Read(real), "new");
  EXPECT_EQ(dir.Names(), (std::set<std::string>{"link.txt", "real"}));
  EXPECT_EQ(fs::directory_iterator(dir.path() / "real")->path().filename(), "file.txt");
}

TEST(ReplacementFile, NamesThatCannotBeWrittenAreRefusedBeforeAnyByte) {
  Folder dir;
  fs::create_directory(dir.path() / "sub");
  fs::create_directory(dir.path() / "locked");
  const std::string readOnly = dir / "read-only.txt", inLocked = dir / "locked/x.txt";
  Write(readOnly, "keep");
  ::chmod(readOnly.c_str(), 0444);
  ::chmod((dir / "locked").c_str(), 0555);
  const bool root = ::geteuid() == 0;  // permissions do not stop root
  struct Case {
    std::string name;
    std::string error;  // the system message after the path
  };
  std::vector<Case> cases = {
      {dir / "sub", "Is a directory"},
      {dir / "sub/", "Is a directory"},
      {dir / "missing/x.txt", "No such file or directory"},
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
  EXPECT_EQ(Read(readOnly), "keep");
  EXPECT_EQ(dir.Names(), (std::set<std::string>{"locked", "read-only.txt", "sub"}));
  EXPECT_TRUE(fs::is_empty(dir.path() / "locked"));
  EXPECT_TRUE(fs::is_empty(dir.path() / "sub"));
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
