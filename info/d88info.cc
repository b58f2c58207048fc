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
#include <string_view>
#include <vector>

#include "diskimage/d88_file.h"
#include "diskimage/identify.h"
#include "info/json.h"
#include "info/listing.h"
#include "platform/console.h"
#include "platform/main.h"

namespace {

using platform::Path;
using platform::Text;

// Everything d88info writes is UTF-8: its words are ASCII, disk names are
// decoded, and paths are written as UTF-8.
Text Utf8() { return Text(platform::Encoding::kUtf8); }

constexpr char kUsage[] = "usage: d88info [--json] [--force] FILE [IMAGE]\n";
constexpr char kHelp[] =
    "Shows what the D88 disk-image file FILE holds: each disk image, or only\n"
    "image IMAGE (counted from 0), with its name, media type, what its tracks\n"
    "hold (cylinders, heads, sectors a track), disk size and write-protect\n"
    "flag, and the sector IDs of every track. A sector whose record is not\n"
    "plain (an error status from the dump, a deleted mark, single density, a\n"
    "data size other than its size code's, an ID that repeats) gets a line of\n"
    "its own; so do tracks never formatted, a media byte that the tracks\n"
    "contradict, what runs past the end of the file and bytes after the last\n"
    "image. A file that does not look like a D88 file is refused.\n"
    "\nOptions:\n"
    "  --json      the same as one JSON document, every number the raw value of\n"
    "              its field\n"
    "  --force     list a file that does not look like a D88 file all the same\n"
    "  -h, --help  this help (on Windows also /?)\n"
    "  --version   the version\n";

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

int Finished(int status) {
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    (Utf8() << "d88info: cannot write to standard output: " << std::strerror(errno) << "\n")
        .WriteTo(stderr);
    return 1;
  }
  return status;
}

int Fail(const Text& text) {
  text.WriteTo(stderr);
  return 1;
}

int Inspect(int argc, platform::NativeChar** argv) {
  d88::D88File reader;
  if (argc == 2 && platform::IsHelpOption(argv[1])) {
    (Utf8() << kUsage << kHelp).WriteTo(stdout);
    return Finished(0);
  }
  if (argc == 2 && platform::IsArgument(argv[1], "--version")) {
    (Utf8() << "d88info " << D88CUT_VERSION << "\n").WriteTo(stdout);
    return Finished(0);
  }
  // d88info [--json] [--force] FILE [IMAGE], the options in either order
  bool json = false;
  bool force = false;
  while (argc >= 2 &&
         (platform::IsArgument(argv[1], "--json") || platform::IsArgument(argv[1], "--force"))) {
    (platform::IsArgument(argv[1], "--json") ? json : force) = true;
    --argc;
    ++argv;
  }
  const int32_t only = argc == 3 ? ParseIndex(argv[2]) : 0;
  if (argc < 2 || argc > 3 || only < 0) return Fail(Utf8() << kUsage);
  const Path path{argv[1]};
  if (!reader.Open(argv[1])) {
    const int error = errno;
    return Fail(Utf8() << "d88info: cannot open " << path << ": " << std::strerror(error) << "\n");
  }

  const int32_t count = reader.ImageCount();
  if (count == 0) {
    return Fail(Utf8() << "d88info: " << path << d88::kNoImage << "\n");
  }
  // A file that is no D88 file at all would list as tracks of garbage.
  const std::vector<info::Verdict> verdicts = info::FileVerdicts(reader);
  const bool notD88 = !verdicts.empty() && std::string_view(verdicts[0].kind) == "not_d88";
  if (notD88 && !force)
    return Fail(Utf8() << "d88info: " << path << " " << verdicts[0].text << "\n");
  if (argc == 3 && only >= count) {
    return Fail(Utf8() << "d88info: " << path << " has " << std::to_string(count) << " image"
                       << (count == 1 ? "" : "s") << ", numbered from 0\n");
  }
  if (json) {
    info::WriteJson(reader, platform::PathUtf8(argv[1]), argc == 3 ? only : -1,
                    [](const std::string& piece) { (Utf8() << piece).WriteTo(stdout); });
    return Finished(0);
  }
  Text head = Utf8() << path << ": " << std::to_string(count) << " disk image"
                     << (count == 1 ? "" : "s") << "\n";
  if (notD88) head << "(listed with --force: it " << verdicts[0].text << ")\n";
  head.WriteTo(stdout);
  const int32_t first = argc == 3 ? only : 0;
  const int32_t last = argc == 3 ? only : count - 1;
  for (int32_t i = first; i <= last; ++i) {
    const info::ImageListing image = info::ListImage(reader, i);
    (Utf8() << "\n" << info::TextListing(image, reader.FileSize())).WriteTo(stdout);
  }
  // Bytes after the last image, said after it.
  for (const info::Verdict& verdict : verdicts) {
    if (last == count - 1 && std::string_view(verdict.kind) == "after_last_image") {
      (Utf8() << "\n" << verdict.text << "\n").WriteTo(stdout);
    }
  }
  return Finished(0);
}

}  // namespace

int ProgramMain(int argc, platform::NativeChar** argv) {
  const int status = Inspect(argc, argv);
  platform::HoldOwnWindow(Text());  // a window of its own would close unread
  return status;
}
