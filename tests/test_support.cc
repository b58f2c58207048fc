/*
 * Supplies tests with scratch files, a byte source that fails on demand, and repeatable input
 * data. File problems surface as gtest expectation failures, so a test carries on after one. No
 * state is shared between the helpers; each TempDir owns its own folder.
 */
#include "tests/test_support.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <fstream>
#include <iterator>

#include "sampledisk/d88_writer.h"

namespace d88::test {

TempDir::TempDir() {
  std::string pattern = ::testing::TempDir() + "d88test-XXXXXX";
  // Replaces the X's inside `pattern` itself, so `pattern` holds the real path afterwards.
  const char* made = mkdtemp(pattern.data());
  EXPECT_NE(made, nullptr) << "cannot make a temp folder from " << pattern;
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // A test may have made the folder read-only, which would block deleting its entries.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
  const std::string file = (path_ / name).string();
  EXPECT_TRUE(WriteBytes(file, bytes)) << file;
  return file;
}

std::vector<uint8_t> ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that can't be opened gives an empty vector, like an empty file.
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

ReadResult FailingSource::ReadAt(int64_t offset, uint8_t* dest, int64_t size) {
  if (offset + size <= failAt_) return inner_.ReadAt(offset, dest, size);
  ReadResult got = offset < failAt_ ? inner_.ReadAt(offset, dest, failAt_ - offset) : ReadResult{};
  // Stopping at the source's end isn't a failure; a negative size can't prove the end, so it
  // counts as one. With failAt 100 and 200 bytes, reading 20 at 90 returns 10 and fails.
  if (offset + got.count < inner_.Size() || inner_.Size() < 0) {
    got.failed = true;
    errno = EIO;
  }
  return got;
}

std::vector<uint8_t> Noise(size_t size, uint32_t seed) {
  std::vector<uint8_t> bytes(size);
  for (uint8_t& byte : bytes) {
    seed = seed * 1103515245u + 12345u;
    // Skips the low bits, which repeat quickly in this kind of generator.
    byte = static_cast<uint8_t>(seed >> 23);
  }
  return bytes;
}

std::vector<SectorId> Run(std::initializer_list<std::array<int, 4>> ranges, int n) {
  std::vector<SectorId> ids;
  for (const auto& [c, h, first, last] : ranges) {
    // An int counter lets `last` be 255 without wrapping forever.
    for (int r = first; r <= last; ++r) {
      ids.push_back({static_cast<uint8_t>(c), static_cast<uint8_t>(h), static_cast<uint8_t>(r),
                     static_cast<uint8_t>(n)});
    }
  }
  return ids;
}

std::string CaseName(const char* what) {
  std::string name;
  for (const char* p = what; *p != '\0'; ++p) {
    if (std::isalnum(static_cast<unsigned char>(*p))) {
      name += *p;
    } else if (!name.empty() && name.back() != '_') {
      name += '_';
    }
  }
  while (!name.empty() && name.back() == '_') name.pop_back();
  return name;
}

}  // namespace d88::test
