/*
 * Checks the byte streams: the plain memory stream, the variant that grows by a step, the buffered
 * file stream, and the exceptions each raises. Every test builds its own stream. File tests work
 * in one temporary folder shared by the program and read results back through the standard
 * library. The mixed-write test replays each call on a memory stream, which serves as the model of
 * what the file must hold. Tests that need a device refusing every write skip themselves where
 * /dev/full is absent.
 */
#include "platform/core/streams.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/core/clipboard.h"
#include "platform/core/exceptions.h"
#include "tests/support/temp_folder.h"

namespace {
// A stream that takes at most `limit` bytes per write, like a full device.
class ShortStream : public TMemoryStream {
 public:
  explicit ShortStream(std::int64_t limit) : limit_(limit) {}
  // The base gets at most limit_ bytes, so the count it returns falls short of n whenever n
  // exceeds the limit; WriteBuffer is expected to turn that short count into an EWriteError below.
  std::int64_t Write(const void* b, std::int64_t n) override { return TMemoryStream::Write(b, std::min(n, limit_)); }

 private:
  std::int64_t limit_;
};

// A path in a private temporary folder of the test program, removed when it ends.
std::string TempPath(const char* name) {
  // A function-local static, so the folder is made on the first call and shared by every test;
  // file names must therefore differ between tests.
  static const TempFolder folder("spr-core");
  return folder.Path(name);
}
}  // namespace

TEST(MemoryStream, WritesReadsAndSeeks) {
  TMemoryStream s;
  EXPECT_EQ(s.Write("hello", 5), 5);
  EXPECT_EQ(s.Size(), 5);
  s.SetPosition(1);
  char buf[8] = {};
  // From position 1 of five bytes only four remain, so a request for 8 returns 4, and the zeroed
  // buffer keeps a terminator for the string comparison.
  EXPECT_EQ(s.Read(buf, 8), 4);
  EXPECT_STREQ(buf, "ello");
  EXPECT_EQ(s.Read(buf, 8), 0);
  // A negative count reads nothing and returns 0 instead of failing.
  EXPECT_EQ(s.Read(buf, -1), 0);
  // Two bytes back from the end is position 3; writing three bytes there overwrites "lo" and
  // extends the size from 5 to 6, giving "helXYZ".
  s.Seek(-2, TSeekOrigin::soEnd);
  s.Write("XYZ", 3);
  EXPECT_EQ(s.Bytes(), "helXYZ");
  s.Clear();
  EXPECT_EQ(s.Size(), 0);
  // Clear frees the storage as well as emptying the stream, so capacity and memory drop to zero.
  EXPECT_EQ(s.Capacity(), 0);
  EXPECT_EQ(s.Memory(), nullptr);
}

TEST(MemoryStream, StreamXCapacityGrowsInMultiplesOfTwiceTheStep) {
  TMemoryStreamX s;
  s.SetGrowthStep(65536);
  s.Write("x", 1);
  // A single byte already reserves 131072, twice the 65536 step.
  EXPECT_EQ(s.Capacity(), 131072);
  std::string block(131072, 'a');
  s.Write(block.data(), static_cast<std::int64_t>(block.size()));  // size 131,073
  // 131,073 bytes round up to the next multiple of 131072, which is 262144.
  EXPECT_EQ(s.Capacity(), 262144);
  s.SetSize(262144);
  // A size that is already a multiple of 131072 does not grow the capacity.
  EXPECT_EQ(s.Capacity(), 262144);
  s.Clear();
  EXPECT_EQ(s.Capacity(), 0);
}

// A big stream written in small steps keeps every byte and the capacity rule, whatever room
// its block has behind the capacity; shrinking and growing again keep the bytes too.
TEST(MemoryStream, BigStreamGrownInSmallStepsKeepsItsBytesAndCapacityRule) {
  TMemoryStreamX s;
  s.SetGrowthStep(65536);
  std::string expected;
  for (int i = 0; expected.size() < 5'000'000; ++i) {
    const std::string piece = std::to_string(i) + ",";
    s.WriteBuffer(piece.data(), static_cast<std::int64_t>(piece.size()));
    expected += piece;
    ASSERT_EQ(s.Capacity() % 131072, 0);
    // With the check above, capacity is a whole number of 131072 units after every write and never
    // keeps a whole unused unit.
    ASSERT_LT(s.Capacity() - s.Size(), 131072);
  }
  EXPECT_EQ(s.Bytes(), expected);
  s.SetSize(1'000'000);
  // Shrinking lowers capacity too: 1,000,000 / 131072 is about 7.6, rounded up to 8 units, which
  // is 1,048,576.
  EXPECT_EQ(s.Capacity(), 1'048'576);
  EXPECT_EQ(s.Bytes(), expected.substr(0, 1'000'000));
  s.Seek(0, TSeekOrigin::soEnd);
  s.WriteBuffer(expected.data() + 1'000'000, 3'000'000);
  EXPECT_EQ(s.Bytes(), expected.substr(0, 4'000'000));
  // 4,000,000 bytes need 30.5 units, rounded up to 31, which is 4,063,232.
  EXPECT_EQ(s.Capacity(), 4'063'232);
}

TEST(MemoryStream, ReleasedMemoryHoldsTheBytesAndTheStreamStartsAfresh) {
  TMemoryStreamX s;
  s.SetGrowthStep(65536);
  const std::string bytes(200000, 'x');
  s.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  // The stream no longer knows the block's size once released, so the byte count is passed
  // alongside the pointer.
  TClipboardBytes taken = TClipboardBytes::FromMalloc(s.ReleaseMemory(), bytes.size());
  EXPECT_EQ(taken.View(), bytes);
  EXPECT_EQ(s.Size(), 0);
  EXPECT_EQ(s.Position(), 0);
  EXPECT_EQ(s.Capacity(), 0);
  EXPECT_EQ(s.Memory(), nullptr);
  s.WriteBuffer("ab", 2);  // usable again, with its growth step
  EXPECT_EQ(s.Bytes(), "ab");
  // The growth step set before the release still applies: one small write reserves two steps
  // again.
  EXPECT_EQ(s.Capacity(), 131072);
  TMemoryStream empty;
  // A stream that never allocated releases a null pointer.
  EXPECT_EQ(empty.ReleaseMemory(), nullptr);
}

TEST(MemoryStream, WriteBufferRaisesWhenTheStreamTakesFewerBytes) {
  ShortStream s(3);
  EXPECT_EQ(s.Write("abcdef", 6), 3);  // the plain write reports the count taken
  try {
    s.WriteBuffer("abcdef", 6);
    FAIL() << "no error";
  } catch (const EWriteError& e) {
    EXPECT_STREQ(e.what(), "Stream write error");
  }
  s.WriteBuffer("", 0);  // nothing to write is no error
}

TEST(MemoryStream, ReadBufferRaisesAtTheEnd) {
  TMemoryStream s;
  s.Write("ab", 2);
  s.SetPosition(0);
  char buf[4];
  // Only two bytes remain, so asking for three raises EReadError instead of returning a short
  // count as Read would.
  EXPECT_THROW(s.ReadBuffer(buf, 3), EReadError);
}

TEST(FileStream, CreateTruncatesAndCloseWritesEverything) {
  // The file starts with longer content, so an fmCreate that failed to truncate would leave extra
  // bytes behind.
  std::string path = TempPath("create.txt");
  { std::ofstream(path) << "old content that is longer"; }
  {
    TFileStream f(path, TFileMode::fmCreate);
    EXPECT_EQ(f.Size(), 0);
    std::string big(300000, 'z');
    f.WriteBuffer(big.data(), static_cast<std::int64_t>(big.size()));
    f.WriteBuffer("end", 3);
    f.Close();
  }
  // 300000 + 3 bytes, checked after Close, so any bytes still buffered must have been written by
  // it.
  EXPECT_EQ(std::filesystem::file_size(path), 300003u);
  TFileStream r(path, TFileMode::fmOpenRead);
  r.Seek(-3, TSeekOrigin::soEnd);
  char tail[4] = {};
  r.ReadBuffer(tail, 3);
  EXPECT_STREQ(tail, "end");
  std::remove(path.c_str());
}

TEST(FileStream, ErrorsNameTheFullPath) {
  // The folder under the path does not exist, so creating the file fails with the system's "No
  // such file or directory" text.
  std::string missingDir = TempPath("no-such-dir") + "/a.txt";
  try {
    TFileStream f(missingDir, TFileMode::fmCreate);
    FAIL() << "no error";
  } catch (const EFCreateError& e) {
    // The message quotes the whole path given, followed by the system error text.
    EXPECT_EQ(e.Message(), "Cannot create file \"" + missingDir + "\". No such file or directory");
  }
  // Opening the same missing path for reading raises a different class, EFOpenError.
  EXPECT_THROW(TFileStream(missingDir, TFileMode::fmOpenRead), EFOpenError);
}

TEST(FileStream, AFullDeviceIsReportedByClose) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  TFileStream f("/dev/full", TFileMode::fmCreate);
  // Three bytes only fill the buffer, so this call succeeds and the device's refusal appears only
  // when Close flushes.
  f.WriteBuffer("abc", 3);  // buffered
  EXPECT_THROW(f.Close(), EWriteError);
}

TEST(FileStream, BigWritesGoStraightToTheFileInTheirPlace) {
  // Small writes, writes of exactly, just below and above the buffer's size, seeks back
  // into what was written: the file holds what a memory stream given the same calls holds.
  const std::int64_t big = TFileStream::kBufferSize;
  auto block = [](std::int64_t n, char c) { return std::string(static_cast<size_t>(n), c); };
  struct Step {
    std::int64_t seekTo;  // -1: write at the position
    std::string bytes;
  };
  // After the plain appends, the seek to 10 and its 2*big bytes overwrite most of what came before
  // and extend the file; the later seeks to 5 and 3 patch bytes inside it.
  const std::vector<Step> steps = {
      {-1, "head"},           {-1, block(big, 'a')},     {-1, "mid"},   {-1, block(big - 1, 'b')},
      {-1, block(big + 7, 'c')}, {10, block(big * 2, 'd')}, {-1, "tail"}, {5, "x"},
      {-1, block(big, 'e')},  {3, "yz"},
  };
  const std::string path = TempPath("mixed.bin");
  TMemoryStream expected;
  {
    TFileStream f(path, TFileMode::fmCreate);
    for (const Step& s : steps) {
      if (s.seekTo >= 0) {
        f.SetPosition(s.seekTo);
        expected.SetPosition(s.seekTo);
      }
      const auto n = static_cast<std::int64_t>(s.bytes.size());
      // Even writes larger than the buffer must report the full count.
      EXPECT_EQ(f.Write(s.bytes.data(), n), n);
      expected.WriteBuffer(s.bytes.data(), n);
      // Position and size are compared after every step, so a divergence shows at the step that
      // caused it.
      EXPECT_EQ(f.Position(), expected.Position());
      EXPECT_EQ(f.Size(), expected.Size());
    }
    // Reading back before the close sees the same bytes.
    f.SetPosition(0);
    std::string read(static_cast<size_t>(f.Size()), '\0');
    // Read before Close, so it must see bytes still in the buffer as well as those already in the
    // file.
    f.ReadBuffer(read.data(), f.Size());
    // EXPECT_TRUE keeps a failure from printing both strings, which span several buffer sizes.
    EXPECT_TRUE(read == expected.Bytes());
    f.Close();
  }
  std::ifstream in(path, std::ios::binary);
  // The closed file is read back independently through std::ifstream in binary mode.
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(written.size(), static_cast<size_t>(expected.Size()));
  EXPECT_TRUE(written == expected.Bytes()) << "the file differs from the memory stream";
  std::remove(path.c_str());
}

TEST(FileStream, ARefusedBigWriteIsReportedAtOnce) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const std::string big(static_cast<size_t>(TFileStream::kBufferSize), 'z');
  {
    TFileStream f("/dev/full", TFileMode::fmCreate);
    try {
      // A whole buffer's worth goes to the device at once, so the refusal is raised by this call,
      // with the system's "No space left on device" text and the path.
      f.WriteBuffer(big.data(), static_cast<std::int64_t>(big.size()));
      FAIL() << "no error";
    } catch (const EWriteError& e) {
      EXPECT_EQ(e.Message(), "Cannot write file \"/dev/full\". No space left on device");
    }
  }
  {
    // What was buffered before it is written first, and its refusal is reported too.
    TFileStream f("/dev/full", TFileMode::fmCreate);
    f.WriteBuffer("abc", 3);
    // This call writes the buffered "abc" before the big block; the refusal still surfaces here,
    // not later at Close.
    EXPECT_THROW(f.WriteBuffer(big.data(), static_cast<std::int64_t>(big.size())), EWriteError);
  }
}
