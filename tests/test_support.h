// Shared by the tests: temporary folders, whole-file reads, case names.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "diskimage/byte_source.h"
#include "diskimage/d88_format.h"

namespace d88::test {

// A fresh folder below the test temp dir, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Writes `bytes` to `name` inside the folder and returns the file's path.
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const;

 private:
  std::filesystem::path path_;
};

std::vector<uint8_t> ReadAll(const std::filesystem::path& path);

// Another source's bytes, whose read fails from byte `failAt` on: what comes
// before it is read, then the read fails (EIO), as a bad block would.
class FailingSource final : public ByteSource {
 public:
  FailingSource(ByteSource& inner, int64_t failAt) : inner_(inner), failAt_(failAt) {}

  ReadResult ReadAt(int64_t offset, uint8_t* dest, int64_t size) override;
  int64_t Size() const override { return inner_.Size(); }

 private:
  ByteSource& inner_;
  int64_t failAt_;
};

// A D88 file name in Japanese, as UTF-8 bytes: "ディスク１.d88", with a
// full-width digit one.
inline constexpr char kJapaneseName[] =
    "\xE3\x83\x87\xE3\x82\xA3\xE3\x82\xB9\xE3\x82\xAF\xEF\xBC\x91.d88";

// A test name made of the letters and digits of `what`: "a record count of 0"
// becomes "a_record_count_of_0".
std::string CaseName(const char* what);

// Test output names a case of a table by its text: `using test::PrintTo;`
// in the test's namespace lets gtest find it.
template <typename Case>
requires requires(const Case& c) { c.what; }
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

// Bytes that look random, the same on every run for a seed.
std::vector<uint8_t> Noise(size_t size, uint32_t seed = 1);

// Sectors C H R first..last of size code `n`, in run order: {{C, H, first,
// last}, ...}.
std::vector<SectorId> Run(std::initializer_list<std::array<int, 4>> ranges, int n = 3);

// Little-endian fields written into a file's bytes at `at`.
inline void Put16(std::vector<uint8_t>& file, size_t at, uint32_t value) {
  WriteLe16(&file[at], value);
}
inline void Put32(std::vector<uint8_t>& file, size_t at, uint32_t value) {
  WriteLe32(&file[at], value);
}

// For INSTANTIATE_TEST_SUITE_P over a table of cases that each have `what`.
struct NameFromWhat {
  template <typename Info>
  std::string operator()(const Info& info) const {
    return CaseName(info.param.what);
  }
};

}  // namespace d88::test
