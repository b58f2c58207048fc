#include "extract/front_end.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace extract {
namespace {

// "The file cannot be opened." in Shift_JIS, with an ASCII full stop.
constexpr char kOpenFailure[] =
    "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x83\x49\x81\x5B\x83\x76"
    "\x83\x93\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1.\n";
static_assert(sizeof kOpenFailure - 1 == 30);

// Every cut reads into this buffer from its first byte and nothing clears it,
// so bytes that a read stops short of keep what an earlier cut left there.
uint8_t workBuffer[kWorkBufferSize];

constexpr int kMaxNameLength = 32;

void FormName(const CutName& name, char (&out)[kMaxNameLength]) {
  if (name.number > 0) {
    std::snprintf(out, sizeof out, name.pattern, static_cast<int>(name.number));
  } else {
    std::snprintf(out, sizeof out, "%s", name.pattern);
  }
}

// How many bytes of [from, from + length) lie in the cut's slice.
int32_t InSlice(const CutEntry& cut, int32_t from, int32_t length) {
  const int32_t begin = std::max(from, cut.sliceOffset);
  const int32_t end = std::min(from + length, cut.sliceOffset + cut.sliceLength);
  return std::max(end - begin, 0);
}

// How a warning tells what the dumping controller reported for a sector of
// a slice ("a data CRC error", "no data mark", "status 0x55"); empty for a
// normal sector and for deleted data, whose bytes are as good as any.
std::string DumpedWith(uint8_t status) {
  if (status == d88::kStatusNormal || status == d88::kStatusDeletedData) return {};
  const char* name = d88::StatusName(status);
  if (name == nullptr) {
    char value[16];
    std::snprintf(value, sizeof value, "status 0x%02X", static_cast<unsigned>(status));
    return value;
  }
  if (std::strncmp(name, "no ", 3) == 0) return name;
  return std::string(std::strchr("AEIOUaeiou", name[0]) != nullptr ? "an " : "a ") + name;
}

// Warnings on a file just written: each sector of the slice whose record
// says it was dumped with an error, then the slice bytes that no sector's
// data filled, which hold what an earlier cut left in the work buffer.
void WarnAboutSlice(const Program& program, const char* name, const CutEntry& cut,
                    const d88::RunTrace& trace) {
  int32_t fromFile = 0;
  for (int32_t i = 0; i < trace.Kept(); ++i) {
    const d88::SectorRead& sector = trace.sectors[i];
    const int32_t inSlice = InSlice(cut, sector.destOffset, sector.delivered);
    fromFile += inSlice;
    const std::string dumpedWith = DumpedWith(sector.header.Status());
    if (inSlice == 0 || dumpedWith.empty()) continue;
    const d88::SectorId id = sector.header.Id();
    std::fprintf(stderr, "%s: warning: %s: sector C%d H%d R%d was dumped with %s\n", program.name,
                 name, id.c, id.h, id.r, dumpedWith.c_str());
  }
  const int32_t notRead = cut.sliceLength - fromFile;
  if (notRead > 0) {
    std::fprintf(stderr, "%s: warning: %s: %d of %d bytes not read from the disk image\n",
                 program.name, name, static_cast<int>(notRead), static_cast<int>(cut.sliceLength));
  }
}

// Creates the file, reads the run and writes the slice. False when the file
// could not be created or not all of its bytes could be written; the read
// happens all the same, so later cuts find the work buffer as they expect.
bool CutFile(const Program& program, d88::D88File& reader, const CutEntry& cut) {
  char name[kMaxNameLength];
  FormName(cut.name, name);

  std::FILE* out = std::fopen(name, "wb");
  const int createError = errno;
  d88::RunTrace trace;
  reader.ReadSectors(cut.track, cut.track >> 1, cut.track & 1, cut.startSector, kSizeCode,
                     workBuffer, cut.readLength, trace);
  if (out == nullptr) {
    std::fprintf(stderr, "%s: cannot create %s: %s\n", program.name, name,
                 std::strerror(createError));
    return false;
  }

  const size_t length = static_cast<size_t>(cut.sliceLength);
  bool written =
      std::fwrite(workBuffer + cut.sliceOffset, 1, length, out) == length && std::fflush(out) == 0;
  int writeError = errno;
  if (written) {
    std::printf("%s is created.\n", name);
    WarnAboutSlice(program, name, cut, trace);
  }
  if (std::fclose(out) != 0 && written) {
    written = false;
    writeError = errno;
  }
  if (!written) {
    std::fprintf(stderr, "%s: cannot write %s: %s\n", program.name, name,
                 std::strerror(writeError));
  }
  return written;
}

}  // namespace

int RunProgram(const Program& program, int argc, platform::NativeChar** argv) {
  d88::D88File reader;
  if (argc != 2) {
    std::fprintf(stderr, "%s", program.usage);
    return 1;
  }
  if (!reader.Open(argv[1])) {
    std::fprintf(stderr, "%s", kOpenFailure);
    return 1;
  }

  int status = 0;
  for (const PlanStep& step : program.plan) {
    switch (step.kind) {
      case PlanStep::Kind::kSelectImage:
        if (!reader.SelectImage(step.image)) {
          std::fprintf(stderr, "%s: warning: image %d is missing (images in the file: %d)\n",
                       program.name, static_cast<int>(step.image),
                       static_cast<int>(reader.ImageCount()));
        }
        break;
      case PlanStep::Kind::kSetSectorRange:
        reader.SetSectorRange(step.firstSector, step.lastSector);
        break;
      case PlanStep::Kind::kCut:
        if (!CutFile(program, reader, step.cut)) status = 1;
        break;
    }
  }

  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "%s: cannot write to standard output: %s\n", program.name,
                 std::strerror(errno));
    status = 1;
  }
  return status;
}

}  // namespace extract
