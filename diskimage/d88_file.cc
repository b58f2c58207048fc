#include "diskimage/d88_file.h"

#include <algorithm>
#include <iterator>
#include <limits>

namespace d88 {
namespace {

constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();

// Every seek goes through here with a 64-bit offset: an image start plus a
// track offset can pass what a 32-bit long holds (a 32-bit Windows long).
// A seek that fails is reported, never followed by a read from wherever the
// stream happened to be.
bool Seek(platform::ByteSource& stream, int64_t offset, int whence) {
  return stream.Seek(offset, whence);
}

template <typename Record>
bool ReadRecord(platform::ByteSource& stream, Record& record) {
  return stream.Read(record.bytes, sizeof record.bytes) == sizeof record.bytes;
}

}  // namespace

D88File::~D88File() { Open(nullptr); }

bool D88File::Open(platform::PathRef path) {
  if (path.IsNull()) return Open(nullptr, 0);
  return Open(&path, 1);
}

bool D88File::Open(const platform::PathRef* paths, int32_t count) {
  // Closing, and opening a file over an open one, leave the reader with no
  // stream, no directory and no selected image; the sector range stays.
  stream.Close();
  imageCount = 0;
  currentImage = -1;
  mediaType = -1;
  fileSize = -1;
  failedFile = -1;
  if (count == 0) return true;

  if (!stream.Open(paths, count, failedFile)) return false;
  fileSize = stream.Size();

  // The directory scan: any 688 bytes at a computed start count as an image
  // header; a start at or past the end of the file ends the scan through the
  // short read. A disk size that would carry the next start past the 32-bit
  // range ends the scan after the image it belongs to.
  int64_t start = 0;
  while (imageCount < kMaxImages) {
    imageOffsets[imageCount] = static_cast<int32_t>(start);
    D88Header header;
    if (!Seek(stream, start, SEEK_SET) || !ReadRecord(stream, header)) break;
    const int64_t next = start + header.DiskSize();
    ++imageCount;
    if (next > kInt32Max) break;
    start = next;
  }
  return true;
}

void D88File::ClearSelection() {
  imageBase = -1;
  currentImage = -1;
  mediaType = -1;
  writeProtect = -1;
  diskSize = 0;
  std::fill(std::begin(diskName), std::end(diskName), '\0');
}

bool D88File::SelectImage(int32_t index) {
  if (!stream.IsOpen()) return false;
  // The previous track table stays: with a disk size of 0 no track of it
  // passes the track lookup.
  ClearSelection();
  if (index < 0 || index >= imageCount) return false;

  D88Header header;
  if (!ReadImageHeader(index, header)) return false;

  imageBase = imageOffsets[index];
  // A track offset with its top bit set, or a disk size past the 32-bit range,
  // becomes negative here; the track lookup refuses both.
  for (int32_t t = 0; t < kTrackCount; ++t) {
    trackOffsets[t] = static_cast<int32_t>(header.TrackOffset(t));
  }
  mediaType = header.MediaType();
  writeProtect = header.WriteProtect();
  diskSize = static_cast<int32_t>(header.DiskSize());
  const uint8_t* name = header.Name();
  for (int32_t i = 0; i < kDiskNameLength && name[i] != 0; ++i) {
    diskName[i] = static_cast<char>(name[i]);
  }
  currentImage = index;
  return true;
}

bool D88File::ReadImageHeader(int32_t index, D88Header& header) {
  if (!stream.IsOpen() || index < 0 || index >= imageCount) return false;
  return Seek(stream, imageOffsets[index], SEEK_SET) && ReadRecord(stream, header);
}

bool D88File::HasTrack(int32_t track) const {
  if (track < 0 || track >= kTrackCount) return false;
  const int32_t offset = trackOffsets[track];
  if (offset <= 0) return false;  // 0: no such track; negative: top bit set
  return offset <= diskSize;
}

bool D88File::SeekTrack(int32_t track) {
  if (!stream.IsOpen() || !HasTrack(track)) return false;
  return Seek(stream, static_cast<int64_t>(imageBase) + trackOffsets[track], SEEK_SET);
}

int32_t D88File::ReadSector(int32_t track, int32_t c, int32_t h, int32_t r, int32_t n,
                            uint8_t* dest, int32_t maxLength) {
  return FindAndRead(track, c, h, r, n, dest, maxLength, nullptr);
}

int32_t D88File::FindAndRead(int32_t track, int32_t c, int32_t h, int32_t r, int32_t n,
                             uint8_t* dest, int32_t maxLength, SectorRead* found) {
  if (maxLength < 0) return 0;
  if (!SeekTrack(track)) return 0;
  // The walk ends on a record whose count is 0, or at the record whose
  // position equals its own count minus 1. A record already past that
  // position does not end it: the walk then reads on through whatever follows
  // the track, so the position is kept in 64 bits.
  int64_t at = int64_t{imageBase} + trackOffsets[track];
  for (int64_t position = 0;; ++position) {
    SectorHeader header;
    if (!ReadRecord(stream, header)) return 0;
    const int32_t count = header.SectorCount();
    if (count == 0) return 0;
    const SectorId id = header.Id();
    if (id.c == c && id.h == h && id.r == r && id.n == n) {
      const int32_t amount = std::min<int32_t>(header.DataSize(), maxLength);
      // Where the file ends inside the data the amount is still reported;
      // the rest of the destination keeps what it held.
      const size_t delivered = amount > 0 ? stream.Read(dest, static_cast<size_t>(amount)) : 0;
      if (found != nullptr) {
        *found =
            SectorRead{track, position, at, header, 0, amount, static_cast<int32_t>(delivered)};
      }
      return amount;
    }
    if (!Seek(stream, header.DataSize(), SEEK_CUR)) return 0;
    if (position == count - 1) return 0;
    at += header.RecordLength();
  }
}

int32_t D88File::ReadSectors(int32_t track, int32_t c, int32_t h, int32_t r, int32_t n,
                             uint8_t* dest, int32_t length) {
  return ReadRun(track, c, h, r, n, dest, length, nullptr);
}

int32_t D88File::ReadSectors(int32_t track, int32_t c, int32_t h, int32_t r, int32_t n,
                             uint8_t* dest, int32_t length, RunTrace& trace) {
  trace.count = 0;
  return ReadRun(track, c, h, r, n, dest, length, &trace);
}

int32_t D88File::ReadRun(int32_t track, int32_t c, int32_t h, int32_t r, int32_t n, uint8_t* dest,
                         int32_t length, RunTrace* trace) {
  const int32_t sectorSize = SectorSizeOf(n);
  if (sectorSize < 0) return 0;
  int32_t done = 0;
  while (done < length) {
    const int32_t chunk = std::min(sectorSize, length - done);
    SectorRead found;
    found.amount = -1;  // stays -1 when no record matches
    const int32_t got = FindAndRead(track, c, h, r, n, dest + done, chunk, &found);
    if (trace != nullptr && found.amount >= 0) {
      found.destOffset = done;
      if (trace->count < RunTrace::kMaxSectors) trace->sectors[trace->count] = found;
      if (trace->count < std::numeric_limits<int32_t>::max()) ++trace->count;
    }
    if (got < chunk) break;
    done += chunk;
    // Two heads, tracks stored as C * 2 + H, sectors firstSector..lastSector
    // on every track. Only a sector that was found steps on, so track, C and
    // R are each at most one past a byte value here.
    if (r == lastSector) {
      ++track;
      if (h == 0) {
        h = 1;
      } else {
        h = 0;
        ++c;
      }
      r = firstSector;
    } else {
      ++r;
    }
  }
  return done;
}

template <typename Store>
int32_t D88File::ListTrack(int32_t track, int32_t limit, Store store, TrackWalk* walk) {
  TrackWalk here;
  if (!SeekTrack(track)) {
    if (walk != nullptr) *walk = here;
    return 0;
  }
  here.start = int64_t{imageBase} + trackOffsets[track];
  here.end = here.start;
  // Unlike ReadSector, a record count of 0 does not end the listing.
  int32_t listed = 0;
  while (listed < limit) {
    SectorHeader header;
    if (!ReadRecord(stream, header)) {
      here.unreadable = true;
      break;
    }
    store(header);
    here.end += header.RecordLength();
    const int32_t position = listed++;
    if (!Seek(stream, header.DataSize(), SEEK_CUR)) {
      here.unreadable = true;
      break;
    }
    if (position == header.SectorCount() - 1) break;
  }
  if (walk != nullptr) *walk = here;
  return listed;
}

int32_t D88File::ReadSectorIds(int32_t track, uint8_t* dest, int32_t length) {
  // Only whole IDs are stored: a length that is no multiple of 4 leaves its
  // last bytes untouched.
  const int32_t limit = length > 0 ? length / SectorId::kSize : 0;
  uint8_t* next = dest;
  const int32_t listed = ListTrack(
      track, limit,
      [&next](const SectorHeader& header) {
        const SectorId id = header.Id();
        *next++ = id.c;
        *next++ = id.h;
        *next++ = id.r;
        *next++ = id.n;
      },
      nullptr);
  return listed * SectorId::kSize;
}

int32_t D88File::ReadSectorHeaders(int32_t track, SectorHeader* dest, int32_t maxHeaders,
                                   TrackWalk* walk) {
  SectorHeader* next = dest;
  return ListTrack(
      track, std::max(maxHeaders, 0), [&next](const SectorHeader& header) { *next++ = header; },
      walk);
}

}  // namespace d88
