// D88File: read access to the disk images of one D88 file.
//
// Open() indexes the images that lie back to back in the file (the image
// directory, at most 64 images), SelectImage() loads one image's header, and
// the sector operations read that image's sectors, found by track index and
// sector ID. The reader prints nothing and throws nothing: every failure is
// told by a result. It allocates nothing but, for long walks, one read
// buffer. All integers are signed 32-bit; in the
// fields -1 means none.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "diskimage/byte_source.h"
#include "diskimage/d88_format.h"
#include "diskimage/file_set.h"
#include "platform/file.h"

namespace d88 {

// Why a sector operation ended as it did.
enum class Outcome : uint8_t {
  kFound,         // the sector was found and its data read (a listing: it ended as the track does)
  kNoTrack,       // no file or image, a track index outside the table, or a track not in the image
  kNotFound,      // the track's records ended without the sector
  kEndsInHeader,  // the file ends inside a record header, before the sector was found
  kEndsInData,    // the sector was found, but the file ends inside its data
  kShortSector,   // the sector was found, but holds less than a run's step needs
  kReadFailed,    // the system could not read the file (errno says why)
};

// The words for an outcome: "found", "no such track", "not found", "the
// file ends in a record header", "the file ends in the sector's data",
// "the file could not be read".
const char* OutcomeName(Outcome outcome);

// Where the bytes of one sector of a run came from: the record that matched
// and how much of its data the file really delivered.
struct SectorRead {
  int32_t track = 0;         // the track index the record was found on
  int64_t position = 0;      // the record's index on that track, from 0
  int64_t fileOffset = 0;    // where its header starts in the file
  SectorHeader header = {};  // the record's 16 header bytes
  int32_t destOffset = 0;    // where its data went in the destination
  int32_t amount = 0;        // what ReadSector reported: data size, capped
  int32_t delivered = 0;     // of `amount`, the bytes the file delivered
};

// What one ReadSectors call read, sector by sector in run order: every
// record that matched, the last of them included when it ended the run by
// being shorter than its chunk. The first kMaxSectors are kept; `count`
// goes on counting past them.
struct RunTrace {
  static constexpr int32_t kMaxSectors = 16;
  SectorRead sectors[kMaxSectors] = {};
  int32_t count = 0;

  // Why the run stopped: kFound when it read its whole length, else the
  // outcome of the read of the sector that ended it.
  Outcome outcome = Outcome::kFound;
  // Where it stopped, when it did not read its whole length: the track
  // index, and the C, H and R of the sector it was reading.
  int32_t stopTrack = 0;
  int32_t stopC = 0;
  int32_t stopH = 0;
  int32_t stopR = 0;

  int32_t Kept() const { return count < kMaxSectors ? count : kMaxSectors; }
};

// Where a walk over a track went in the file, and how it ended.
struct TrackWalk {
  int64_t start = 0;  // file offset of the track's first record
  int64_t end = 0;    // just past the data of the last record listed
  // The walk stopped at a record header that the file does not hold whole,
  // or that could not be read, not at a record that ended it or at the limit.
  bool unreadable = false;
  // kFound where the walk ended at a record that ends it or at the limit;
  // kEndsInData where the last record listed runs past the end of the bytes
  // (its data, which the walk skips, is not all there); kNoTrack,
  // kEndsInHeader or kReadFailed where the walk did not get that far.
  Outcome outcome = Outcome::kNoTrack;
  // Where the bytes of the image's file end; -1 where that is not known.
  int64_t fileEnd = -1;
};

class D88File {
 public:
  static constexpr int32_t kMaxImages = 64;
  static constexpr int32_t kMaxFiles = FileSet::kMaxFiles;
  // Reads go through a block buffer (BlockedSource). The bytes of the
  // file are taken to stay as they were while it is open; each Open reads
  // anew.
  static constexpr int32_t kTrackCount = D88Header::kTrackCount;
  static constexpr int32_t kDiskNameLength = D88Header::kNameLength;

  D88File() = default;
  ~D88File();
  D88File(const D88File&) = delete;
  D88File& operator=(const D88File&) = delete;

  // Given a path: opens the file ("rb") and builds the image directory. An
  // earlier stream is closed first. False, with errno telling why, when the
  // file does not open or is a folder; any file that opens is accepted, even
  // one that holds no image.
  // Given nullptr: closes the reader; always true.
  bool Open(platform::PathRef path);
  // Opens `count` files (up to FileSet::kMaxFiles) as one set of disks; a
  // count of 0 closes the reader. False, with errno telling why and
  // FailedFile() naming the file that failed, when one does not open. See
  // Open(ByteSource&) for the directory of several.
  bool Open(const platform::PathRef* paths, int32_t count);
  // Reads `source`, which must outlive the reader's use of it. A source of
  // one part is read as one D88 file. Of several parts (the files of a
  // set), each holds its own images: the directory lists the first part's,
  // then the second's, and so on, each part scanned from its own first
  // byte. Bytes at a part's end that are too few for an image header, or
  // are no D88 header (see Identify), are skipped (StrayBytes), so they
  // never shift the next part; padding (an end mark, then one fill value)
  // and a header too small to hold itself count as such bytes, however
  // long. Without them the directory is that of the
  // parts joined as `cat` joins them.
  bool Open(ByteSource& source);
  // The index of the file that the last Open could not open; -1 for none.
  int32_t FailedFile() const { return failedFile; }
  // The source the reader reads; null when none is open.
  ByteSource* Source() const { return source; }
  // The files the last Open(paths, count) opened, each to be read on its own.
  FileSet& Files() { return files; }
  // What file `file` of the open source was read as (see FileSet::Read);
  // null where the source is not the files opened by name.
  const FormatRead* ReadOf(int32_t file) const {
    return source == &files && file >= 0 && file < files.PartCount() ? &files.Read(file) : nullptr;
  }

  // The files of the open source (its parts), and where each image lies
  // among them: 1 for a source of one file, 0 when none is open.
  int32_t FileCount() const { return source != nullptr ? source->PartCount() : 0; }
  // The file that holds image `index`; -1 outside the directory.
  int32_t FileOfImage(int32_t index) const {
    return index >= 0 && index < imageCount ? imageFile[index] : -1;
  }
  // Where the file that holds image `index` ends among the joined bytes:
  // the file's size for one file (-1 when not known); -1 outside the
  // directory.
  int64_t ImageEnd(int32_t index) const;
  // Of a set of several files, the bytes at the end of file `file` that
  // were skipped, and where they begin; 0 and -1 where none were, and for
  // one file (whose bytes after its last image are scanned as images
  // are).
  int64_t StrayBytes(int32_t file) const {
    return file >= 0 && file < kMaxFiles ? strayBytes[file] : 0;
  }
  int64_t StrayOffset(int32_t file) const {
    return file >= 0 && file < kMaxFiles ? strayOffset[file] : -1;
  }

  // What d88::Identify(reader, index) (admission.h) found image `index` to
  // be since the last Open, kept so that it is read once; null before.
  const Identity* KnownIdentity(int32_t index) const {
    return index >= 0 && index < imageCount && (identified >> index & 1) != 0 ? &identities[index]
                                                                              : nullptr;
  }
  void KeepIdentity(int32_t index, const Identity& identity) {
    if (index < 0 || index >= imageCount) return;
    identities[index] = identity;
    identified |= uint64_t{1} << index;
  }

  // Makes image `index` (counted from 0) the selected image. False without a
  // stream (nothing changes), and for an index outside the directory or a
  // header that can no longer be read (the selection is then cleared, but the
  // previous track table stays in place).
  bool SelectImage(int32_t index);

  // Reads the 688 header bytes of image `index` as the file holds them,
  // changing no selection. False without a stream, for an index outside
  // the directory, and when the file no longer holds them whole.
  bool ReadImageHeader(int32_t index, D88Header& header);

  int32_t ImageCount() const { return imageCount; }
  int32_t CurrentImage() const { return currentImage; }
  int32_t MediaType() const { return mediaType; }
  // The selected image's disk size (0 when none is selected; where its
  // header says 0, the bytes to the end of its file) and its write-protect
  // byte (-1 when none is selected).
  int32_t DiskSize() const { return diskSize; }
  int32_t WriteProtect() const { return writeProtect; }
  // The size of the open file (of all the files joined) when it was opened;
  // -1 when none is open, or the source cannot say (a source of unknown
  // size; files opened by name always can).
  int64_t FileSize() const { return fileSize; }
  // The file offset at which image `index` starts; -1 outside the directory.
  int32_t ImageOffset(int32_t index) const {
    return index >= 0 && index < imageCount ? imageOffsets[index] : -1;
  }
  // Entry `track` of the track table as the reader holds it (a value with
  // the top bit set is negative); 0 outside the table.
  int32_t TrackOffset(int32_t track) const {
    return track >= 0 && track < kTrackCount ? trackOffsets[track] : 0;
  }
  // The selected image's name, NUL-terminated; the reader's own storage.
  const char* DiskName() const { return diskName; }
  // The disk name of image `index` as Open found it, NUL-terminated, the
  // selection unchanged; "" outside the directory.
  const char* ImageName(int32_t index) const {
    return index >= 0 && index < imageCount ? imageNames[index] : "";
  }
  // Reads `size` bytes at `offset` of the source through the reader's
  // buffer, none past the end of the file of image `index` (in a set);
  // returns how many it read.
  int64_t ReadBytes(int32_t index, int64_t offset, uint8_t* dest, int64_t size) {
    return Fetch(offset, dest, size, BoundOf(index));
  }
  // The same straight from the source, past the block buffer: for a look
  // at a few scattered bytes, for each of which a block would read
  // kFirstRead bytes that nothing else then reads.
  int64_t ReadScattered(int32_t index, int64_t offset, uint8_t* dest, int64_t size);

  // A run of sectors leaves its track after sector `last` and goes on at
  // sector `first` of the next track. Neither value is checked.
  void SetSectorRange(int32_t first, int32_t last) {
    firstSector = first;
    lastSector = last;
  }

  // True when `track` of the selected image can be walked: it is in the
  // track table, and its offset is neither 0 nor beyond the disk size.
  bool HasTrack(int32_t track) const;

  // Reads the data of the first record of `track` whose ID is C H R N into
  // `dest`, at most `maxLength` bytes. Returns the data size lowered to
  // `maxLength`, or 0 when the sector is not found.
  int32_t ReadSector(int32_t track, int32_t c, int32_t h, int32_t r, int32_t n, uint8_t* dest,
                     int32_t maxLength);

  // Reads `length` bytes of consecutive sectors of size code `n`, starting at
  // sector C H R on `track`, into `dest`. Returns the bytes read in whole
  // chunks (a sector, or what is left of `length` for the last), 0 to length.
  int32_t ReadSectors(int32_t track, int32_t c, int32_t h, int32_t r, int32_t n, uint8_t* dest,
                      int32_t length);
  // The same run, with the same result and the same bytes stored, telling
  // in `trace` which records it read and how much of each the file held.
  int32_t ReadSectors(int32_t track, int32_t c, int32_t h, int32_t r, int32_t n, uint8_t* dest,
                      int32_t length, RunTrace& trace);

  // Why the last sector operation (ReadSector, ReadSectors, ReadSectorIds,
  // ReadSectorHeaders) ended as it did.
  Outcome LastOutcome() const { return lastOutcome; }

  // Lists the IDs of `track`'s records in stored order, 4 bytes (C H R N)
  // each, as many whole IDs as fit in `length`. Returns the bytes stored.
  int32_t ReadSectorIds(int32_t track, uint8_t* dest, int32_t length);

  // Walks `track` as ReadSectorIds does, storing the whole header of each
  // record, at most `maxHeaders` of them. Returns the headers stored; `walk`,
  // when given, tells where the walk went and why it ended.
  int32_t ReadSectorHeaders(int32_t track, SectorHeader* dest, int32_t maxHeaders,
                            TrackWalk* walk = nullptr);

 private:
  // No end to the bytes an image's records may be read from.
  static constexpr int64_t kNoBound = INT64_MAX;
  // The file offset of the first record of `track`; -1 when the track
  // cannot be walked.
  int64_t TrackStart(int32_t track) const;
  // Reads `size` bytes at `offset` through the block buffer, none at or
  // past `end`; fewer at the end of the bytes or where a read fails (then
  // `fetchFailed` is set).
  int64_t Fetch(int64_t offset, uint8_t* dest, int64_t size, int64_t end) {
    fetchFailed = false;
    if (end < kNoBound) size = std::min(size, std::max<int64_t>(end - offset, 0));
    if (source == nullptr || size <= 0) return 0;
    const ReadResult got = blocks.ReadAt(offset, dest, size);
    fetchFailed = got.failed;
    return got.count;
  }
  template <typename Record>
  bool FetchRecord(int64_t offset, Record& record, int64_t end) {
    return Fetch(offset, record.bytes, sizeof record.bytes, end) ==
           static_cast<int64_t>(sizeof record.bytes);
  }
  // Where the bytes of image `index` end: its file's end in a set, for an
  // image's records never run on into another file's disks; no bound in
  // one file.
  int64_t BoundOf(int32_t index) const;
  // Why bytes that were asked for are not there: the end, or a failed read.
  Outcome Short(Outcome atTheEnd) const { return fetchFailed ? Outcome::kReadFailed : atTheEnd; }
  void Scan();
  void ScanFile(int32_t file);
  // Adds the image at `start` of file `file` to the directory.
  void AddImage(int64_t start, int32_t file, const D88Header& header);
  void ClearSelection();
  // ReadSector, also telling in `found` (when not null) which record matched.
  int32_t FindAndRead(int32_t track, int32_t c, int32_t h, int32_t r, int32_t n, uint8_t* dest,
                      int32_t maxLength, SectorRead* found);
  int32_t ReadRun(int32_t track, int32_t c, int32_t h, int32_t r, int32_t n, uint8_t* dest,
                  int32_t length, RunTrace* trace);
  // The walk of ReadSectorIds: calls store(header) for each record listed,
  // at most `limit` times. Returns the records listed.
  template <typename Store>
  int32_t ListTrack(int32_t track, int32_t limit, Store store, TrackWalk* walk);

  FileSet files;
  ByteSource* source = nullptr;  // `files`, or the caller's
  int32_t currentImage = -1;
  int32_t imageCount = 0;
  int32_t firstSector = 1;
  int32_t lastSector = 16;
  int32_t imageOffsets[kMaxImages] = {};
  int32_t diskSize = 0;
  int32_t imageBase = -1;
  int32_t trackOffsets[kTrackCount] = {};
  int32_t mediaType = -1;
  char diskName[kDiskNameLength + 1] = {};
  int32_t writeProtect = -1;
  int64_t selectedEnd = 0;  // BoundOf the selected image
  int64_t fileSize = -1;
  int32_t failedFile = -1;
  int8_t imageFile[kMaxImages] = {};
  char imageNames[kMaxImages][kDiskNameLength + 1] = {};
  int64_t strayBytes[kMaxFiles] = {};
  int64_t strayOffset[kMaxFiles] = {};
  Identity identities[kMaxImages];  // KeepIdentity's, where `identified` has the bit
  uint64_t identified = 0;
  BlockedSource blocks;      // `source`, through its block buffer
  bool fetchFailed = false;  // the last Fetch came short through a failed read
  // The first records of the track that FindAndRead walked last, in walk
  // order: each sector of a run is searched for from the track's start,
  // and is found again here rather than fetched again.
  struct Walked {
    static constexpr int32_t kKept = 64;
    int64_t start = -1;  // the track's first record; -1 for none kept
    int32_t known = 0;
    SectorHeader headers[kKept];
  };
  Walked walked;
  Outcome lastOutcome = Outcome::kNoTrack;
};

}  // namespace d88
