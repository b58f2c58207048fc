// The byte sources: memory, files, and parts read as one, as `cat` joins
// them; and a read that fails, told apart from the end.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "diskimage/file_set.h"
#include "tests/test_support.h"

namespace d88 {
namespace {

std::vector<uint8_t> Of(const std::string& text) { return {text.begin(), text.end()}; }

// What a read at `offset` of `size` bytes gets, as text; "(failed)" after
// what it got where it failed.
std::string ReadText(ByteSource& source, int64_t offset, int64_t size) {
  std::string out(static_cast<size_t>(size), '\0');
  const ReadResult got = source.ReadAt(offset, reinterpret_cast<uint8_t*>(out.data()), size);
  out.resize(static_cast<size_t>(got.count));
  return got.failed ? out + "(failed)" : out;
}

TEST(JoinedSource, ReadsAcrossThePartsAsCatJoinsThem) {
  const std::vector<std::vector<uint8_t>> contents = {Of("abc"), Of(""), Of("defg"),
                                                      Of(""),    Of(""), Of("h")};
  std::vector<MemorySource> parts;
  for (const auto& content : contents) parts.emplace_back(content);
  JoinedSource joined;
  for (MemorySource& part : parts) ASSERT_TRUE(joined.Add(part));
  EXPECT_EQ(joined.Size(), 8);
  EXPECT_EQ(joined.PartCount(), 6);
  EXPECT_EQ(joined.PartStart(2), 3);
  EXPECT_EQ(joined.PartStart(5), 7);
  EXPECT_EQ(joined.PartSize(2), 4);
  const struct {
    int64_t offset;
    int64_t size;
    std::string got;
  } reads[] = {
      {0, 8, "abcdefgh"},  {2, 3, "cde"},  // across a boundary and an empty part
      {3, 2, "de"},                        // from the first byte of a part
      {6, 10, "gh"},                       // up to the end
      {8, 1, ""},          {100, 1, ""},   // at the end and past it: nothing
      {-1, 1, "(failed)"},
  };
  for (const auto& read : reads) {
    EXPECT_EQ(ReadText(joined, read.offset, read.size), read.got) << read.offset;
  }
}

TEST(JoinedSource, OnePartIsThatPart) {
  const std::vector<uint8_t> bytes = Of("xyz");
  MemorySource memory(bytes);
  JoinedSource joined;
  ASSERT_TRUE(joined.Add(memory));
  EXPECT_EQ(joined.Size(), 3);
  EXPECT_EQ(ReadText(joined, 1, 5), "yz");
  for (int i = 1; i < JoinedSource::kMaxParts; ++i) ASSERT_TRUE(joined.Add(memory));
  EXPECT_FALSE(joined.Add(memory)) << "at most 64 parts";
}

TEST(FailingSource, FailsAtItsByteAndNotBefore) {
  const std::vector<uint8_t> bytes = Of("0123456789");
  MemorySource memory(bytes);
  test::FailingSource failing(memory, 6);
  EXPECT_EQ(ReadText(failing, 0, 6), "012345");
  EXPECT_EQ(ReadText(failing, 2, 8), "2345(failed)");
  EXPECT_EQ(ReadText(failing, 7, 2), "(failed)");
}

// Counts the reads that reach the source below.
class CountedSource final : public ByteSource {
 public:
  explicit CountedSource(ByteSource& inner) : inner_(inner) {}
  ReadResult ReadAt(int64_t offset, uint8_t* dest, int64_t size) override {
    ++reads;
    return inner_.ReadAt(offset, dest, size);
  }
  int64_t Size() const override { return inner_.Size(); }
  int32_t reads = 0;

 private:
  ByteSource& inner_;
};

TEST(BlockedSource, AWalkReadsInBlocksThatGrowAndGivesTheSameBytes) {
  const std::vector<uint8_t> bytes = test::Noise(1 << 20);
  MemorySource memory(bytes);
  CountedSource counted(memory);
  BlockedSource blocked;
  blocked.Use(&counted);
  // A walk over records of 16 bytes each, as over a track's headers.
  uint8_t record[16];
  for (size_t at = 0; at < bytes.size(); at += sizeof record) {
    ASSERT_EQ(blocked.ReadAt(static_cast<int64_t>(at), record, sizeof record).count, 16);
    ASSERT_EQ(0, std::memcmp(record, bytes.data() + at, sizeof record)) << at;
  }
  // 16 KiB three times, then 32 KiB and 64 KiB blocks: 19 reads for 1 MiB.
  EXPECT_EQ(counted.reads, 3 + 1 + 15);
  // A read again of what the block holds reads nothing.
  const int32_t before = counted.reads;
  EXPECT_EQ(blocked.ReadAt((int64_t{1} << 20) - 32, record, sizeof record).count, 16);
  EXPECT_EQ(counted.reads, before);
  // A large read goes past the block, straight to the source.
  std::vector<uint8_t> large(BlockedSource::kBlockSize);
  EXPECT_EQ(blocked.ReadAt(0, large.data(), BlockedSource::kBlockSize).count,
            BlockedSource::kBlockSize);
  EXPECT_EQ(counted.reads, before + 1);
}

TEST(BlockedSource, FailsOnlyWhereTheBytesAskedForAreNotThere) {
  const std::vector<uint8_t> bytes = Of("0123456789");
  MemorySource memory(bytes);
  test::FailingSource failing(memory, 6);
  BlockedSource blocked;
  blocked.Use(&failing);
  EXPECT_EQ(ReadText(blocked, 0, 6), "012345");
  EXPECT_EQ(ReadText(blocked, 2, 8), "2345(failed)");
  EXPECT_EQ(ReadText(blocked, 7, 2), "(failed)");
  // The end of the bytes is no failure.
  MemorySource whole(bytes);
  blocked.Use(&whole);
  EXPECT_EQ(ReadText(blocked, 8, 5), "89");
}

class FileSetTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  FileSet files;
};

TEST_F(FileSetTest, ReadsTheFilesAsOne) {
  const std::string a = dir.Write("a", Of("abc"));
  const std::string b = dir.Write("b", Of(""));
  const std::string c = dir.Write("c", Of("defg"));
  const platform::PathRef paths[] = {a.c_str(), b.c_str(), c.c_str()};
  int32_t failed = -1;
  ASSERT_TRUE(files.Open(paths, 3, failed));
  EXPECT_EQ(failed, -1);
  EXPECT_EQ(files.Size(), 7);
  EXPECT_EQ(files.PartCount(), 3);
  EXPECT_EQ(ReadText(files, 1, 4), "bcde");
  // Reads in any order, each at its own offset.
  EXPECT_EQ(ReadText(files, 5, 2), "fg");
  EXPECT_EQ(ReadText(files, 0, 1), "a");
  files.Close();
  EXPECT_FALSE(files.IsOpen());
  EXPECT_EQ(files.Size(), 0);
}

TEST_F(FileSetTest, NamesTheFileThatDoesNotOpen) {
  const std::string present = dir.Write("present", Of("x"));
  const std::string missing = (dir.path() / "missing").string();
  const std::string folder = dir.path().string();
  const struct {
    const char* what;
    std::vector<std::string> paths;
    int32_t failed;
    int error;
  } cases[] = {
      {"a file that does not exist", {present, missing}, 1, ENOENT},
      {"a folder", {folder, present}, 0, EISDIR},
  };
  for (const auto& c : cases) {
    std::vector<platform::PathRef> paths;
    for (const std::string& path : c.paths) paths.emplace_back(path.c_str());
    int32_t failed = -1;
    errno = 0;
    EXPECT_FALSE(files.Open(paths.data(), static_cast<int32_t>(paths.size()), failed)) << c.what;
    EXPECT_EQ(failed, c.failed) << c.what;
    EXPECT_EQ(errno, c.error) << c.what;
    EXPECT_FALSE(files.IsOpen()) << c.what;
  }
}

}  // namespace
}  // namespace d88
