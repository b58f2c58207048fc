// Whether the files given are read, decided in one place: the cutters,
// d88info, tod88 and the page all ask here, and each words the answer in
// its own messages. A file is read when it opens, holds at least one image
// header, and is a D88 image by its structure or its looks (identify.h) or
// a file of a format read here that reads; several files are read as one
// set when each is, and no disk is among them twice.
//
// What a program then makes of the set (how many disks it needs, in what
// order) is the program's own rule; the facts it needs (which images each
// file holds) are here.
#pragma once

#include <cstdint>
#include <vector>

#include "diskimage/d88_file.h"
#include "diskimage/identify.h"
#include "platform/main.h"

namespace d88 {

// Why a file given is not read.
enum class Refused : uint8_t {
  kNone,
  kCannotOpen,  // it does not open: `error` (an errno value) says why
  kUnreadable,  // a format read here that cannot be read: `identity.what` and `damage`
  kReadError,   // the system failed to read it: `failure` says where and why
  kNoImage,     // it holds no complete image header
  kNotDisk,     // it is no D88 image, nor a format read here: `identity` says what it is
  kGivenTwice,  // the same name as file `other`, given before it
  kSameDisk,    // the same disk as file `other`: the same file, the same bytes, or a
                // disk whose sectors are almost all the same (`likeness`)
};

// How alike two disk images are, judged on a bounded sample of their
// sectors: each image's records on tracks spread over the disk, up to
// kSampleBytes of data read of each, the records that hold only a value
// formatting fills with (a blank disk's 0xE5) left out. Records are matched by their track and
// their ID (C, H, R, N), never by their place on the track.
struct Likeness {
  static constexpr int32_t kSampleBytes = 64 * 1024;
  // Fewer records than this that hold data tell nothing: two blank disks
  // are not one disk for it.
  // Nor do records on fewer tracks than kFewestTracks: a formatting's
  // boot sector and directory are alike on every disk it formats.
  static constexpr int32_t kFewest = 8;
  static constexpr int32_t kFewestTracks = 4;
  int32_t sampled = 0;  // records of one image's sample looked for in the other's
  int32_t equal = 0;    // of them, those the other holds with the same bytes
  int32_t tracks = 0;   // the tracks of the records sampled

  // The same disk: a re-dump with a few sectors read otherwise, the same
  // disk in two formats (nine in ten of the records sampled equal).
  bool SameDisk() const {
    return sampled >= kFewest && tracks >= kFewestTracks && equal * 10 >= sampled * 9;
  }
};

// Images `a` and `b` of `reader` compared so (the selection is changed).
Likeness CompareImages(D88File& reader, int32_t a, int32_t b);

// What one file given is.
struct FileVerdict {
  Refused refused = Refused::kNone;
  Identity identity{};      // of its first image, where it has one
  int32_t firstImage = -1;  // its images in the reader's index: firstImage on,
  int32_t images = 0;       // this many (0 past the images the index holds)
  int32_t other = -1;       // kGivenTwice, kSameDisk: the earlier file
  // kSameDisk: how alike their disks are, where they are not the same bytes
  // (sampled 0 where they are).
  Likeness likeness{};
  int error = 0;          // kCannotOpen
  ReadFailure failure{};  // kReadError
  FormatDamage damage{};  // kUnreadable: what stops its format's reader
};

struct Admission {
  std::vector<FileVerdict> files;  // in the order given
  int32_t refused = -1;            // the file that stops the set; -1 where all are read

  bool Admitted() const { return refused < 0; }
  const FileVerdict& Refusal() const { return files[static_cast<size_t>(refused)]; }
};

// What image `index` of the open `reader` is, within its file (identify.h),
// its few scattered reads made straight from the file; once an Open, the
// reader keeping what it found.
Identity Identify(D88File& reader, int32_t index);

// How many of the images that `reader` indexes are the disks its files
// hold. Of one file: those up to the last that is a D88 image, an entry
// that is no D88 header before it (a header inside another image, where a
// disk size falls short) counted as the phantom it is, never dropped while
// images follow it; what comes after the last is the file's tail, not a
// disk. A set's files had theirs skipped as they were read: all count.
// With `enough`, where at least that many are disks, `enough`: a run that
// needs no more than that looks at no image past the one it needs.
int32_t ImagesHeld(D88File& reader, int32_t enough = D88File::kMaxImages);

// Opens the `count` files of `paths` in `reader` as one set, in the order
// given, and says whether they are read. Where one is not, the first such
// file is named: one that cannot be opened or read as its format before one
// that is no disk image, and that before a disk given twice.
// With `dumps`, the files are dumps of one disk (tod88 --merge): one disk
// in several is what they are, not refused (a file given twice still is).
Admission Admit(D88File& reader, const platform::NativeChar* const* paths, int32_t count,
                bool dumps = false);

// The same for the files already open in `reader` (a set opened from
// memory): no name is compared.
Admission Admit(D88File& reader);

}  // namespace d88
