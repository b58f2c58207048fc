// d88info: what a D88 file holds. For each disk image (or the one named):
// its index, disk name, media type and, for each present track, the sector
// IDs in stored order, as the reader finds them.
//
//   image 1: "DRIVER"
//     media 0x10 (2DD), 160 of 164 tracks present
//     track   0 (C0 H0): R1-5 N3
//     track   1 (C0 H1): R1 R3 R5 R2 R4 N3
//
// A track whose sectors share C, H and N shows its R values, as a range
// where they are the plain run 1..n; any other track shows every ID whole.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "diskimage/d88_file.h"

namespace {

constexpr int kColumns = 80;
constexpr int32_t kMaxIds = 1024;  // per track; a longer listing ends in "..."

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

// Prints `words` after `head`, wrapping at kColumns with an indent of 6.
void PrintWrapped(const std::string& head, const std::vector<std::string>& words) {
  std::string line = head;
  for (const std::string& word : words) {
    if (line.size() + 1 + word.size() > kColumns) {
      std::printf("%s\n", line.c_str());
      line = "     ";
    }
    line += " " + word;
  }
  std::printf("%s\n", line.c_str());
}

std::string Number(const char* prefix, int value) { return prefix + std::to_string(value); }

// `more`: the listing filled its buffer, so the track may hold further IDs.
void PrintTrack(int32_t track, const std::vector<d88::SectorId>& ids, bool more) {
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

  std::vector<uint8_t> listing(kMaxIds * d88::SectorId::kSize);
  for (int32_t t = 0; t < d88::D88File::kTrackCount; ++t) {
    if (!reader.HasTrack(t)) continue;
    const int32_t bytes =
        reader.ReadSectorIds(t, listing.data(), static_cast<int32_t>(listing.size()));
    std::vector<d88::SectorId> ids;
    for (int32_t at = 0; at < bytes; at += d88::SectorId::kSize) {
      const uint8_t* id = &listing[static_cast<size_t>(at)];
      ids.push_back({id[0], id[1], id[2], id[3]});
    }
    PrintTrack(t, ids, static_cast<int32_t>(ids.size()) == kMaxIds);
  }
}

// A decimal image index, or -1 when `text` is not one.
int32_t ParseIndex(const char* text) {
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || errno != 0 || value < 0 || value > 9999) return -1;
  return static_cast<int32_t>(value);
}

}  // namespace

int main(int argc, char** argv) {
  d88::D88File reader;
  const int32_t only = argc == 3 ? ParseIndex(argv[2]) : 0;
  if (argc < 2 || argc > 3 || only < 0) {
    std::fprintf(stderr, "usage: d88info FILE [IMAGE]\n");
    return 1;
  }
  const char* path = argv[1];
  if (!reader.Open(path)) {
    std::fprintf(stderr, "d88info: cannot open %s: %s\n", path, std::strerror(errno));
    return 1;
  }

  int status = 0;
  const int32_t count = reader.ImageCount();
  if (count == 0) {
    std::printf("%s: no complete disk image\n", path);
  } else if (argc == 3 && only >= count) {
    std::fprintf(stderr, "d88info: %s has no image %d (images: %d)\n", path, static_cast<int>(only),
                 static_cast<int>(count));
    status = 1;
  } else {
    std::printf("%s: %d disk image%s\n", path, static_cast<int>(count), count == 1 ? "" : "s");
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
