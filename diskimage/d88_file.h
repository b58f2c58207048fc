// D88File: read access to the disk images of one D88 file.
//
// Open() indexes the images that lie back to back in the file (the image
// directory, at most 64 images), SelectImage() loads one image's header, and
// the sector operations read that image's sectors, found by track index and
// sector ID. The reader allocates nothing, prints nothing and throws nothing:
// every failure is told by a result. All integers are signed 32-bit; in the
// fields -1 means none.
#pragma once

#include <cstdint>
#include <cstdio>

#include "diskimage/d88_format.h"

namespace d88 {

class D88File {
 public:
  static constexpr int32_t kMaxImages = 64;
  static constexpr int32_t kTrackCount = D88Header::kTrackCount;
  static constexpr int32_t kDiskNameLength = D88Header::kNameLength;

  D88File() = default;
  ~D88File();
  D88File(const D88File&) = delete;
  D88File& operator=(const D88File&) = delete;

  // Given a path: opens the file ("rb") and builds the image directory. An
  // earlier stream is closed first. False when the file does not open; any
  // file that opens is accepted, even one that holds no image.
  // Given nullptr: closes the reader; always true.
  bool Open(const char* path);

  // Makes image `index` (counted from 0) the selected image. False without a
  // stream (nothing changes), and for an index outside the directory or a
  // header that can no longer be read (the selection is then cleared, but the
  // previous track table stays in place).
  bool SelectImage(int32_t index);

  int32_t ImageCount() const { return imageCount; }
  int32_t CurrentImage() const { return currentImage; }
  int32_t MediaType() const { return mediaType; }
  // The selected image's name, NUL-terminated; the reader's own storage.
  const char* DiskName() const { return diskName; }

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

  // Lists the IDs of `track`'s records in stored order, 4 bytes (C H R N)
  // each, as many whole IDs as fit in `length`. Returns the bytes stored.
  int32_t ReadSectorIds(int32_t track, uint8_t* dest, int32_t length);

 private:
  // Positions the stream at the first record of `track`; false when the
  // track cannot be walked.
  bool SeekTrack(int32_t track);
  void ClearSelection();

  std::FILE* stream = nullptr;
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
};

}  // namespace d88
