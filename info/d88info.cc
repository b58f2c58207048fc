// d88info: what a D88 file holds. First the file in a line and each disk
// image in a line, whole or not; then, for each image (or the one named),
// its index, disk name, media type, disk size and write-protect flag and,
// for each present track, the sector IDs in stored order, as the reader
// finds them, with a line for each sector whose record is not plain.
//
//   disk.d88: D88 file, 2 disk images, all whole
//     image 0 "SYSTEM": 2DD, 80 × 2 × 5 × 1,024 MFM, whole
//     image 1 "DRIVER": 2DD, 80 × 2 × 5 × 1,024 MFM, whole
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
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/shell.h"
#include "diskimage/admission.h"
#include "diskimage/d88_file.h"
#include "diskimage/formats/formats.h"
#include "diskimage/identify.h"
#include "diskimage/merge.h"
#include "info/json.h"
#include "info/listing.h"
#include "messages/catalog.h"
#include "messages/identity_words.h"
#include "messages/line_break.h"
#include "messages/numbers.h"
#include "messages/refused_words.h"
#include "platform/console.h"
#include "platform/main.h"

namespace {

using platform::NativeChar;
using platform::Path;
using platform::Text;

// Everything d88info writes is UTF-8: its words are ASCII, disk names are
// decoded, and paths are written as UTF-8.
Text Utf8() { return Text(platform::Encoding::kUtf8); }

struct Options {
  bool json = false;
  bool force = false;
  bool summary = false;
  int32_t only = -1;  // the one image to list in full; -1 for all
  std::vector<const NativeChar*> files;
  d88::RawLayout layout{};  // --layout, where `hasLayout`
  bool hasLayout = false;
  bool compare = false;  // --compare: the files are dumps of one disk
};

void Write(const Text& text) { text.WriteTo(stdout); }
// JSON is UTF-8 on every system, whatever the code page.
void WriteJson(const Text& text) { text.WriteTo(stdout, Text::Bytes::kUtf8); }
void Complain(const Text& text) { shell::Say(text); }
// "d88info: " and the message, on standard error; in the form for `count`
// where it counts.
void Say(messages::Id id, int64_t count, std::initializer_list<messages::Arg> args) {
  Text text = Utf8();
  Complain(messages::Put(text << "d88info: ", id, count, args) << "\n");
}
void Say(messages::Id id, std::initializer_list<messages::Arg> args = {}) { Say(id, 1, args); }
using messages::Id;

// What listing one file came to.
enum class Outcome : uint8_t {
  kWhole,    // listed, and every image listed is whole
  kDamaged,  // listed, and an image listed is not whole: the listing says how
  kNot,      // not listed, said on standard error
};

// What a listing came to: where the system failed a read of the file
// under it, that, said as a read error, whatever the listing showed.
Outcome Listed(d88::D88File& reader, const Path& path, Outcome listed) {
  d88::ReadFailure failure;
  if (reader.ReadOf(0) == nullptr || reader.Files().FirstReadFailure(failure) < 0) return listed;
  Say(Id::kReadError,
      {path, messages::Thousands(failure.offset), messages::ErrorWords(failure.error)});
  return Outcome::kNot;
}

// Lists one file, as text or JSON, after the files before it (`firstDone`).
// The lines of the file and its images are added to `summaries`.
Outcome Inspect(const NativeChar* file, const Options& options, bool& firstDone,
                std::string& summaries) {
  const Path path{file};
  d88::D88File reader;
  reader.Files().UseLayout(options.hasLayout ? &options.layout : nullptr);
  const d88::Admission admission = d88::Admit(reader, &file, 1);
  const d88::FileVerdict& verdict = admission.files[0];
  // A file that is no D88 file at all would list as tracks of garbage:
  // only with --force. (Each file is admitted on its own.)
  const bool looked = verdict.refused == d88::Refused::kNone ||
                      (verdict.refused == d88::Refused::kNotDisk && options.force);
  if (!looked) {
    const Text name = Text() << path;
    Text text = Utf8();
    Complain(messages::PutRefused(text << "d88info: ", verdict, &name, nullptr) << "\n");
    return Outcome::kNot;
  }
  const info::Survey survey = info::SurveyFile(reader);
  if (options.only >= survey.images) {
    Say(Id::kHasImages, survey.images, {path, std::to_string(survey.images)});
    return Outcome::kNot;
  }
  // Damage is listed, and said by the status too, as the other programs
  // say it where it reaches what they write.
  const bool whole = options.only >= 0
                         ? survey.conditions[static_cast<size_t>(options.only)].Whole()
                         : survey.AllWhole();
  const Outcome listed = whole ? Outcome::kWhole : Outcome::kDamaged;
  const bool separate = firstDone;
  firstDone = true;
  if (options.json) {
    if (separate) WriteJson(Utf8() << ",\n");
    info::WriteJson(reader, platform::PathUtf8(file), options.only,
                    [](const std::string& piece) { WriteJson(Utf8() << piece); });
    return Listed(reader, path, listed);
  }
  // The file and its images at a glance, then each image in full.
  std::string head = separate ? "\n" : "";
  head += info::Wrapped(platform::PathUtf8(platform::ShownPath(file).c_str()) + ":",
                        info::FileLine(survey));
  const int32_t first = options.only >= 0 ? options.only : 0;
  const int32_t last = options.only >= 0 ? options.only : survey.images - 1;
  // The summary needs each image walked; its full listing is kept from
  // that walk where it is small, so that most files are walked once.
  constexpr size_t kKept = 1 << 20;
  size_t kept = 0;
  std::vector<std::string> listings(static_cast<size_t>(last - first + 1));
  for (int32_t i = first; i <= last; ++i) {
    const info::ImageListing image = info::ListImage(reader, i);
    head += info::SummaryLine(image);
    if (options.summary) continue;
    std::string& listing = listings[static_cast<size_t>(i - first)];
    listing = info::TextListing(image, reader.FileSize());
    kept += listing.size();
    if (kept > kKept) listing.clear();  // walked again below
  }
  if (last == survey.images - 1) head += info::TailLine(survey);
  Write(Utf8() << head);
  summaries += head;
  if (options.summary) return Listed(reader, path, listed);
  for (int32_t i = first; i <= last; ++i) {
    std::string& listing = listings[static_cast<size_t>(i - first)];
    if (listing.empty()) listing = info::TextListing(info::ListImage(reader, i), reader.FileSize());
    Write(Utf8() << "\n" << listing);
    std::string().swap(listing);
  }
  return Listed(reader, path, listed);
}

int Finished(int status) {
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    Say(Id::kCannotWriteOutput, {messages::ErrorWords(errno)});
    return 1;
  }
  return status;
}

// A window of its own closes when d88info ends: the lines of each file and
// its images are said again at its end, where the reader's eye is.
std::string summaries;

// How a dump holds its copy of a sector: "read well", "data CRC error
// (status 0xB0)", "300 of 1,024 bytes".
std::string CopyWords(const d88::SectorCopy& copy) {
  if (copy.clean) return messages::Words(Id::kCompareWell);
  if (const std::vector<info::Mark> marks = info::Marks(copy.header);
      !marks.empty() && d88::IsDumpError(copy.header.Status())) {
    return marks[0].text;
  }
  return messages::Words(Id::kCompareShort,
                         {messages::Thousands(copy.held),
                          messages::Thousands(std::max<int32_t>(
                              copy.header.DataSize(), d88::SectorSizeOf(copy.header.Id().n & 7)))});
}

// --compare: the sectors in which dumps of one disk differ, by status and
// by bytes, and what a merge of them (tod88 --merge) would keep of each.
int Compare(const Options& options) {
  using Kind = d88::MergedSector::Kind;
  if (options.files.size() < 2) {
    Say(Id::kCompareTwo);
    return 1;
  }
  d88::D88File reader;
  reader.Files().UseLayout(options.hasLayout ? &options.layout : nullptr);
  const auto count = static_cast<int32_t>(options.files.size());
  const d88::Admission admission = d88::Admit(reader, options.files.data(), count, true);
  if (!admission.Admitted()) {
    Text text = Utf8();
    Complain(messages::PutRefused(text << "d88info: ", admission, options.files.data()) << "\n");
    return 1;
  }
  const d88::Merge merge = d88::MergeDumps(reader);
  const auto dump = [&](int32_t image) {
    return Path{options.files[static_cast<size_t>(std::max(reader.FileOfImage(image), 0))]};
  };
  if (merge.refused != d88::Merge::Refused::kNone) {
    Text text = Utf8();
    Complain(messages::PutMergeRefused(text << "d88info: ", merge, reader, options.files.data())
             << "\n");
    return 1;
  }
  const auto differing = static_cast<int32_t>(merge.sectors.size()) - merge.Count(Kind::kClean);
  if (options.json) {
    std::string out;
    info::JsonObject document(out);
    std::vector<std::string> names;
    for (const auto* file : options.files) names.push_back(platform::PathUtf8(file));
    info::AppendStrings(document.Key("dumps"), names);
    document.Number("sectors_compared", static_cast<int64_t>(merge.sectors.size()))
        .Number("differ", differing);
    info::AppendMergedSectors(document.Key("sectors"), merge,
                              [](info::JsonObject& item, const d88::MergedSector& sector) {
                                std::string& copies = item.Key("copies");
                                copies += "[";
                                for (size_t k = 0; k < sector.copies.size(); ++k) {
                                  const d88::SectorCopy& copy = sector.copies[k];
                                  if (k > 0) copies += ", ";
                                  info::JsonObject entry(copies);
                                  entry.Number("dump", copy.dump)
                                      .Number("status", copy.header.Status())
                                      .Number("bytes", copy.held)
                                      .Bool("clean", copy.clean)
                                      .String("text", CopyWords(copy));
                                  entry.Close();
                                }
                                copies += "]";
                              });
    document.Close();
    WriteJson(Utf8() << out << "\n");
    return differing == 0 ? 0 : 1;
  }
  Text text = Utf8();
  messages::Put(text, Id::kCompareHead,
                {dump(0), dump(1), std::to_string(differing), std::to_string(merge.sectors.size())})
      << "\n";
  for (const d88::MergedSector& sector : merge.sectors) {
    if (sector.kind == Kind::kClean) continue;
    std::string held;
    for (const d88::SectorCopy& copy : sector.copies) {
      const std::string words = messages::Words(
          Id::kCompareCopy, {Path{options.files[static_cast<size_t>(copy.dump)]}, CopyWords(copy)});
      held = held.empty() ? words : messages::Words(Id::kLsComma, {held, words});
    }
    const Id result = sector.kind == Kind::kRecovered  ? Id::kCompareTakes
                      : sector.kind == Kind::kConflict ? Id::kCompareConflict
                      : sector.kind == Kind::kBad      ? Id::kCompareBad
                                                       : Id::kCompareOnly;
    messages::Put(text, Id::kCompareSector,
                  {messages::SectorIdText(sector.id), std::to_string(sector.track), held,
                   messages::Words(result, {dump(sector.from)})})
        << "\n";
  }
  Write(text);
  return differing == 0 ? 0 : 1;
}

int Run(int argc, NativeChar** argv) {
  const auto help = [] {
    return Utf8() << messages::Words(Id::kUsageD88info)
                  << messages::WrapLongLines(messages::Words(Id::kHelpD88info));
  };
  if (const std::optional<int> status = shell::HelpOrVersion("d88info", argc, argv, help)) {
    return Finished(*status);
  }
  Options options;
  bool optionsEnd = false;
  for (int i = 1; i < argc; ++i) {
    const NativeChar* arg = argv[i];
    if (shell::IsFile(arg, optionsEnd)) {
      options.files.push_back(arg);
    } else if (platform::IsArgument(arg, "--")) {
      optionsEnd = true;
    } else if (platform::IsArgument(arg, "--json")) {
      options.json = true;
    } else if (platform::IsArgument(arg, "--force")) {
      options.force = true;
    } else if (platform::IsArgument(arg, "--compare")) {
      options.compare = true;
    } else if (platform::IsArgument(arg, "--layout") && i + 1 < argc) {
      if (!shell::TakeLayout("d88info", argv[++i], options.layout)) return 1;
      options.hasLayout = true;
    } else if (platform::IsArgument(arg, "-s") || platform::IsArgument(arg, "--summary")) {
      options.summary = true;
    } else if (platform::IsArgument(arg, "--image") && i + 1 < argc &&
               platform::ParseIndex(argv[i + 1]) >= 0) {
      options.only = platform::ParseIndex(argv[++i]);
    } else {
      return shell::UnknownOption("d88info", arg, Id::kUsageD88info);
    }
  }
  // d88info FILE IMAGE, as before --image: a number last that names no file.
  if (options.files.size() == 2 && options.only < 0 &&
      platform::ParseIndex(options.files[1]) >= 0 && !platform::Exists(options.files[1])) {
    options.only = platform::ParseIndex(options.files[1]);
    options.files.pop_back();
  }
  // Double-clicked, with no file: the files are dragged into the window.
  std::vector<platform::NativeString> asked;
  if (argc == 1) {
    asked = shell::AskForFiles();
    for (const platform::NativeString& path : asked) options.files.push_back(path.c_str());
  }
  if (options.files.empty()) {
    Complain(Utf8() << messages::Words(Id::kUsageD88info));
    return 1;
  }
  if (options.compare) return Finished(Compare(options));
  // A folder stands for the files in it that hold a disk image, whatever
  // their names, the others named in a line; on Windows a pattern that the
  // shell left alone stands for the files it matches. Each in the order of
  // the names.
  shell::RecoverFolder("d88info");
  std::vector<platform::NativeString> files;
  int status = 0;
  for (const NativeChar* file : options.files) {
    shell::Expanded expanded = shell::Expand("d88info", file);
    if (expanded.emptyFolder) {
      Say(Id::kEmptyFolder, {Path{file}});
      status = 1;
    }
    for (platform::NativeString& path : expanded.files) files.push_back(std::move(path));
  }
  const bool array = options.json && files.size() > 1;
  if (array) WriteJson(Utf8() << "[\n");
  bool any = false;
  for (const platform::NativeString& file : files) {
    if (Inspect(file.c_str(), options, any, summaries) != Outcome::kWhole) status = 1;
  }
  if (array) WriteJson(Utf8() << "]\n");
  return Finished(status);
}

}  // namespace

// The columns the listing wraps within: a terminal's own; in a pipe or a
// file, none (a line for each fact, for grep and the like), unless COLUMNS
// names some, as a terminal of that width would show it.
size_t ListingColumns() {
  if (const int32_t columns = platform::TerminalColumns(stdout); columns > 0) {
    return static_cast<size_t>(columns);
  }
  const char* named = std::getenv("COLUMNS");
  if (named == nullptr) return 0;
  char* end = nullptr;
  const long columns = std::strtol(named, &end, 10);
  return end != named && *end == '\0' && columns >= 20 && columns <= 1000
             ? static_cast<size_t>(columns)
             : 0;
}

int ProgramMain(int argc, platform::NativeChar** argv) {
  info::UseColumns(ListingColumns());
  const int status = Run(argc, argv);
  Text farewell = Utf8();
  if (!summaries.empty())
    farewell << "\n" << (summaries[0] == '\n' ? summaries.substr(1) : summaries) << "\n";
  return shell::Farewell("d88info", status, farewell);
}
