// The disk files a program is given, opened by name and read as one: each
// a D88 file, or a file of another format read as the D88 image of the same
// records (formats/formats.h).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "diskimage/byte_source.h"
#include "diskimage/formats/formats.h"
#include "platform/file.h"
#include "platform/main.h"

namespace d88 {

// Files of other formats as they were decoded, kept from one opening of a
// set to the next: the page opens a set anew for every view of it, and a
// file that is compressed or of many records would be decoded each time.
// A regular file is known again by what identifies it on its system, its
// size, when it was last written and the layout asked for a raw image; each kept file is held open,
// for its model reads its data from it (and a set open holds it too). At most kKept files are kept,
// the least recently opened going first.
class DecodedFiles {
 public:
  static constexpr size_t kKept = 64;

  // How many files were decoded through it: each once, however often the
  // sets that hold it are opened.
  int32_t Decodes() const { return decodes_; }

 private:
  friend class FileSet;
  struct Kept {
    platform::FileIdentity identity;
    int64_t size = 0;
    int64_t modified = 0;
    bool hasLayout = false;
    RawLayout layout{};
    std::shared_ptr<FileSource> file;
    FormatRead read;
  };
  std::vector<Kept> kept_;  // the least recently opened first
  int32_t decodes_ = 0;
};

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
  // What file `index` was read as: no format for a D88 file.
  const FormatRead& Read(int32_t index) const { return reads_[static_cast<size_t>(index)]; }
  // True when files `a` and `b` are one disk: the same file under two names,
  // or the same bytes.
  bool SameDisk(int32_t a, int32_t b);
  // What identifies file `index` on its system, as it was opened.
  platform::FileIdentity IdentityOf(int32_t index) const { return files_[index].Identity(); }
  // The first of the files, opened from `paths`, that is not as it was
  // opened: its name now names another file, or the file's size or time of
  // writing changed (a copy still writing it); -1 where none is. What is
  // no regular file (a pipe) was read whole as it opened.
  int32_t FirstChanged(const platform::PathRef* paths) const;
  // The first of the files whose reading the system failed (a bad block, a
  // drive gone), and where and why in `failure`; -1 where none did.
  int32_t FirstReadFailure(ReadFailure& failure) const;

  // The layout that a raw sector image of its size is read as, from the
  // next Open on, whatever the table of sizes says; nullptr for none.
  void UseLayout(const RawLayout* layout);
  // From the next Open on, files of other formats are taken from `decoded`
  // where it holds them, and kept there once decoded; nullptr for none.
  void KeepDecodedIn(DecodedFiles* decoded) { decoded_ = decoded; }
  const RawLayout* Layout() const { return hasLayout_ ? &layout_ : nullptr; }

 private:
  // File `file` (open at `path`) read as its format, where it is of one.
  FormatRead ReadOwnFormat(FileSource& file, bool given);
  // The same through `decoded_`, for file `index` of the set.
  FormatRead ReadKept(int32_t index, platform::PathRef path, bool given);

  FileSource files_[kMaxFiles];
  std::vector<FormatRead> reads_;  // one a file opened
  DecodedFiles* decoded_ = nullptr;
  // The files that the models of kept reads read from, held while the set
  // is open.
  std::shared_ptr<FileSource> keptFiles_[kMaxFiles];
  // How many of the slots above the last Open touched: the ones Close
  // clears.
  int32_t used_ = 0;
  RawLayout layout_{};
  bool hasLayout_ = false;
};

// The same for two files by name; false where either does not open.
bool SameDisk(platform::PathRef a, platform::PathRef b);

// What a file in a folder is, whatever its name: a disk image read here (a
// D88 image, or a file of a format read here, damaged or not; a file that
// cannot be opened counts as one, so that whoever opens it says why it
// cannot), a disk image of a format not read here (an 86F, an MFI...), or
// something else.
enum class FileKind : uint8_t { kDisk, kUnreadFormat, kOther };
FileKind KindOfFile(platform::PathRef path);

}  // namespace d88
