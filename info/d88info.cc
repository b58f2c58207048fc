// d88info: what a D88 file holds. For each disk image (or the one named):
// its index, disk name, media type, disk size and write-protect flag and,
// for each present track, the sector IDs in stored order, as the reader
// finds them, with a line for each sector whose record is not plain.
//
//   image 1: "DRIVER"
//     media 0x10 (2DD), 160 of 164 tracks present
//     disk size 832688 bytes, not write-protected
//     track   0 (C0 H0): R1-5 N3
//     track   1 (C0 H1): R1 R3 R5 R2 R4 N3
//         C0 H1 R3 N3: data CRC error (status 0xB0)
//
// A track whose sectors share C, H and N shows its R values, as a range
// where they are the plain run 1..n; any other track shows every ID whole.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "diskimage/d88_file.h"
#include "platform/console.h"
#include "platform/main.h"

namespace {

constexpr int kColumns = 80;
constexpr int32_t kMaxIds = 1024;  // per track; a longer listing ends in "..."

constexpr char kUsage[] = "usage: d88info FILE [IMAGE]\n";
constexpr char kHelp[] =
    "Shows what the D88 disk-image file FILE holds: each disk image, or only\n"
    "image IMAGE (counted from 0), with its name, media type, disk size and\n"
    "write-protect flag, and the sector IDs of every track. A sector whose\n"
    "record is not plain (an error status from the dump, a deleted mark, single\n"
    "density, a data size other than its size code's) gets a line of its own.\n";

const char* MediaName(int32_t mediaType) {
  switch (mediaType) {
    case 0x00:
      return "2D";
    case 0x10:
      return "2DD";
    case 0x20:
      return "2HD";
    case 0x30:
      return "1D";
    case 0x40:
      return "1DD";
    default:
      return nullptr;
  }
}

// The name as its bytes stand, control bytes written as \xNN.
std::string Quoted(const char* name) {
  std::string out = "\"";
  for (const char* p = name; *p != '\0'; ++p) {
    const auto byte = static_cast<unsigned char>(*p);
    if (byte < 0x20 || byte == 0x7F || byte == '"' || byte == '\\') {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      out += escaped;
    } else {
      out += *p;
    }
  }
  return out + "\"";
}

// Prints `words` after `head`, wrapping at kColumns; a wrapped line starts
// with `indent` spaces.
void PrintWrapped(const std::string& head, const std::vector<std::string>& words,
                  size_t indent = 6) {
  std::string line = head;
  for (const std::string& word : words) {
    if (line.size() + 1 + word.size() > kColumns) {
      std::printf("%s\n", line.c_str());
      line = std::string(indent - 1, ' ');
    }
    line += " " + word;
  }
  std::printf("%s\n", line.c_str());
}

std::string Hex(uint8_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(value));
  return text;
}

// What makes a record other than plain: an error status from the dump, a
// deleted mark, single density or an unknown density byte (double and high
// density are both plain), a data size other than 128 << N.
std::vector<std::string> Marks(const d88::SectorHeader& header) {
  std::vector<std::string> marks;
  if (const char* name = d88::StatusName(header.Status())) {
    marks.push_back(std::string(name) + " (status " + Hex(header.Status()) + ")");
  } else if (header.Status() != d88::kStatusNormal) {
    marks.push_back("unknown status " + Hex(header.Status()));
  }
  if (header.DeletedMark() == d88::kDeletedMark) {
    marks.push_back("deleted mark");
  } else if (header.DeletedMark() != 0) {
    marks.push_back("deleted mark " + Hex(header.DeletedMark()));
  }
  if (header.Density() == d88::kDensitySingle) {
    marks.push_back("single density");
  } else if (header.Density() != d88::kDensityDouble && header.Density() != d88::kDensityHigh) {
    marks.push_back("density " + Hex(header.Density()));
  }
  const int32_t size = d88::SectorSizeOf(header.Id().n);
  if (header.DataSize() != size) {
    marks.push_back("data size " + std::to_string(header.DataSize()) +
                    (size > 0 ? ", not " + std::to_string(size) : ""));
  }
  for (size_t i = 0; i + 1 < marks.size(); ++i) marks[i] += ",";
  return marks;
}

std::string Number(const char* prefix, int value) { return prefix + std::to_string(value); }

// `more`: the listing filled its buffer, so the track may hold further IDs.
void PrintTrack(int32_t track, const std::vector<d88::SectorHeader>& headers, bool more) {
  std::vector<d88::SectorId> ids;
  for (const d88::SectorHeader& header : headers) ids.push_back(header.Id());
  const auto count = static_cast<int32_t>(ids.size());
  char head[32];
  std::snprintf(head, sizeof head, "  track %3d", static_cast<int>(track));
  if (count == 0) {
    PrintWrapped(head + std::string(":"), {"no readable sector header"});
    return;
  }
  const d88::SectorId& first = ids[0];
  bool shared = true;  // one C, H and N
  bool plain = true;   // and R 1..count in order
  for (int32_t i = 0; i < count; ++i) {
    const d88::SectorId& id = ids[static_cast<size_t>(i)];
    shared = shared && id.c == first.c && id.h == first.h && id.n == first.n;
    plain = plain && id.r == i + 1;
  }
  std::vector<std::string> words;
  if (shared) {
    std::snprintf(head, sizeof head, "  track %3d (C%d H%d):", static_cast<int>(track), first.c,
                  first.h);
    if (plain && !more) {
      words.push_back(count == 1 ? "R1" : "R1-" + std::to_string(count));
    } else {
      for (const d88::SectorId& id : ids) words.push_back(Number("R", id.r));
    }
    if (more) words.push_back("...");
    words.push_back(Number("N", first.n));
  } else {
    std::snprintf(head, sizeof head, "  track %3d:", static_cast<int>(track));
    for (int32_t i = 0; i < count; ++i) {
      const d88::SectorId& id = ids[static_cast<size_t>(i)];
      words.push_back(Number("C", id.c) + Number(" H", id.h) + Number(" R", id.r) +
                      Number(" N", id.n) + (i + 1 < count || more ? "," : ""));
    }
    if (more) words.push_back("...");
  }
  PrintWrapped(head, words);

  for (const d88::SectorHeader& header : headers) {
    const std::vector<std::string> marks = Marks(header);
    if (marks.empty()) continue;
    const d88::SectorId id = header.Id();
    PrintWrapped("     " + Number(" C", id.c) + Number(" H", id.h) + Number(" R", id.r) +
                     Number(" N", id.n) + ":",
                 marks, 8);
  }
}

std::string WriteProtect(int32_t flag) {
  if (flag == 0) return "not write-protected";
  if (flag == d88::kWriteProtected) return "write-protected";
  return "write-protect byte " + Hex(static_cast<uint8_t>(flag));
}

void PrintImage(d88::D88File& reader, int32_t index) {
  if (!reader.SelectImage(index)) {
    std::printf("image %d: header cannot be read\n", static_cast<int>(index));
    return;
  }
  int32_t present = 0;
  for (int32_t t = 0; t < d88::D88File::kTrackCount; ++t) present += reader.HasTrack(t) ? 1 : 0;

  std::printf("image %d: %s\n", static_cast<int>(index), Quoted(reader.DiskName()).c_str());
  const int32_t media = reader.MediaType();
  if (const char* name = MediaName(media)) {
    std::printf("  media 0x%02X (%s)", static_cast<unsigned>(media), name);
  } else {
    std::printf("  media 0x%02X", static_cast<unsigned>(media));
  }
  std::printf(", %d of %d tracks present\n", static_cast<int>(present),
              static_cast<int>(d88::D88File::kTrackCount));
  // The disk size is a 32-bit field; the reader holds it signed.
  std::printf("  disk size %u bytes, %s\n", static_cast<unsigned>(reader.DiskSize()),
              WriteProtect(reader.WriteProtect()).c_str());

  std::vector<d88::SectorHeader> listing(kMaxIds);
  for (int32_t t = 0; t < d88::D88File::kTrackCount; ++t) {
    if (!reader.HasTrack(t)) continue;
    const int32_t count = reader.ReadSectorHeaders(t, listing.data(), kMaxIds);
    PrintTrack(t, {listing.begin(), listing.begin() + count}, count == kMaxIds);
  }
}

// True when the argument is the ASCII text `word`.
bool Is(const platform::NativeChar* arg, const char* word) {
  for (; *word != '\0'; ++arg, ++word) {
    if (*arg != static_cast<unsigned char>(*word)) return false;
  }
  return *arg == 0;
}

// A decimal image index of at most four digits, or -1 when `text` is not one.
int32_t ParseIndex(const platform::NativeChar* text) {
  int32_t value = 0;
  int32_t digits = 0;
  for (; *text != 0; ++text, ++digits) {
    if (*text < '0' || *text > '9' || digits == 4) return -1;
    value = value * 10 + static_cast<int32_t>(*text - '0');
  }
  return digits > 0 ? value : -1;
}

}  // namespace

int ProgramMain(int argc, platform::NativeChar** argv) {
  d88::D88File reader;
  if (argc == 2 && (Is(argv[1], "--help") || Is(argv[1], "-h"))) {
    std::printf("%s%s", kUsage, kHelp);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
  }
  if (argc == 2 && Is(argv[1], "--version")) {
    std::printf("d88info %s\n", D88CUT_VERSION);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
  }
  const int32_t only = argc == 3 ? ParseIndex(argv[2]) : 0;
  if (argc < 2 || argc > 3 || only < 0) {
    std::fprintf(stderr, "%s", kUsage);
    return 1;
  }
  if (!reader.Open(argv[1])) {
    const int error = errno;
    std::fprintf(stderr, "d88info: cannot open %s: %s\n",
                 platform::ConsoleText(argv[1], stderr).c_str(), std::strerror(error));
    return 1;
  }
  const std::string path = platform::ConsoleText(argv[1], stdout);

  int status = 0;
  const int32_t count = reader.ImageCount();
  if (count == 0) {
    std::printf("%s: no complete disk image\n", path.c_str());
  } else if (argc == 3 && only >= count) {
    std::fprintf(stderr, "d88info: %s has no image %d (images: %d)\n",
                 platform::ConsoleText(argv[1], stderr).c_str(), static_cast<int>(only),
                 static_cast<int>(count));
    status = 1;
  } else {
    std::printf("%s: %d disk image%s\n", path.c_str(), static_cast<int>(count),
                count == 1 ? "" : "s");
    for (int32_t i = argc == 3 ? only : 0; i < (argc == 3 ? only + 1 : count); ++i) {
      std::printf("\n");
      PrintImage(reader, i);
    }
  }

  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "d88info: cannot write to standard output: %s\n", std::strerror(errno));
    status = 1;
  }
  return status;
}
