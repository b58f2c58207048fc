#include "extract/front_end.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "diskimage/d88_file.h"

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

// How many bytes of the slice lie past what the read placed.
int32_t BytesNotRead(const CutEntry& cut, int32_t placed) {
  return cut.sliceLength - std::clamp(placed - cut.sliceOffset, 0, cut.sliceLength);
}

// Creates the file, reads the run and writes the slice. False when the file
// could not be created or not all of its bytes could be written; the read
// happens all the same, so later cuts find the work buffer as they expect.
bool CutFile(const Program& program, d88::D88File& reader, const CutEntry& cut) {
  char name[kMaxNameLength];
  FormName(cut.name, name);

  std::FILE* out = std::fopen(name, "wb");
  const int createError = errno;
  const int32_t placed = reader.ReadSectors(cut.track, cut.track >> 1, cut.track & 1,
                                            cut.startSector, kSizeCode, workBuffer, cut.readLength);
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
    const int32_t notRead = BytesNotRead(cut, placed);
    if (notRead > 0) {
      std::fprintf(stderr, "%s: warning: %s: %d of %d bytes not read from the disk image\n",
                   program.name, name, static_cast<int>(notRead),
                   static_cast<int>(cut.sliceLength));
    }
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

int RunProgram(const Program& program, int argc, char** argv) {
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
