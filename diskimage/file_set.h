// The disk files a program is given, opened by name and read as one: each
// a D88 file, or a file of another format read as the D88 image of the same
// records (formats/formats.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "diskimage/byte_source.h"
#include "diskimage/formats/formats.h"
#include "platform/file.h"
#include "platform/main.h"

namespace d88 {

class FileSet final : public JoinedSource {
 public:
  static constexpr int32_t kMaxFiles = kMaxParts;

  FileSet() = default;
  FileSet(const FileSet&) = delete;
  FileSet& operator=(const FileSet&) = delete;

  // Opens `count` files (1 to kMaxFiles), in order ("-" is standard input;
  // what is no regular file is read into memory), each read as its format.
  // False, with errno telling why and `failed` naming the file by its index,
  // when one does not open or is a folder; nothing is then open. A file of
  // a format read here that cannot be read as it opens all the same, as its
  // own bytes: Read(i) says why.
  bool Open(const platform::PathRef* paths, int32_t count, int32_t& failed);
  void Close();
  bool IsOpen() const { return PartCount() > 0; }
  // File `index` of the set, its own bytes, to be read on its own.
  FileSource& File(int32_t index) { return files_[index]; }
  // What file `index` was read as: no format for a D88 file.
  const FormatRead& Read(int32_t index) const { return reads_[index]; }
  // True when files `a` and `b` are one disk: the same file under two names,
  // or the same bytes.
  bool SameDisk(int32_t a, int32_t b);

  // The layout that a raw sector image of its size is read as, from the
  // next Open on, whatever the table of sizes says; nullptr for none.
  void UseLayout(const RawLayout* layout);
  const RawLayout* Layout() const { return hasLayout_ ? &layout_ : nullptr; }

 private:
  FileSource files_[kMaxFiles];
  FormatRead reads_[kMaxFiles];
  RawLayout layout_{};
  bool hasLayout_ = false;
};

// "40x2x16x256" (cylinders, heads, sectors a track, bytes a sector): the
// layout, named "given"; false where the text is no such layout (a sector
// size of 128 to 8,192 bytes, a power of two; 1 to 255 sectors, 1 or 2
// heads, 1 to 96 cylinders).
bool ParseLayout(std::string_view text, RawLayout& layout);
// The same text of a layout, as ParseLayout reads it.
std::string LayoutText(const RawLayout& layout);

// The same for two files by name; false where either does not open.
bool SameDisk(platform::PathRef a, platform::PathRef b);

// True when the file `path` holds a disk image, whatever its name: a D88
// image, or a file of a format read here (formats/formats.h), damaged or
// not. A file that cannot be opened counts as one, so that whoever opens
// it says why it cannot.
bool HoldsDiskImage(platform::PathRef path);

// The files in `folder` sorted into those that hold a disk image and the
// others, each list in the order of the names (platform::ComesBefore).
// False, with errno telling why, when the folder cannot be read.
bool DiskFilesIn(const platform::NativeChar* folder, std::vector<platform::NativeString>& disks,
                 std::vector<platform::NativeString>& others);

}  // namespace d88
