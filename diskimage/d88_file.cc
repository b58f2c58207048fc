#include "diskimage/d88_file.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>

#include "diskimage/identify.h"

namespace d88 {
namespace {

constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();

}  // namespace

const char* OutcomeName(Outcome outcome) {
  switch (outcome) {
    case Outcome::kFound:
      return "found";
    case Outcome::kNoTrack:
      return "no such track";
    case Outcome::kNotFound:
      return "not found";
    case Outcome::kEndsInHeader:
      return "the file ends in a record header";
    case Outcome::kEndsInData:
      return "the file ends in the sector's data";
    case Outcome::kShortSector:
      return "the sector is short";
    case Outcome::kReadFailed:
      break;
  }
  return "the file could not be read";
}

D88File::~D88File() { Open(nullptr); }

bool D88File::Open(platform::PathRef path) {
  if (path.IsNull()) return Open(nullptr, 0);
  return Open(&path, 1);
}

bool D88File::Open(const platform::PathRef* paths, int32_t count) {
  // Closing, and opening a file over an open one, leave the reader with no
  // source, no directory and no selected image; the sector range stays.
  source = nullptr;
  files.Close();
  imageCount = 0;
  currentImage = -1;
  mediaType = -1;
  fileSize = -1;
  failedFile = -1;
  identified = 0;
  blocks.Use(nullptr);
  walked.start = -1;
  if (count == 0) return true;
  if (!files.Open(paths, count, failedFile)) return false;
  source = &files;
  blocks.Use(source);
  Scan();
  blocks.Forget();
  return true;
}

bool D88File::Open(ByteSource& bytes) {
  Open(nullptr, 0);
  if (bytes.PartCount() < 1 || bytes.PartCount() > kMaxFiles) return false;
  source = &bytes;
  blocks.Use(source);
  Scan();
  blocks.Forget();
  return true;
}

void D88File::Scan() {
  fileSize = source->Size();
  std::fill(std::begin(strayBytes), std::end(strayBytes), 0);
  std::fill(std::begin(strayOffset), std::end(strayOffset), -1);
  if (source->PartCount() == 1) {
    // The directory scan of one file: any 688 bytes at a computed start
    // count as an image header; a start at or past the end of the file ends
    // the scan through the short read. A disk size that would carry the
    // next start past the 32-bit range ends the scan after the image it
    // belongs to.
    int64_t start = 0;
    while (imageCount < kMaxImages) {
      imageOffsets[imageCount] = static_cast<int32_t>(start);
      D88Header header;
      if (fileSize >= 0 && start + D88Header::kSize > fileSize) break;  // a read would come short
      if (!FetchRecord(start, header, kNoBound)) break;
      AddImage(start, 0, header);
      // A disk size of 0, which some writers leave, says the image runs to
      // the end of the file; read as a size it would repeat the image to
      // the 64th.
      if (header.DiskSize() == 0) break;
      const int64_t next = start + header.DiskSize();
      if (next > kInt32Max) break;
      start = next;
    }
    return;
  }
  for (int32_t file = 0; file < source->PartCount() && imageCount < kMaxImages; ++file) {
    ScanFile(file);
  }
}

// One file of several: its images from its own first byte, as one file is
// scanned, but within the file. An image whose disk size cannot hold its own
// header is the file's last (as one file it would repeat to the 64th), and
// one that runs past the file's end is cut short there.
void D88File::ScanFile(int32_t file) {
  const int64_t begin = source->PartStart(file);
  const int64_t end = begin + std::max<int64_t>(source->PartSize(file), 0);
  for (int64_t start = begin; imageCount < kMaxImages;) {
    if (end - start < D88Header::kSize) {
      if (end > start) {
        strayBytes[file] = end - start;
        strayOffset[file] = start;
      }
      return;
    }
    D88Header header;
    if (start > kInt32Max || !FetchRecord(start, header, end)) return;
    // After the file's first image, what cannot start another is the file's
    // own tail, not a disk: padding (an end mark, then one fill value,
    // however long), a header whose disk size cannot hold the header
    // itself, or bytes that are no D88 header.
    if (start > begin &&
        (header.DiskSize() < static_cast<uint32_t>(D88Header::kSize) ||
         PaddingAt(*source, start, end).is || !Identify(*source, start, end).IsD88())) {
      strayBytes[file] = end - start;
      strayOffset[file] = start;
      return;
    }
    AddImage(start, file, header);
    if (header.DiskSize() < static_cast<uint32_t>(D88Header::kSize)) return;
    start += header.DiskSize();
    if (start >= end) return;
  }
}

void D88File::AddImage(int64_t start, int32_t file, const D88Header& header) {
  imageOffsets[imageCount] = static_cast<int32_t>(start);
  imageFile[imageCount] = static_cast<int8_t>(file);
  char* name = imageNames[imageCount];
  std::fill_n(name, kDiskNameLength + 1, '\0');
  for (int32_t i = 0; i < kDiskNameLength && header.Name()[i] != 0; ++i) {
    name[i] = static_cast<char>(header.Name()[i]);
  }
  ++imageCount;
}

int64_t D88File::ImageEnd(int32_t index) const {
  if (source == nullptr || index < 0 || index >= imageCount) return -1;
  const int32_t file = imageFile[index];
  if (source->PartCount() == 1) return fileSize;
  return source->PartStart(file) + source->PartSize(file);
}

int64_t D88File::BoundOf(int32_t index) const {
  if (source == nullptr || source->PartCount() == 1 || index < 0 || index >= imageCount) {
    return kNoBound;
  }
  return ImageEnd(index);
}

int64_t D88File::ReadScattered(int32_t index, int64_t offset, uint8_t* dest, int64_t size) {
  const int64_t end = BoundOf(index);
  if (end < kNoBound) size = std::min(size, std::max<int64_t>(end - offset, 0));
  if (source == nullptr || size <= 0) return 0;
  return source->ReadAt(offset, dest, size).count;
}

void D88File::ClearSelection() {
  walked.start = -1;
  imageBase = -1;
  currentImage = -1;
  mediaType = -1;
  writeProtect = -1;
  diskSize = 0;
  std::fill(std::begin(diskName), std::end(diskName), '\0');
}

bool D88File::SelectImage(int32_t index) {
  if (source == nullptr) return false;
  // The previous track table stays: with a disk size of 0 no track of it
  // passes the track lookup.
  ClearSelection();
  if (index < 0 || index >= imageCount) return false;

  D88Header header;
  if (!ReadImageHeader(index, header)) return false;

  imageBase = imageOffsets[index];
  selectedEnd = BoundOf(index);
  // A track offset with its top bit set, or a disk size past the 32-bit range,
  // becomes negative here; the track lookup refuses both.
  for (int32_t t = 0; t < kTrackCount; ++t) {
    trackOffsets[t] = static_cast<int32_t>(header.TrackOffset(t));
  }
  mediaType = header.MediaType();
  writeProtect = header.WriteProtect();
  diskSize = static_cast<int32_t>(header.DiskSize());
  if (header.DiskSize() == 0) {
    // The image runs to the end of its file.
    const int64_t end = ImageEnd(index);
    diskSize = static_cast<int32_t>(std::clamp<int64_t>(end - imageBase, 0, kInt32Max));
  }
  const uint8_t* name = header.Name();
  for (int32_t i = 0; i < kDiskNameLength && name[i] != 0; ++i) {
    diskName[i] = static_cast<char>(name[i]);
  }
  currentImage = index;
  return true;
}

bool D88File::ReadImageHeader(int32_t index, D88Header& header) {
  if (source == nullptr || index < 0 || index >= imageCount) return false;
  return FetchRecord(imageOffsets[index], header, BoundOf(index));
}

bool D88File::HasTrack(int32_t track) const {
  if (track < 0 || track >= kTrackCount) return false;
  const int32_t offset = trackOffsets[track];
  if (offset <= 0) return false;  // 0: no such track; negative: top bit set
  return offset <= diskSize;
}

int64_t D88File::TrackStart(int32_t track) const {
  if (source == nullptr || !HasTrack(track)) return -1;
  return static_cast<int64_t>(imageBase) + trackOffsets[track];
}

int32_t D88File::ReadSector(int32_t track, int32_t c, int32_t h, int32_t r, int32_t n,
                            uint8_t* dest, int32_t maxLength) {
  return FindAndRead(track, c, h, r, n, dest, maxLength, nullptr);
}

int32_t D88File::FindAndRead(int32_t track, int32_t c, int32_t h, int32_t r, int32_t n,
                             uint8_t* dest, int32_t maxLength, SectorRead* found) {
  lastOutcome = Outcome::kNoTrack;
  if (maxLength < 0) return 0;
  const int64_t start = TrackStart(track);
  if (start < 0) return 0;
  // The walk ends on a record whose count is 0, or at the record whose
  // position equals its own count minus 1. A record already past that
  // position does not end it: the walk then reads on through whatever follows
  // the track, so the position is kept in 64 bits.
  if (walked.start != start) {
    walked.start = start;
    walked.known = 0;
  }
  int64_t at = start;
  for (int64_t position = 0;; ++position) {
    SectorHeader header;
    if (position < walked.known) {
      header = walked.headers[position];
    } else if (!FetchRecord(at, header, selectedEnd)) {
      lastOutcome = Short(Outcome::kEndsInHeader);
      return 0;
    } else if (position < Walked::kKept) {
      walked.headers[walked.known++] = header;
    }
    lastOutcome = Outcome::kNotFound;
    const int32_t count = header.SectorCount();
    if (count == 0) return 0;
    const SectorId id = header.Id();
    if (id.c == c && id.h == h && id.r == r && id.n == n) {
      const int32_t amount = std::min<int32_t>(header.DataSize(), maxLength);
      // Where the file ends inside the data the amount is still reported;
      // the rest of the destination keeps what it held.
      const int64_t delivered =
          amount > 0 ? Fetch(at + SectorHeader::kSize, dest, amount, selectedEnd) : int64_t{0};
      lastOutcome = delivered < amount ? Short(Outcome::kEndsInData) : Outcome::kFound;
      if (found != nullptr) {
        *found =
            SectorRead{track, position, at, header, 0, amount, static_cast<int32_t>(delivered)};
      }
      return amount;
    }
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
  lastOutcome = Outcome::kFound;
  const int32_t sectorSize = SectorSizeOf(n);
  if (sectorSize < 0) lastOutcome = Outcome::kNotFound;  // no sector has that size code
  int32_t done = 0;
  while (sectorSize > 0 && done < length) {
    const int32_t chunk = std::min(sectorSize, length - done);
    SectorRead found;
    found.amount = -1;  // stays -1 when no record matches
    const int32_t got = FindAndRead(track, c, h, r, n, dest + done, chunk, &found);
    if (trace != nullptr && found.amount >= 0) {
      found.destOffset = done;
      if (trace->count < RunTrace::kMaxSectors) trace->sectors[trace->count] = found;
      if (trace->count < std::numeric_limits<int32_t>::max()) ++trace->count;
    }
    if (got < chunk) {
      // A sector shorter than its chunk was found, yet ends the run.
      if (lastOutcome == Outcome::kFound) lastOutcome = Outcome::kShortSector;
      break;
    }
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
  if (trace != nullptr) {
    trace->outcome = lastOutcome;
    trace->stopTrack = track;
    trace->stopC = c;
    trace->stopH = h;
    trace->stopR = r;
  }
  return done;
}

template <typename Store>
int32_t D88File::ListTrack(int32_t track, int32_t limit, Store store, TrackWalk* walk) {
  TrackWalk here;
  const int64_t start = TrackStart(track);
  lastOutcome = Outcome::kNoTrack;
  if (start < 0) {
    if (walk != nullptr) *walk = here;
    return 0;
  }
  here.start = start;
  here.end = start;
  here.outcome = Outcome::kFound;
  // Unlike ReadSector, a record count of 0 does not end the listing.
  int32_t listed = 0;
  while (listed < limit) {
    SectorHeader header;
    if (!FetchRecord(here.end, header, selectedEnd)) {
      here.unreadable = true;
      here.outcome = Short(Outcome::kEndsInHeader);
      break;
    }
    store(header);
    here.end += header.RecordLength();
    const int32_t position = listed++;
    if (position == header.SectorCount() - 1) break;
  }
  // The walk skips each record's data; where the last record's data runs
  // past the end of the bytes, the track is cut short inside it.
  const int64_t size = source->Size();
  here.fileEnd = selectedEnd < kNoBound ? selectedEnd : size;
  if (listed > 0 && here.fileEnd >= 0 && here.end > here.fileEnd &&
      here.outcome != Outcome::kReadFailed) {
    here.outcome = Outcome::kEndsInData;
  }
  lastOutcome = here.outcome;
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
