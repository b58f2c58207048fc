#include "extract/front_end.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "info/identify.h"
#include "platform/console.h"

namespace extract {
namespace {

using platform::Path;
using platform::Text;

// "The file cannot be opened." in Shift_JIS, with an ASCII full stop. It
// begins every message of a run that writes no file.
constexpr char kOpenFailure[] =
    "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x83\x49\x81\x5B\x83\x76"
    "\x83\x93\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1.\n";
static_assert(sizeof kOpenFailure - 1 == 30);

// Every cut reads into this buffer from its first byte and nothing clears it,
// so bytes that a read stops short of keep what an earlier cut left there.
uint8_t workBuffer[kWorkBufferSize];

// Before any file is made, the plan's runs are read once into here, to learn
// whether the file holds anything the plan reads. The work buffer then sees
// exactly the reads of a run without that look ahead.
uint8_t scratch[kWorkBufferSize];

constexpr int kMaxNameLength = sizeof PlannedRead::file;

// Every message to standard error goes through here. What standard output
// holds goes first, so that on a pipe each warning follows the progress line
// of its file, as it does on a terminal.
void Say(const Text& text) {
  std::fflush(stdout);
  text.WriteTo(stderr);
}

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

// What a cut's read put into its file's slice: the bytes the disk image
// delivered there (the rest hold what an earlier cut left in the buffer),
// and the sectors of the slice that the dump marks as read with an error.
struct SliceFacts {
  int32_t fromFile = 0;
  std::vector<d88::SectorRead> dumpErrors;
};

SliceFacts Examine(const CutEntry& cut, const d88::RunTrace& trace) {
  SliceFacts facts;
  for (int32_t i = 0; i < trace.Kept(); ++i) {
    const d88::SectorRead& sector = trace.sectors[i];
    const int32_t inSlice = InSlice(cut, sector.destOffset, sector.delivered);
    facts.fromFile += inSlice;
    if (inSlice > 0 && d88::IsDumpError(sector.header.Status())) facts.dumpErrors.push_back(sector);
  }
  return facts;
}

// How a warning tells what the dumping controller reported for a sector:
// "a data CRC error", "no data mark", "status 0x55".
std::string DumpedWith(uint8_t status) {
  const char* name = d88::StatusName(status);
  if (name == nullptr) {
    char value[16];
    std::snprintf(value, sizeof value, "status 0x%02X", static_cast<unsigned>(status));
    return value;
  }
  if (std::strncmp(name, "no ", 3) == 0) return name;
  return std::string(std::strchr("AEIOUaeiou", name[0]) != nullptr ? "an " : "a ") + name;
}

// The images the plan selects, in increasing order.
std::vector<int32_t> PlanImages(const Program& program) {
  std::vector<int32_t> images;
  for (const PlanStep& step : program.plan) {
    if (step.kind == PlanStep::Kind::kSelectImage) images.push_back(step.image);
  }
  std::sort(images.begin(), images.end());
  images.erase(std::unique(images.begin(), images.end()), images.end());
  return images;
}

// "1", "1 and 3", "1, 2 and 3".
std::string Listed(const std::vector<int32_t>& numbers) {
  std::string text;
  for (size_t i = 0; i < numbers.size(); ++i) {
    if (i > 0) text += i + 1 == numbers.size() ? " and " : ", ";
    text += std::to_string(numbers[i]);
  }
  return text;
}

// "the file holds images 0 and 1; orvencut reads images 1 and 3, counted from 0"
std::string ImageFacts(const Program& program, int32_t count) {
  std::string held = count == 1   ? "only image 0"
                     : count == 2 ? "images 0 and 1"
                                  : "images 0 to " + std::to_string(count - 1);
  const std::vector<int32_t> images = PlanImages(program);
  return "the file holds " + held + "; " + program.name + " reads image" +
         (images.size() == 1 ? " " : "s ") + Listed(images) + ", counted from 0";
}

// Said once in a run that lacks an image: the usual cause is a set of disks
// kept as separate files, of which only one, or only some, were given.
std::string JoinHint(const Program& program) {
  const std::vector<int32_t> images = PlanImages(program);
  const int32_t disks = images.empty() ? 1 : images.back() + 1;
  return std::string(program.name) + ": hint: give every disk file of the set at once, as in\n" +
         platform::GiveAllLines(program.name, disks);
}

// "1 of 11 files holds", "3 of 11 files hold".
std::string FilesHold(int32_t count, int32_t files) {
  return std::to_string(count) + " of " + std::to_string(files) + " files " +
         (count == 1 ? "holds" : "hold");
}

// Walks the plan's selections and reads without writing anything: each
// cut's run goes into the scratch buffer, and `visit` sees the cut and what
// its read found. Returns false when a selection failed.
template <typename Visit>
bool WalkPlan(const Program& program, d88::D88File& reader, Visit visit) {
  bool selected = true;
  for (const PlanStep& step : program.plan) {
    switch (step.kind) {
      case PlanStep::Kind::kSelectImage:
        if (!reader.SelectImage(step.image)) selected = false;
        break;
      case PlanStep::Kind::kSetSectorRange:
        reader.SetSectorRange(step.firstSector, step.lastSector);
        break;
      case PlanStep::Kind::kCut: {
        const CutEntry& cut = step.cut;
        d88::RunTrace trace;
        reader.ReadSectors(cut.track, cut.track >> 1, cut.track & 1, cut.startSector, kSizeCode,
                           scratch, cut.readLength, trace);
        visit(cut, trace);
        break;
      }
    }
  }
  return selected;
}

struct Survey {
  int64_t fromFile = 0;  // slice bytes, of all cuts, that the image delivered
  bool imageMissing = false;
};

Survey SurveyPlan(const Program& program, d88::D88File& reader) {
  Survey survey;
  survey.imageMissing =
      !WalkPlan(program, reader, [&](const CutEntry& cut, const d88::RunTrace& trace) {
        survey.fromFile += Examine(cut, trace).fromFile;
      });
  return survey;
}

struct Run {
  const Program& program;
  d88::D88File& reader;
  RunReport& report;  // a file for each cut the run came to
  platform::NativeString folder = platform::CurrentFolder();

  // How many of the run's files `holds` holds for.
  template <typename Holds>
  int32_t Files(Holds holds) const {
    return static_cast<int32_t>(std::count_if(report.files.begin(), report.files.end(), holds));
  }
};

// "cannot create MDAT3 in /home/user/disks: Permission denied"
void CannotWrite(Run& run, const char* verb, const char* name, int error) {
  Text text;
  text << run.program.name << ": cannot " << verb << " " << name;
  if (!run.folder.empty()) text << " in " << Path{run.folder.c_str()};
  Say(text << ": " << std::strerror(error) << "\n");
}

// Warnings on a file just written: each sector of the slice whose record
// says it was dumped with an error, then the slice bytes that no sector's
// data filled, which hold what an earlier cut left in the work buffer.
void WarnAboutSlice(Run& run, const char* name, const CutEntry& cut, const SliceFacts& facts) {
  const char* program = run.program.name;
  Text text;
  for (const d88::SectorRead& sector : facts.dumpErrors) {
    const d88::SectorId id = sector.header.Id();
    text << program << ": warning: " << name << ": sector C" << std::to_string(id.c) << " H"
         << std::to_string(id.h) << " R" << std::to_string(id.r) << " was dumped with "
         << DumpedWith(sector.header.Status()) << "\n";
  }
  const int32_t notRead = cut.sliceLength - facts.fromFile;
  if (notRead > 0) {
    text << program << ": warning: " << name << ": " << std::to_string(notRead) << " of "
         << std::to_string(cut.sliceLength) << " bytes not read from the disk image\n";
  }
  if (!facts.dumpErrors.empty() || notRead > 0) Say(text);
  FileReport& report = run.report.files.back();
  report.notRead = notRead;
  report.dumpErrors = static_cast<int32_t>(facts.dumpErrors.size());
}

// Creates the file, reads the run and writes the slice. A file that could
// not be created or not all of whose bytes could be written is counted; the
// read happens all the same, so later cuts find the work buffer as they
// expect.
void CutFile(Run& run, const CutEntry& cut) {
  char name[kMaxNameLength];
  FormName(cut.name, name);
  run.report.files.push_back({name, cut.sliceLength});

  std::FILE* out = std::fopen(name, "wb");
  const int createError = errno;
  d88::RunTrace trace;
  run.reader.ReadSectors(cut.track, cut.track >> 1, cut.track & 1, cut.startSector, kSizeCode,
                         workBuffer, cut.readLength, trace);
  if (out == nullptr) {
    CannotWrite(run, "create", name, createError);
    return;
  }

  const size_t length = static_cast<size_t>(cut.sliceLength);
  bool written =
      std::fwrite(workBuffer + cut.sliceOffset, 1, length, out) == length && std::fflush(out) == 0;
  int writeError = errno;
  if (written) {
    std::printf("%s is created.\n", name);
    WarnAboutSlice(run, name, cut, Examine(cut, trace));
  }
  if (std::fclose(out) != 0 && written) {
    written = false;
    writeError = errno;
  }
  if (!written) {
    CannotWrite(run, "write", name, writeError);
  }
  run.report.files.back().written = written;
}

int Printed(const Text& text) {
  text.WriteTo(stdout);
  return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

int PrintHelp(const Program& program) {
  const std::string name = program.name;
  return Printed(
      Text() << "usage: " << name << " FILE.d88\n"
             << "       " << name << " DISK1.d88 DISK2.d88 ...  (read as one, joined by name)\n"
             << program.about
             << "\nThe files are written to the current folder, replacing files of the same\n"
                "names, and each is announced on standard output (\"NAME is created.\").\n"
                "d88info FILE.d88 shows what a D88 file holds.\n"
                "\nExit status:\n"
                "  0  every byte of every file was read from the disk image\n"
                "  1  a file holds bytes that were not (a missing image, track or sector,\n"
                "     or a D88 file that ends early), or a file could not be written;\n"
                "     or no file is given, or a file cannot be read or the set holds\n"
                "     nothing that "
             << name
             << " reads, and then no file is written\n"
                "Standard error names every file that is not what the disk holds, and\n"
                "every sector that the dump marks as read with an error; such sectors\n"
                "alone leave the status at 0.\n"
                "\nOptions:\n"
                "  -h, --help  this help (on Windows also /?)\n"
                "  --version   the version\n");
}

// Says why the run writes nothing: `text` begins with the Shift_JIS line,
// and its next line, the English one, is the report's reason. Returns the
// exit status, 1.
int Refuse(Run& run, const Text& text) {
  Say(text);
  const std::string utf8 = text.Utf8();
  const size_t start = utf8.find('\n') + 1;
  const size_t reason = utf8.find(": ", start);  // after "orvencut: "
  const size_t end = utf8.find('\n', start);
  if (reason < end) run.report.refusal = utf8.substr(reason + 2, end - reason - 2);
  return 1;
}

// One of several disk files given together, on its own: true, and why, when
// it cannot be read, holds no complete disk image, or does not look like a
// D88 file, for then the set cannot be what its files were meant to be.
bool RefusedPart(Run& run, const platform::NativeChar* path) {
  d88::D88File part;
  Text text;
  text << kOpenFailure << run.program.name << ": ";
  if (!part.Open(path)) {
    const int error = errno;
    Refuse(run, text << "cannot open " << Path{path} << ": " << std::strerror(error) << "\n");
    return true;
  }
  if (part.ImageCount() == 0) {
    Refuse(run, text << Path{path} << info::kNoImage << " in it\n");
    return true;
  }
  if (const std::string reason = info::NotD88Reason(part, 0); !reason.empty()) {
    Refuse(run, text << Path{path} << info::kNotD88 << reason << "\n");
    return true;
  }
  return false;
}

// The run itself.
int RunPlan(Run& run, int argc, platform::NativeChar** argv, bool keepOrder) {
  const Program& program = run.program;
  d88::D88File& reader = run.reader;
  if (argc == 2 && platform::IsHelpOption(argv[1])) return PrintHelp(program);
  if (argc == 2 && platform::IsArgument(argv[1], "--version")) {
    return Printed(Text() << program.name << " " << D88CUT_VERSION << "\n");
  }
  if (argc < 2) {
    Say(Text() << program.usage << platform::UsageAdvice(program.name, program.give));
    return 1;
  }
  const int32_t files = argc - 1;
  if (files > platform::ByteSource::kMaxFiles) {
    return Refuse(run, Text() << kOpenFailure << program.name << ": " << std::to_string(files)
                              << " files given; a set is read from at most "
                              << std::to_string(platform::ByteSource::kMaxFiles) << "\n");
  }
  // Disk files given together are joined in the order of their names.
  std::vector<platform::NativeChar*> order(argv + 1, argv + argc);
  if (!keepOrder) {
    std::stable_sort(order.begin(), order.end(), [](const auto* a, const auto* b) {
      return ComesBefore(platform::PathUtf8(a), platform::PathUtf8(b));
    });
  }
  std::vector<platform::PathRef> paths(order.begin(), order.end());
  // Each of several is looked at on its own first, so that a wrong one is
  // named before anything is written.
  for (int32_t i = 0; files > 1 && i < files; ++i) {
    if (RefusedPart(run, order[static_cast<size_t>(i)])) return 1;
  }
  if (!reader.Open(paths.data(), files)) {
    const int error = errno;
    const int32_t failed = std::max(reader.FailedFile(), 0);
    return Refuse(run, Text() << kOpenFailure << program.name << ": cannot open "
                              << Path{order[static_cast<size_t>(failed)]} << ": "
                              << std::strerror(error) << "\n");
  }
  // What names the input in the messages that follow.
  const auto input = [&](Text& text) -> Text& {
    return files == 1 ? text << Path{order[0]} : text << "the joined files";
  };
  if (files > 1) {
    Text joined;
    joined << "joined " << std::to_string(files) << " files, in this order: ";
    for (int32_t i = 0; i < files; ++i) {
      joined << (i > 0 ? ", " : "") << Path{order[static_cast<size_t>(i)]};
    }
    (joined << "\n").WriteTo(stdout);
  }
  if (reader.ImageCount() == 0) {
    Text text;
    return Refuse(run, input(text << kOpenFailure << program.name << ": ")
                           << info::kNoImage << " in it\n");
  }
  // A file from which the plan reads nothing would only give files of zeros
  // in place of whatever an earlier run wrote: none is made.
  const Survey survey = SurveyPlan(program, reader);
  if (survey.fromFile == 0) {
    Text text;
    if (const std::string reason = info::NotD88Reason(reader, 0); !reason.empty()) {
      return Refuse(run, input(text << kOpenFailure << program.name << ": ")
                             << info::kNotD88 << reason << "\n");
    }
    input(text << kOpenFailure << program.name << ": ")
        << (files == 1 ? " holds" : " hold") << " none of the sectors that " << program.name
        << " reads; no file written\n";
    if (survey.imageMissing) {
      text << program.name << ": " << ImageFacts(program, reader.ImageCount()) << "\n"
           << JoinHint(program);
      for (int32_t image : PlanImages(program)) {
        if (image >= reader.ImageCount()) run.report.missingImages.push_back(image);
      }
    }
    return Refuse(run, text);
  }

  bool hinted = false;
  for (const PlanStep& step : program.plan) {
    switch (step.kind) {
      case PlanStep::Kind::kSelectImage:
        if (!reader.SelectImage(step.image)) {
          run.report.missingImages.push_back(step.image);
          Text text;
          text << program.name << ": warning: image " << std::to_string(step.image)
               << " is missing: " << ImageFacts(program, reader.ImageCount()) << "\n";
          if (!hinted) text << JoinHint(program);
          hinted = true;
          Say(text);
        }
        break;
      case PlanStep::Kind::kSetSectorRange:
        reader.SetSectorRange(step.firstSector, step.lastSector);
        break;
      case PlanStep::Kind::kCut:
        CutFile(run, step.cut);
        break;
    }
  }

  const int32_t cut = static_cast<int32_t>(run.report.files.size());
  const int32_t notWritten = run.Files([](const FileReport& file) { return !file.written; });
  const int32_t notRead = run.Files([](const FileReport& file) { return file.notRead > 0; });
  const int32_t dumpErrors = run.Files([](const FileReport& file) { return file.dumpErrors > 0; });
  int status = notWritten > 0 || notRead > 0 ? 1 : 0;
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    Say(Text() << program.name << ": cannot write to standard output: " << std::strerror(errno)
               << "\n");
    status = 1;
  }
  // The last lines sum up what is wrong with the files, if anything.
  Text summary;
  if (dumpErrors > 0) {
    summary << program.name << ": " << FilesHold(dumpErrors, cut)
            << " sectors dumped with errors\n";
  }
  if (notWritten > 0) {
    summary << program.name << ": " << std::to_string(notWritten) << " of " << std::to_string(cut)
            << " files could not be written\n";
  }
  if (notRead > 0) {
    summary << program.name << ": " << FilesHold(notRead, cut)
            << " bytes not read from the disk image\n";
  }
  Say(summary);
  return status;
}

bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }
char Folded(char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch; }

// The last part of a path, after '/' or '\\'.
std::string_view FileName(std::string_view path) {
  const size_t separator = path.find_last_of("/\\");
  return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

// Below 0, 0 or above 0 as `a` comes before `b`, with `b`, or after it, runs
// of digits compared by value and letters without case.
int NaturalCompare(std::string_view a, std::string_view b) {
  size_t i = 0;
  size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      size_t endA = i;
      size_t endB = j;
      while (endA < a.size() && IsDigit(a[endA])) ++endA;
      while (endB < b.size() && IsDigit(b[endB])) ++endB;
      std::string_view x = a.substr(i, endA - i);
      std::string_view y = b.substr(j, endB - j);
      x.remove_prefix(std::min(x.find_first_not_of('0'), x.size()));
      y.remove_prefix(std::min(y.find_first_not_of('0'), y.size()));
      if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
      if (const int order = x.compare(y); order != 0) return order;
      i = endA;
      j = endB;
      continue;
    }
    const auto x = static_cast<unsigned char>(Folded(a[i++]));
    const auto y = static_cast<unsigned char>(Folded(b[j++]));
    if (x != y) return x < y ? -1 : 1;
  }
  return i < a.size() ? 1 : j < b.size() ? -1 : 0;
}

}  // namespace

bool ComesBefore(std::string_view a, std::string_view b) {
  if (const int order = NaturalCompare(FileName(a), FileName(b)); order != 0) return order < 0;
  if (const int order = NaturalCompare(a, b); order != 0) return order < 0;
  return a < b;
}

std::vector<PlannedRead> PlanReads(const Program& program, d88::D88File& reader) {
  std::vector<PlannedRead> reads;
  WalkPlan(program, reader, [&reads](const CutEntry& cut, const d88::RunTrace& trace) {
    PlannedRead read = {};
    FormName(cut.name, read.file);
    for (int32_t i = 0; i < trace.Kept(); ++i) {
      read.sector = trace.sectors[i];
      read.written = InSlice(cut, read.sector.destOffset, read.sector.delivered);
      reads.push_back(read);
    }
  });
  return reads;
}

int RunProgram(const Program& program, int argc, platform::NativeChar** argv,
               const RunOptions& options) {
  d88::D88File reader;
  RunReport report;
  Run run{program, reader, options.report != nullptr ? *options.report : report};
  const int status = RunPlan(run, argc, argv, options.keepOrder);
  // Started by a double-click or a drop, the program has a window of its
  // own, which would close before anyone could read it.
  Text farewell;
  if (run.Files([](const FileReport& file) { return file.written; }) > 0 && !run.folder.empty()) {
    farewell << "The files are in " << Path{run.folder.c_str()} << ".\n";
  }
  platform::HoldOwnWindow(farewell);
  return status;
}

}  // namespace extract
