#include "extract/front_end.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "diskimage/admission.h"
#include "diskimage/formats/formats.h"
#include "diskimage/identify.h"
#include "extract/disk_order.h"
#include "messages/catalog.h"
#include "messages/identity_words.h"
#include "messages/line_break.h"
#include "platform/console.h"
#include "platform/cp932.h"
#include "platform/folder.h"
#include "platform/interrupt.h"

namespace extract {
namespace {

using platform::NativeChar;
using platform::Path;
using platform::Text;
using platform::Utf8Text;

// "The file cannot be opened." in Shift_JIS, with an ASCII full stop. It
// begins every message of a run that writes no file.
constexpr char kOpenFailure[] =
    "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x83\x49\x81\x5B\x83\x76"
    "\x83\x93\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1.\n";
static_assert(sizeof kOpenFailure - 1 == 30);

// Every cut reads into this buffer from its first byte and nothing clears it,
// so bytes that a read stops short of keep what an earlier cut left there.
uint8_t workBuffer[kWorkBufferSize];

// PlanReads walks the plan's runs into here, leaving the work buffer alone.
uint8_t scratch[kWorkBufferSize];

constexpr int kMaxNameLength = sizeof PlannedRead::file;

// Every message to standard error goes through here. What standard output
// holds goes first, so that on a pipe each warning follows the progress line
// of its file, as it does on a terminal.
void Say(const Text& text) {
  if (text.Empty()) return;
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
  using messages::Id;
  switch (status) {
    case d88::kStatusDeletedData:
      return messages::Words(Id::kStatusDeletedData);
    case d88::kStatusIdCrcError:
      return messages::Words(Id::kStatusIdCrcError);
    case d88::kStatusDataCrcError:
      return messages::Words(Id::kStatusDataCrcError);
    case d88::kStatusNoAddressMark:
      return messages::Words(Id::kStatusNoAddressMark);
    case d88::kStatusNoDataMark:
      return messages::Words(Id::kStatusNoDataMark);
    default:
      return messages::Words(Id::kStatusOther, {d88::HexNumber(status)});
  }
}

using messages::Listed;

std::string Listed(const std::vector<int32_t>& numbers) {
  std::vector<std::string> words;
  for (int32_t number : numbers) words.push_back(std::to_string(number));
  return messages::Listed(words);
}

// "0", "0 and 1", "0-2": the numbers of the first `count` images.
std::string HeldNumbers(int32_t count) {
  return count == 1   ? "0"
         : count == 2 ? Listed(std::vector<int32_t>{0, 1})
                      : "0-" + std::to_string(count - 1);
}

// "orvencut reads images 1 and 3 of a set of 4"
std::string ReadsOfSet(const Program& program) {
  const std::vector<int32_t> images = PlanImages(program);
  return messages::Words(messages::Id::kReadsOfSet, static_cast<int64_t>(images.size()),
                         {program.name, Listed(images), std::to_string(SetSize(program))});
}

// "the set holds images 0 and 1, 2 disks; orvencut reads images 1 and 3 of a
// set of 4"
std::string SetFacts(const Program& program, int32_t files, int32_t images) {
  return messages::Words(files > 1 ? messages::Id::kSetHolds : messages::Id::kFileHolds, images,
                         {HeldNumbers(images), std::to_string(images), ReadsOfSet(program)});
}

// Said once in a run that lacks an image: the usual cause is a set of disks
// kept as separate files, of which only one, or only some, were given.
Text JoinHint(const Program& program) {
  Text hint;
  messages::Put(hint << program.name << ": ", messages::Id::kJoinHint) << "\n    " << program.name;
  for (int32_t i = 1; i <= SetSize(program); ++i) hint << " disk" << std::to_string(i) << ".d88";
  hint << "\n";
  if (platform::kWindows) {
    messages::Put(hint << "    ", messages::Id::kOrDropThem, {program.name}) << "\n";
  }
  return hint;
}

// The disk name that image `index` of the reader holds, its bytes before
// the first NUL; the selection stays.
std::string DiskNameOf(d88::D88File& reader, int32_t index) { return reader.ImageName(index); }

// "image 1 "DRIVER"", in UTF-8.
std::string ImageLabel(d88::D88File& reader, int32_t index) {
  return messages::Words(
      messages::Id::kImagesLabel, 1,
      {std::to_string(index) + " " + messages::QuotedDiskName(DiskNameOf(reader, index))});
}

// What one cut came to: its file's bytes, read into the work buffer as the
// plan reads them, and what the read found.
struct CutResult {
  std::string name;
  const CutEntry* cut = nullptr;
  int32_t image = -1;  // the image the plan had selected; -1 where the set lacks it
  SliceFacts facts;
  std::string reason;  // why it is not written; empty where it is
  // Its bytes, written whole under a temporary name as soon as they were
  // read; given the file's name when every file of the run is written.
  std::unique_ptr<platform::Output> output;
  bool committed = false;  // given its name
  std::string writtenAs;   // that name where it is not its own: NAME.partial
};

// The first file that could not be written, and why; none when `name` is
// empty.
struct WriteFailure {
  std::string name;
  std::string why;
};

struct Run {
  Run(const Program& program_, d88::D88File& reader_, RunReport& report_)
      : program(program_), reader(reader_), report(report_) {}

  const Program& program;
  d88::D88File& reader;
  RunReport& report;
  std::vector<platform::NativeString> given;  // the files that the arguments stand for
  std::vector<const NativeChar*> shown;       // the files as the messages name them
  std::vector<NativeChar*> order;             // the files, in the order they are read
  platform::NativeString folder;              // where the files go, as messages name it
  bool drop = false;
  bool fromNames = false;  // `order` is the order of their names, not one a person chose
  WriteFailure failure;
  platform::FolderLock lock;  // held while the files are given their names

  // How many of the run's files `holds` holds for.
  template <typename Holds>
  int32_t Files(Holds holds) const {
    return static_cast<int32_t>(std::count_if(report.files.begin(), report.files.end(), holds));
  }
};

int Printed(const Text& text) {
  text.WriteTo(stdout);
  return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

int PrintHelp(const Program& program) {
  const std::string about = AboutWords(program);
  Text help;
  // A program whose set is one disk reads one file.
  const std::string sets =
      SetSize(program) > 1 ? messages::Words(messages::Id::kUsageSet, {program.name}) : "";
  const std::string words = messages::Words(messages::Id::kHelpCutter, {program.name, about, sets});
  return Printed(help << Utf8Text{messages::WrapLongLines(words)});
}

std::vector<std::vector<HeldImage>> Held(Run& run) { return HeldImages(run.reader); }

// What the names of the run's disks tell of those its set lacks.
NumberedDisks Numbered(Run& run) {
  std::vector<std::string> names;
  for (const NativeChar* shown : run.shown) names.push_back(platform::PathUtf8(shown));
  return MissingDisks(run.program, run.reader, names);
}

// "the names number the disks given 2: disks 1, 3 and 4 of 4 are missing",
// appended to `text` where they tell.
Text& PutMissing(Text& text, const Program& program, const NumberedDisks& disks) {
  if (disks.missing.empty()) return text;
  return messages::Put(
      text, messages::Id::kMissingDisks, static_cast<int64_t>(disks.missing.size()),
      {Listed(disks.given), Listed(disks.missing), std::to_string(SetSize(program))});
}

// The same as a line of the run's own, "PROGRAM: ..."; nothing where the
// names tell nothing.
Text MissingLine(const Run& run) {
  Text line;
  if (run.report.disks.missing.empty()) return line;
  line << run.program.name << ": ";
  return PutMissing(line, run.program, run.report.disks) << "\n";
}

// "image 0 "SYSTEM"", "images 1 "DRIVER" and 2 (no name)", "images 0
// "A" to 9 "J"", in UTF-8; empty for none.
std::string ImagesWords(const std::vector<HeldImage>& images) {
  if (images.empty()) return {};
  std::vector<std::string> labels;
  const bool many = images.size() > 3;
  for (size_t i = 0; i < images.size(); ++i) {
    if (many && i > 0 && i + 1 < images.size()) continue;
    labels.push_back(std::to_string(images[i].image) + " " +
                     messages::QuotedDiskName(images[i].name));
  }
  const std::string listed =
      many ? messages::Words(messages::Id::kTo, {labels.front(), labels.back()}) : Listed(labels);
  return messages::Words(messages::Id::kImagesLabel, static_cast<int64_t>(images.size()), {listed});
}

// The files of `order` (each file's index), each named by `name` and its
// disks' names: "DATA.d88 "DATA", SYSTEM.d88 "SYSTEM"", with each file's
// place in the order before it where `numbered`.
template <typename Name>
Text FilesAndDisks(const std::vector<std::vector<HeldImage>>& held,
                   const std::vector<int32_t>& order, Name name, bool numbered = false) {
  Text text;
  for (size_t i = 0; i < order.size(); ++i) {
    if (i > 0) text << Utf8Text{messages::Words(messages::Id::kListSeparator)};
    if (numbered) text << std::to_string(i + 1) << " ";
    text << name(order[i]);
    const auto file = static_cast<size_t>(order[i]);
    for (const HeldImage& image : file < held.size() ? held[file] : std::vector<HeldImage>{}) {
      text << " " << Utf8Text{messages::QuotedDiskName(image.name)};
    }
  }
  return text;
}

std::vector<int32_t> InOrder(size_t count) {
  std::vector<int32_t> order(count);
  for (size_t i = 0; i < count; ++i) order[i] = static_cast<int32_t>(i);
  return order;
}

// The words of `refusal` after "PROGRAM: ", each file named by `name` (a
// Text that holds file i's name), and a line feed; a refusal about several
// files names each on a line of its own.
template <typename Name>
Text& Described(Text& text, const Program& program, const Refusal& refusal, Name name) {
  using Why = Refusal::Why;
  using messages::Id;
  using messages::Put;
  const std::string error =
      refusal.why == Why::kCannotOpen ? messages::ErrorWords(refusal.error) : "";
  switch (refusal.why) {
    case Why::kNone:
      return text;
    case Why::kTooManyFiles:
      Put(text, Id::kTooManyFiles,
          {std::to_string(refusal.count), std::to_string(d88::D88File::kMaxFiles)});
      break;
    case Why::kCannotOpen:
      Put(text, Id::kCannotOpen, {name(refusal.file), error});
      break;
    case Why::kNoImage:
      if (refusal.file >= 0) {
        Put(text, Id::kNoImageInIt, {name(refusal.file)});
      } else {
        Put(text, Id::kNoImageJoined);
      }
      break;
    case Why::kNotD88:
      if (refusal.file >= 0) {
        Put(text, Id::kNotD88, {name(refusal.file), messages::IdentityWords(refusal.identity)});
      } else {
        Put(text, Id::kNotD88Joined, {messages::IdentityWords(refusal.identity)});
      }
      break;
    case Why::kUnreadable:
      Put(text, Id::kUnreadable,
          {name(refusal.file), messages::UnreadableWords(refusal.identity.what, refusal.damage)});
      break;
    case Why::kEmptyFolder:
      Put(text, Id::kEmptyFolder, {name(refusal.file)});
      break;
    case Why::kGivenTwice:
      Put(text, Id::kGivenTwice, {name(refusal.file)});
      break;
    case Why::kSameDisk:
      Put(text, Id::kSameDisk, {name(refusal.file), name(refusal.other)});
      break;
    case Why::kNothingRead:
      if (refusal.file >= 0) {
        Put(text, Id::kNothingRead, {name(refusal.file), program.name});
      } else {
        Put(text, Id::kNothingReadJoined, {program.name});
      }
      break;
    case Why::kSetCount: {
      const std::string count = std::to_string(refusal.count);
      Put(text, Id::kSetCount,
          {std::to_string(refusal.held.size()), messages::Count(refusal.count, Id::kLsDiskImages),
           ReadsOfSet(program), count});
      for (size_t file = 0; file < refusal.held.size(); ++file) {
        Put(text << "\n", Id::kSetCountFile,
            {name(static_cast<int32_t>(file)), ImagesWords(refusal.held[file])});
      }
      if (!refusal.disks.missing.empty()) PutMissing(text << "\n    ", program, refusal.disks);
      break;
    }
    case Why::kOrderContradicts:
      Put(text, Id::kOrderContradicts) << "\n";
      Put(text, Id::kOrderOfFileNames,
          {FilesAndDisks(refusal.held, InOrder(refusal.held.size()), name)})
          << "\n";
      Put(text, Id::kOrderOfDiskNames, {FilesAndDisks(refusal.held, refusal.order, name)});
      break;
    case Why::kNoOrderGiven:
      Put(text, Id::kNoOrderGiven);
      break;
    case Why::kFolderBusy:
      Put(text, Id::kFolderBusy, {refusal.detail});
      break;
  }
  return text << "\n";
}

// Says why the run writes nothing: for a file that cannot be opened or
// read, the program's own Shift_JIS line first; then `program: ` and the
// refusal's words, which the report keeps, then `more`. Returns the exit
// status, 1.
int Refuse(Run& run, const Refusal& refusal, const Text& more = Text()) {
  run.report.refusal = refusal;
  Text text;
  if (refusal.why == Refusal::Why::kCannotOpen || refusal.why == Refusal::Why::kUnreadable) {
    text << kOpenFailure;
  }
  text << run.program.name << ": ";
  Described(text, run.program, refusal,
            [&run](int32_t file) { return Text() << Path{run.shown[static_cast<size_t>(file)]}; });
  Say(text << more);
  return 1;
}

// After a refusal of the order of the names: what to do instead, with the
// files in the order of the disks' names.
Text OrderAdvice(Run& run, const std::vector<int32_t>& order) {
  Text advice;
  messages::Put(advice << run.program.name << ": ", messages::Id::kOrderAdvice)
      << "\n    " << run.program.name;
  for (const int32_t file : order) {
    const NativeChar* path = run.shown[static_cast<size_t>(file)];
    const bool spaced = platform::PathUtf8(path).find(' ') != std::string::npos;
    advice << " " << (spaced ? "\"" : "") << Path{path} << (spaced ? "\"" : "");
  }
  advice << "\n";
  if (platform::kWindows) {
    messages::Put(advice << "    ", messages::Id::kOrderAdviceWindows, {run.program.name}) << "\n";
  }
  return advice;
}

}  // namespace

std::string RefusalWords(const Program& program, const Refusal& refusal,
                         const std::vector<std::string>& inputs) {
  if (!refusal) return {};
  Text text;
  Described(text, program, refusal, [&inputs](int32_t file) {
    const auto index = static_cast<size_t>(file);
    return Text() << Utf8Text{index < inputs.size() ? inputs[index] : ""};
  });
  std::string words = text.Utf8();
  if (!words.empty() && words.back() == '\n') words.pop_back();
  return words;
}

std::string RefusalWords(const Program& program, const RunReport& report) {
  return RefusalWords(program, report.refusal, report.inputs);
}

namespace {

// "joined 3 files, in this order: a.d88 (image 0 "SYSTEM"), b.d88 (images 1
// "DRIVER" and 2 (no name)), c.d88 (image 3 "DATA")"
Text JoinedLine(Run& run) {
  const std::vector<std::vector<HeldImage>> held = Held(run);
  Text line;
  for (size_t file = 0; file < held.size(); ++file) {
    if (file > 0) line << Utf8Text{messages::Words(messages::Id::kListSeparator)};
    line << Path{run.shown[file]};
    if (held[file].empty()) continue;  // past the 64 images of a directory
    line << " (" << Utf8Text{ImagesWords(held[file])} << ")";
  }
  Text joined;
  return messages::Put(joined, messages::Id::kJoined, {std::to_string(held.size()), line}) << "\n";
}

// Bytes at the end of a file of the set that hold no image, said once.
void WarnAboutStrayBytes(Run& run) {
  d88::D88File& reader = run.reader;
  Text text;
  for (int32_t file = 0; file < reader.FileCount(); ++file) {
    const int64_t stray = reader.StrayBytes(file);
    if (stray == 0) continue;
    const Path path{run.shown[static_cast<size_t>(file)]};
    const std::string count = d88::Thousands(stray);
    text << run.program.name << ": ";
    if (stray < d88::D88Header::kSize) {
      messages::Put(text, messages::Id::kStrayTooFew, stray, {path, count}) << "\n";
      continue;
    }
    const int64_t end = reader.Source()->PartStart(file) + reader.Source()->PartSize(file);
    const d88::Padding padding = d88::PaddingAt(*reader.Source(), reader.StrayOffset(file), end);
    const d88::Identity identity = d88::Identify(*reader.Source(), reader.StrayOffset(file), end);
    if (identity.kind == d88::Kind::kZeros) {
      messages::Put(text, messages::Id::kStrayZeros, stray, {path, count}) << "\n";
    } else if (padding.is) {
      // Its first bytes, as a dump shows them: "1A 00 00 ...".
      char shown[32];
      const unsigned first = padding.endMark ? 0x1Au : padding.fill;
      std::snprintf(shown, sizeof shown, "%02X %02X %02X \u2026", first, unsigned{padding.fill},
                    unsigned{padding.fill});
      messages::Put(text, messages::Id::kStrayPadding, stray, {path, count, shown}) << "\n";
    } else if (identity.IsD88()) {
      // A header whose disk size cannot hold the header itself.
      messages::Put(text, messages::Id::kStrayNoHeader, stray,
                    {path, count, messages::Words(messages::Id::kLsSizeTooSmall)})
          << "\n";
    } else {
      const std::string words = messages::IdentityWords(identity);
      messages::Put(text, messages::Id::kStrayNoHeader, stray, {path, count, words}) << "\n";
    }
  }
  Say(text);
}

// Stops the run where an interruption was noted: every temporary file is
// removed, and the line says which files were given their names before it.
[[noreturn]] void EndInterrupted(Run& run, std::vector<CutResult>& results) {
  std::vector<std::string> named;
  for (CutResult& result : results) {
    if (result.committed)
      named.push_back(result.writtenAs.empty() ? result.name : result.writtenAs);
    result.output.reset();
  }
  Text text;
  text << run.program.name << ": ";
  if (named.empty()) {
    messages::Put(text, messages::Id::kInterruptedNone);
  } else {
    messages::Put(text, messages::Id::kInterruptedSome, {Listed(named)});
  }
  Say(text << "\n");
  platform::InterruptWatch::EndAsInterrupted();
}

// Reads every cut of the plan into the work buffer, in order, as a run
// reads them, and keeps what each file is to hold.
// Writes a file's bytes under a temporary name, unless an earlier one could
// not be written; a file or folder of its name that must stay stops the run.
void WriteTemporary(Run& run, CutResult& result, const uint8_t* bytes, size_t size) {
  if (!run.failure.name.empty()) return;
  if (const int why = platform::WhyNotReplaceable(result.name.c_str()); why != 0) {
    run.failure = {result.name, messages::Words(why == EISDIR ? messages::Id::kFolderHasName
                                                              : messages::Id::kReadOnlyHasName)};
    return;
  }
  result.output = std::make_unique<platform::Output>();
  if (!result.output->Write(result.name.c_str(), bytes, size)) {
    run.failure = {result.name, messages::ErrorWords(errno)};
    result.output.reset();
  }
}

std::vector<CutResult> ReadPlan(Run& run) {
  const Program& program = run.program;
  d88::D88File& reader = run.reader;
  std::vector<CutResult> results;
  int32_t selected = -1;
  // An index entry after a file's last image is its tail, not a disk: the
  // plan's image is missing there as where the directory ends.
  const int32_t held = run.report.heldDisks;
  for (const PlanStep& step : program.plan) {
    switch (step.kind) {
      case PlanStep::Kind::kSelectImage:
        // Selecting none clears the selection, so that nothing is read.
        selected = reader.SelectImage(step.image < held ? step.image : -1) ? step.image : -1;
        if (selected < 0) run.report.missingImages.push_back(step.image);
        break;
      case PlanStep::Kind::kSetSectorRange:
        reader.SetSectorRange(step.firstSector, step.lastSector);
        break;
      case PlanStep::Kind::kCut: {
        const CutEntry& cut = step.cut;
        char name[kMaxNameLength];
        FormName(cut.name, name);
        d88::RunTrace trace;
        reader.ReadSectors(cut.track, cut.track >> 1, cut.track & 1, cut.startSector, kSizeCode,
                           workBuffer, cut.readLength, trace);
        CutResult result{name, &cut, selected, Examine(cut, trace), {}, nullptr, false, {}};
        // A file that holds no byte of the disk is not written at all.
        if (result.facts.fromFile > 0) {
          WriteTemporary(run, result, workBuffer + cut.sliceOffset,
                         static_cast<size_t>(cut.sliceLength));
        }
        results.push_back(std::move(result));
        if (platform::InterruptWatch::Interrupted()) EndInterrupted(run, results);
        break;
      }
    }
  }
  return results;
}

// Why a file that would hold no byte of the disk image is not written, in
// the words of the line that says so.
std::string NoBytesReason(Run& run, const CutResult& result, int32_t wantedImage) {
  if (result.image < 0) {
    return messages::Words(
        messages::Id::kImageMissing,
        {std::to_string(wantedImage),
         SetFacts(run.program, run.reader.FileCount(), d88::ImagesHeld(run.reader))});
  }
  return messages::Words(messages::Id::kNoSectorIn, {ImageLabel(run.reader, result.image)});
}

// The image each cut of the plan reads, in plan order.
std::vector<int32_t> CutImages(const Program& program) {
  std::vector<int32_t> images;
  int32_t image = -1;
  for (const PlanStep& step : program.plan) {
    if (step.kind == PlanStep::Kind::kSelectImage) image = step.image;
    if (step.kind == PlanStep::Kind::kCut) images.push_back(image);
  }
  return images;
}

// "MDAT1-MDAT10", "DRIVER.BIN and MDAT1", "MDAT3"
std::string Names(const std::vector<const CutResult*>& group) {
  if (group.size() > 2) return group.front()->name + "-" + group.back()->name;
  std::vector<std::string> names;
  for (const CutResult* result : group) names.push_back(result->name);
  return Listed(names);
}

// Takes the folder's lock, waiting a while for another run that holds it.
// False, every temporary file removed and the run refused, where that run
// does not let go.
bool TakeFolder(Run& run, std::vector<CutResult>& results) {
  using namespace std::chrono_literals;
  constexpr auto kStep = 50ms;
  constexpr auto kLongest = 60s;
  for (auto waited = 0ms; !run.lock.TryTake(); waited += kStep) {
    if (platform::InterruptWatch::Interrupted()) EndInterrupted(run, results);
    if (waited == 0ms) {
      Text text;
      text << run.program.name << ": ";
      Say(messages::Put(text, messages::Id::kWaitingForFolder, {Path{run.folder.c_str()}}) << "\n");
    }
    if (waited >= kLongest) {
      for (CutResult& result : results) result.output.reset();
      for (FileReport& file : run.report.files) {
        file.reason = messages::Words(messages::Id::kFolderCouldNotTake,
                                      {messages::Words(messages::Id::kFolderBusyReason)});
      }
      Refuse(run,
             {.why = Refusal::Why::kFolderBusy, .detail = platform::PathUtf8(run.folder.c_str())});
      return false;
    }
    std::this_thread::sleep_for(kStep);
  }
  return true;
}

// Gives every file written under a temporary name its own name, now that all
// are complete; or, where one could not be written, removes them all and
// says why, once. Returns false when nothing was written.
bool CommitAll(Run& run, std::vector<CutResult>& results) {
  if (!run.failure.name.empty()) {
    for (CutResult& result : results) result.output.reset();  // every temporary file goes
    const std::string& why = run.failure.why;
    Text text;
    text << run.program.name << ": ";
    if (run.folder.empty()) {
      messages::Put(text, messages::Id::kCannotWrite, {run.failure.name, why});
    } else {
      messages::Put(text, messages::Id::kCannotWriteIn,
                    {run.failure.name, Path{run.folder.c_str()}, why});
    }
    text << "\n";
    if (run.drop && platform::kWindows) {
      messages::Put(text, messages::Id::kDropFolderAdvice) << "\n";
    }
    Say(text);
    for (FileReport& file : run.report.files) {
      if (file.reason.empty())
        file.reason = messages::Words(messages::Id::kFolderCouldNotTake, {why});
    }
    return false;
  }
  if (!TakeFolder(run, results)) return false;
  for (size_t i = 0; i < results.size(); ++i) {
    CutResult& result = results[i];
    if (result.output == nullptr) continue;
    if (platform::InterruptWatch::Interrupted()) EndInterrupted(run, results);
    // A file that holds bytes not read from the disk image never replaces
    // an earlier file of its name, which may well be whole: it goes beside
    // it as NAME.partial.
    FileReport& file = run.report.files[i];
    std::string as;
    if (file.notRead > 0 && platform::Exists(result.name.c_str())) as = result.name + ".partial";
    int error = as.empty() ? 0 : platform::WhyNotReplaceable(as.c_str());
    if (error == 0 && result.output->Commit(as.empty() ? nullptr : as.c_str())) {
      file.writtenAs = as;
      result.writtenAs = as;
      result.committed = true;
      continue;
    }
    if (error == 0) error = errno;
    result.output.reset();
    const std::string& named = as.empty() ? result.name : as;
    result.reason = messages::Words(messages::Id::kCouldNotName, {messages::ErrorWords(error)});
    Text text;
    text << run.program.name << ": ";
    if (run.folder.empty()) {
      messages::Put(text, messages::Id::kCannotName, {named, messages::ErrorWords(error)});
    } else {
      messages::Put(text, messages::Id::kCannotNameIn,
                    {named, Path{run.folder.c_str()}, messages::ErrorWords(error)});
    }
    Say(text << "\n");
  }
  run.lock.Release();
  return true;
}

// Fills run.given with the files that the `count` arguments stand for: each
// as given; a folder as the files in it that hold a disk image, whatever
// their names, and on Windows a pattern as the files it matches, each in
// the order of their names (then run.fromNames). The other files of a
// folder are named in a line. The index of a folder that holds no disk
// image, or -1.
int32_t Expand(Run& run, NativeChar** args, int count) {
  for (int i = 0; i < count; ++i) {
    std::vector<platform::NativeString> found = platform::Matches(args[i]);
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
      return platform::ComesBefore(platform::PathUtf8(a.c_str()), platform::PathUtf8(b.c_str()));
    });
    if (found.empty() && platform::IsFolder(args[i])) {
      std::vector<platform::NativeString> others;
      if (!d88::DiskFilesIn(args[i], found, others)) {
        run.given.emplace_back(args[i]);  // cannot be read: opening it says why
        continue;
      }
      if (!others.empty()) {
        std::vector<std::string> names;
        for (const platform::NativeString& other : others) {
          names.push_back(platform::PathUtf8(platform::BaseName(other.c_str())));
        }
        Text text;
        text << run.program.name << ": ";
        Say(messages::Put(text, messages::Id::kPassedOver, {Path{args[i]}, Listed(names)}) << "\n");
      }
      if (found.empty()) return i;
    }
    if (found.empty()) {
      run.given.emplace_back(args[i]);
      continue;
    }
    run.fromNames = run.fromNames || found.size() > 1;
    for (platform::NativeString& path : found) run.given.push_back(std::move(path));
  }
  return -1;
}

// Where a path with spaces was given unquoted, its words arrive as several
// arguments, and the first cannot be opened: the line that says to quote
// it, when words from `failed` on, joined with spaces, name a file.
Text QuoteHint(const Program& program, NativeChar** args, int count, const NativeChar* failed) {
  int first = 0;
  while (first < count && platform::NativeString(args[first]) != failed) ++first;
  platform::NativeString joined = first < count ? args[first] : platform::NativeString();
  Text hint;
  for (int last = first + 1; last < count; ++last) {
    joined += static_cast<NativeChar>(' ');
    joined += args[last];
    if (platform::Exists(joined.c_str())) {
      hint << program.name << ": ";
      return messages::Put(hint, messages::Id::kQuoteHint, {Path{joined.c_str()}}) << "\n";
    }
  }
  return hint;
}

// Opens run.order as the set, and refuses it where it cannot be one: a file
// that does not open or cannot be read, one of several that holds no disk
// image or is given twice, or several that do not hold exactly the disks of
// the program's set. Returns -1 where the set is admitted, else the status.
void ChooseLayout(Run& run);

int Admit(Run& run, NativeChar** args, int count) {
  d88::D88File& reader = run.reader;
  const auto files = static_cast<int32_t>(run.order.size());
  run.shown.clear();
  run.report.inputs.clear();
  for (NativeChar* path : run.order) {
    run.shown.push_back(run.drop ? platform::BaseName(path) : path);
    run.report.inputs.push_back(platform::PathUtf8(run.shown.back()));
  }
  // Each file is looked at on its own first, so that a wrong one is named
  // before anything is written.
  const d88::Admission admission = d88::Admit(reader, run.order.data(), files);
  if (!admission.Admitted()) {
    const d88::FileVerdict& verdict = admission.Refusal();
    const int32_t file = admission.refused;
    switch (verdict.refused) {
      case d88::Refused::kCannotOpen:
        return Refuse(run, {.why = Refusal::Why::kCannotOpen, .file = file, .error = verdict.error},
                      QuoteHint(run.program, args, count, run.order[static_cast<size_t>(file)]));
      case d88::Refused::kUnreadable: {
        const d88::FormatRead& read = reader.Files().Read(file);
        return Refuse(run, {.why = Refusal::Why::kUnreadable,
                            .file = file,
                            .identity = {.what = read.what},
                            .damage = read.damage});
      }
      case d88::Refused::kNoImage:
        return Refuse(run, {.why = Refusal::Why::kNoImage, .file = file});
      case d88::Refused::kNotDisk:
        return Refuse(run,
                      {.why = Refusal::Why::kNotD88, .file = file, .identity = verdict.identity});
      case d88::Refused::kGivenTwice:
        return Refuse(run, {.why = Refusal::Why::kGivenTwice, .file = verdict.other});
      case d88::Refused::kSameDisk:
        return Refuse(run, {.why = Refusal::Why::kSameDisk, .file = verdict.other, .other = file});
      case d88::Refused::kNone:
        break;
    }
  }
  ChooseLayout(run);
  // Several files are the set's disks, all of them and no more: a disk
  // missing, or one more in a file (a copy, a blank slot), would move the
  // disks after it to the places of others.
  if (files > 1 && reader.ImageCount() != SetSize(run.program)) {
    run.report.setLacks = reader.ImageCount() < SetSize(run.program);
    run.report.heldDisks = reader.ImageCount();
    run.report.disks = Numbered(run);
    return Refuse(run,
                  {.why = Refusal::Why::kSetCount,
                   .count = reader.ImageCount(),
                   .held = Held(run),
                   .disks = run.report.disks},
                  SetSize(run.program) > 1 ? JoinHint(run.program) : Text());
  }
  return -1;
}

// A raw image whose size fits two layouts, nothing in it telling which: it
// is read in the one under which the plan finds the most of what it reads,
// and the run says so.
void ChooseLayout(Run& run) {
  const PlanLayout layout = LayoutForPlan(run.program, run.reader, run.order.data(),
                                          static_cast<int32_t>(run.order.size()));
  // Where neither holds more, the run says what it finds in the first.
  if (layout.file < 0 || layout.tie) return;
  Text line;
  line << run.program.name << ": ";
  messages::Put(
      line, messages::Id::kLayoutByPlan,
      {Path{run.shown[static_cast<size_t>(layout.file)]}, d88::LayoutWords(*layout.fitting[0]),
       d88::LayoutWords(*layout.fitting[1]), d88::LayoutWords(*layout.chosen), run.program.name});
  Say(line << "\n");
}

// The files in the order of their names, as a drop, a folder or a pattern
// gave them: said first, then, in a window of the program's own, the user
// may give another. An order that the disks' own names contradict is
// refused. Returns -1 where the run goes on (run.order is then the order
// to read), else the status.
int ConfirmOrder(Run& run, NativeChar** args, int count) {
  const auto files = static_cast<int32_t>(run.order.size());
  while (run.fromNames && files > 1) {
    if (const Refusal refusal = OrderRefusal(run.reader); refusal) {
      return Refuse(run, refusal, OrderAdvice(run, refusal.order));
    }
    const std::vector<std::vector<HeldImage>> held = Held(run);
    Text line;
    line << run.program.name << ": ";
    const Text listed = FilesAndDisks(
        held, InOrder(held.size()),
        [&run](int32_t file) { return Text() << Path{run.shown[static_cast<size_t>(file)]}; },
        true);
    Say(messages::Put(line, messages::Id::kOrderFromNames, {listed}) << "\n");
    if (!platform::InOwnWindow()) return -1;
    std::vector<int32_t> typed;
    for (int tries = 0; typed.empty(); ++tries) {
      Text prompt;
      messages::Put(prompt, messages::Id::kOrderPrompt, {ExampleOrder(files)}) << "\n> ";
      const std::optional<platform::NativeString> answer = platform::AskLine(prompt);
      if (!answer.has_value() || tries == 5) {
        return Refuse(run, {.why = Refusal::Why::kNoOrderGiven});
      }
      const std::string words = platform::PathUtf8(answer->c_str());
      if (words.find_first_not_of(" \t") == std::string::npos) return -1;  // Enter: this order
      typed = OrderTyped(words, files);
      if (typed.empty()) {
        Text again;
        Say(messages::Put(again, messages::Id::kOrderNotUnderstood,
                          {words, std::to_string(files), ExampleOrder(files)})
            << "\n");
      }
    }
    std::vector<NativeChar*> order;
    for (const int32_t file : typed) order.push_back(run.order[static_cast<size_t>(file)]);
    run.order = order;
    run.fromNames = false;  // the user's order now
    if (const int status = Admit(run, args, count); status >= 0) return status;
  }
  return -1;
}

// The run itself.
int RunPlan(Run& run, int argc, NativeChar** argv) {
  const Program& program = run.program;
  d88::D88File& reader = run.reader;
  if (argc == 2 && platform::IsHelpOption(argv[1])) return PrintHelp(program);
  if (argc == 2 && platform::IsArgument(argv[1], "--version")) {
    return Printed(Text() << Utf8Text{messages::VersionWords(program.name)});
  }
  // A first "--layout CxHxSxBYTES" reads a raw image of that size so.
  if (argc >= 3 && platform::IsArgument(argv[1], "--layout")) {
    const std::string text = platform::PathUtf8(argv[2]);
    d88::RawLayout layout{};
    if (!d88::ParseLayout(text, layout)) {
      Text line;
      line << program.name << ": ";
      Say(messages::Put(line, messages::Id::kBadLayout, {text}) << "\n");
      return 1;
    }
    reader.Files().UseLayout(&layout);
    argv[2] = argv[0];
    argv += 2;
    argc -= 2;
  }
  // A first "--" ends the options: what follows are files, whatever they
  // are called.
  int skip = argc >= 2 && platform::IsArgument(argv[1], "--") ? 2 : 1;
  // Double-clicked, with no file: the files are dragged into the window.
  std::vector<platform::NativeString> asked;
  std::vector<NativeChar*> askedArgs;
  if (argc == 1) {
    Text prompt;
    messages::Put(prompt, messages::Id::kDropPrompt) << "\n> ";
    asked = platform::AskForPaths(prompt);
    for (platform::NativeString& path : asked) askedArgs.push_back(path.data());
    if (!askedArgs.empty()) {
      askedArgs.insert(askedArgs.begin(), argv[0]);
      argv = askedArgs.data();
      argc = static_cast<int>(askedArgs.size());
      skip = 1;
    }
  }
  if (argc <= skip) {
    Text usage;
    usage << program.usage;
    messages::Put(
        usage, platform::kWindows ? messages::Id::kUsageAdviceWindows : messages::Id::kUsageAdvice,
        {program.name, messages::Words(program.give)});
    Say(usage << "\n");
    return 1;
  }
  // The order given, as `cat` reads files; only a drop, whose order Windows
  // makes up, is put in the order of the names. A folder stands for its
  // disk files, and a pattern that the shell left for the program for the
  // files it matches, each in the order of their names. Paths typed into
  // the window of a double-click keep the order typed.
  run.drop = platform::InOwnWindow();
  if (const int32_t empty = Expand(run, argv + skip, argc - skip); empty >= 0) {
    for (int i = skip; i < argc; ++i) {
      run.shown.push_back(argv[i]);
      run.report.inputs.push_back(platform::PathUtf8(argv[i]));
    }
    return Refuse(run, {.why = Refusal::Why::kEmptyFolder, .file = empty});
  }
  const auto files = static_cast<int32_t>(std::min<size_t>(run.given.size(), INT32_MAX));
  if (files > d88::D88File::kMaxFiles) {
    return Refuse(run, {.why = Refusal::Why::kTooManyFiles, .count = files});
  }
  for (platform::NativeString& path : run.given) run.order.push_back(path.data());
  if (run.drop && asked.empty()) {
    std::stable_sort(run.order.begin(), run.order.end(), [](const auto* a, const auto* b) {
      return platform::ComesBefore(platform::PathUtf8(a), platform::PathUtf8(b));
    });
    run.fromNames = files > 1;
  }
  if (const int status = Admit(run, argv + skip, argc - skip); status >= 0) return status;
  if (const int status = ConfirmOrder(run, argv + skip, argc - skip); status >= 0) return status;
  const std::vector<NativeChar*>& order = run.order;
  // A drop writes beside the disks, not where Windows starts the program.
  if (run.drop) platform::MoveToFolderOf(order[0]);
  run.folder = platform::CurrentFolder();
  if (files > 1) JoinedLine(run).WriteTo(stdout);
  WarnAboutStrayBytes(run);
  if (reader.ImageCount() == 0) {
    return Refuse(run, {.why = Refusal::Why::kNoImage, .file = files == 1 ? 0 : -1});
  }

  // From the first temporary file to the last name given, an interruption
  // is the run's to handle: it removes what it wrote and says what it
  // replaced.
  std::optional<platform::InterruptWatch> watch;
  watch.emplace();
  run.report.heldDisks = d88::ImagesHeld(reader);
  run.report.setLacks = run.report.heldDisks < SetSize(program);
  if (run.report.setLacks) run.report.disks = Numbered(run);
  std::vector<CutResult> results = ReadPlan(run);
  const std::vector<int32_t> wanted = CutImages(program);
  int64_t fromFile = 0;
  for (const CutResult& result : results) fromFile += result.facts.fromFile;
  // A set from which the plan reads nothing would only give files of zeros
  // in place of whatever an earlier run wrote: none is made.
  if (fromFile == 0) {
    const int32_t about = files == 1 ? 0 : -1;
    if (const d88::Identity identity = d88::Identify(reader, 0); !identity.IsD88()) {
      return Refuse(run, {.why = Refusal::Why::kNotD88, .file = about, .identity = identity});
    }
    Text more;
    if (!run.report.missingImages.empty()) {
      more << program.name << ": "
           << Utf8Text{SetFacts(program, reader.FileCount(), run.report.heldDisks)} << "\n"
           << MissingLine(run) << JoinHint(program);
    }
    return Refuse(run, {.why = Refusal::Why::kNothingRead, .file = about}, more);
  }

  // Each file is written where the disk gave it bytes; a file that would
  // hold none is left as it was.
  for (size_t i = 0; i < results.size(); ++i) {
    CutResult& result = results[i];
    if (result.facts.fromFile == 0) result.reason = NoBytesReason(run, result, wanted[i]);
    FileReport report;
    report.name = result.name;
    report.length = result.cut->sliceLength;
    report.notRead = result.cut->sliceLength - result.facts.fromFile;
    report.dumpErrors = static_cast<int32_t>(result.facts.dumpErrors.size());
    report.image = result.image;
    if (result.image >= 0) {
      report.diskName = messages::QuotedDiskName(DiskNameOf(reader, result.image));
      const auto file = static_cast<size_t>(reader.FileOfImage(result.image));
      report.source = platform::PathUtf8(run.shown[file]);
    }
    report.reason = result.reason;
    run.report.files.push_back(report);
  }
  const bool wrote = CommitAll(run, results);
  watch.reset();
  for (size_t i = 0; i < results.size(); ++i) {
    run.report.files[i].reason = wrote ? results[i].reason : run.report.files[i].reason;
    run.report.files[i].written = wrote && results[i].reason.empty();
    run.report.files[i].unvouched = run.report.files[i].written && run.report.setLacks;
  }

  // What happened to each file, in plan order: its progress line and its
  // warnings, or for files not written, one line for each run of them that
  // share the reason.
  bool hinted = false;
  for (size_t i = 0; wrote && i < results.size(); ++i) {
    const CutResult& result = results[i];
    const FileReport& report = run.report.files[i];
    if (report.written) {
      const std::string& name = report.writtenAs.empty() ? result.name : report.writtenAs;
      std::printf("%s is created.\n", name.c_str());
      Text text;
      for (const d88::SectorRead& sector : result.facts.dumpErrors) {
        const d88::SectorId id = sector.header.Id();
        text << program.name << ": ";
        messages::Put(text, messages::Id::kDumpedWith,
                      {result.name, std::to_string(id.c), std::to_string(id.h),
                       std::to_string(id.r), DumpedWith(sector.header.Status())})
            << "\n";
      }
      if (report.notRead > 0) {
        text << program.name << ": ";
        messages::Put(
            text,
            report.writtenAs.empty() ? messages::Id::kBytesNotRead : messages::Id::kPartialWritten,
            {result.name, std::to_string(report.notRead), std::to_string(report.length),
             report.writtenAs})
            << "\n";
      }
      if (report.unvouched) {
        text << program.name << ": ";
        messages::Put(text, messages::Id::kUnvouched,
                      {result.name, std::to_string(report.image), report.diskName})
            << "\n";
      }
      Say(text);
      continue;
    }
    if (result.facts.fromFile > 0) continue;  // could not be given its name: said
    std::vector<const CutResult*> group = {&result};
    while (i + 1 < results.size() && results[i + 1].facts.fromFile == 0 &&
           results[i + 1].reason == result.reason) {
      group.push_back(&results[++i]);
    }
    Text text;
    text << program.name << ": ";
    messages::Put(text, messages::Id::kNotWritten, {Names(group), result.reason}) << "\n";
    if (result.image < 0 && !hinted) text << MissingLine(run) << JoinHint(program);
    hinted = hinted || result.image < 0;
    Say(text);
  }

  const int32_t cut = static_cast<int32_t>(run.report.files.size());
  const int32_t notWritten = run.Files([](const FileReport& file) { return !file.written; });
  const int32_t notRead =
      run.Files([](const FileReport& file) { return file.written && file.notRead > 0; });
  const int32_t dumpErrors =
      run.Files([](const FileReport& file) { return file.written && file.dumpErrors > 0; });
  const int32_t partial =
      run.Files([](const FileReport& file) { return file.written && !file.writtenAs.empty(); });
  int status = notWritten > 0 || notRead > 0 ? 1 : 0;
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    Text text;
    text << program.name << ": ";
    Say(messages::Put(text, messages::Id::kCannotWriteOutput, {messages::ErrorWords(errno)})
        << "\n");
    status = 1;
  }
  if (!wrote) return status;
  // The last lines sum up what is wrong with the files, if anything.
  Text summary;
  const std::string total = std::to_string(cut);
  if (dumpErrors > 0) {
    messages::Put(summary << program.name << ": ", messages::Id::kSummaryDumped, dumpErrors,
                  {std::to_string(dumpErrors), total})
        << "\n";
  }
  if (notWritten > 0) {
    messages::Put(summary << program.name << ": ", messages::Id::kSummaryNotWritten,
                  {std::to_string(notWritten), total})
        << "\n";
  }
  if (notRead > 0) {
    messages::Put(summary << program.name << ": ", messages::Id::kSummaryNotRead, notRead,
                  {std::to_string(notRead), total})
        << "\n";
  }
  if (partial > 0) {
    messages::Put(summary << program.name << ": ", messages::Id::kSummaryPartial,
                  {std::to_string(partial), total})
        << "\n";
  }
  Say(summary);
  return status;
}

}  // namespace

RunLevel LevelOf(const RunReport& report) {
  if (report.refusal || report.files.empty()) return RunLevel::kBad;
  RunLevel level = RunLevel::kClean;
  for (const FileReport& file : report.files) {
    if (!file.written || file.notRead > 0 || file.unvouched) return RunLevel::kBad;
    if (file.dumpErrors > 0) level = RunLevel::kFlagged;
  }
  return level;
}

const char* LevelName(RunLevel level) {
  switch (level) {
    case RunLevel::kClean:
      return "clean";
    case RunLevel::kFlagged:
      return "flagged";
    case RunLevel::kBad:
      break;
  }
  return "bad";
}

std::vector<std::vector<HeldImage>> HeldImages(d88::D88File& reader) {
  std::vector<std::vector<HeldImage>> held(static_cast<size_t>(reader.FileCount()));
  const int32_t images = d88::ImagesHeld(reader);
  for (int32_t i = 0; i < images; ++i) {
    const int32_t file = reader.FileOfImage(i);
    if (file >= 0 && file < reader.FileCount()) {
      held[static_cast<size_t>(file)].push_back({i, reader.ImageName(i)});
    }
  }
  return held;
}

Refusal OrderRefusal(d88::D88File& reader) {
  const std::vector<std::vector<HeldImage>> held = HeldImages(reader);
  std::vector<std::vector<int32_t>> numbers;
  for (const std::vector<HeldImage>& file : held) {
    numbers.emplace_back();
    for (const HeldImage& image : file) {
      numbers.back().push_back(DiskNumberIn(platform::ShownName(image.name)));
    }
  }
  std::vector<int32_t> order = OrderOfNumbers(numbers);
  if (order.empty()) return {};
  return {.why = Refusal::Why::kOrderContradicts, .held = held, .order = std::move(order)};
}

NumberedDisks MissingDisks(const Program& program, d88::D88File& reader,
                           const std::vector<std::string>& names) {
  const std::vector<std::vector<HeldImage>> held = HeldImages(reader);
  std::vector<int32_t> numbers;
  for (size_t file = 0; file < held.size(); ++file) {
    for (const HeldImage& image : held[file]) {
      int32_t number = DiskNumberIn(platform::ShownName(image.name));
      if (number == 0 && held[file].size() == 1 && file < names.size()) {
        // The file's own name, without its folder and extension.
        std::string_view name = names[file];
        name.remove_prefix(std::min(name.size(), name.find_last_of("/\\") + 1));
        name = name.substr(0, name.rfind('.'));
        number = DiskNumberIn(name);
      }
      numbers.push_back(number);
    }
  }
  if (static_cast<int32_t>(numbers.size()) >= SetSize(program)) return {};
  std::vector<int32_t> missing = MissingNumbers(numbers, SetSize(program));
  if (missing.empty()) return {};
  return {std::move(numbers), std::move(missing)};
}

std::string AboutWords(const Program& program) {
  // The length of each kind of file, by its name's pattern, in plan order.
  std::vector<std::string> sizes;
  std::vector<std::string_view> patterns;
  for (const PlanStep& step : program.plan) {
    if (step.kind != PlanStep::Kind::kCut) continue;
    const std::string_view pattern = step.cut.name.pattern;
    if (std::find(patterns.begin(), patterns.end(), pattern) != patterns.end()) continue;
    patterns.push_back(pattern);
    sizes.push_back(d88::Thousands(step.cut.sliceLength));
  }
  sizes.resize(std::max<size_t>(sizes.size(), 2));
  return messages::Words(program.about, {sizes[0], sizes[1]});
}

std::vector<int32_t> PlanImages(const Program& program) {
  std::vector<int32_t> images;
  for (const PlanStep& step : program.plan) {
    if (step.kind == PlanStep::Kind::kSelectImage) images.push_back(step.image);
  }
  std::sort(images.begin(), images.end());
  images.erase(std::unique(images.begin(), images.end()), images.end());
  return images;
}

int32_t SetSize(const Program& program) {
  const std::vector<int32_t> images = PlanImages(program);
  return images.empty() ? 1 : images.back() + 1;
}

std::string WhatItReads(const Program& program, d88::D88File& reader) {
  std::vector<std::string> images;
  const int32_t held = d88::ImagesHeld(reader);
  for (int32_t image : PlanImages(program)) {
    if (image < held) {
      images.push_back(messages::Words(
          messages::Id::kPlanImage,
          {std::to_string(image), messages::QuotedDiskName(DiskNameOf(reader, image))}));
    } else {
      images.push_back(messages::Words(messages::Id::kPlanImageLacking, {std::to_string(image)}));
    }
  }
  return messages::Words(messages::Id::kPlanReads, {program.name, Listed(images)});
}

std::vector<PlannedRead> PlanReads(const Program& program, d88::D88File& reader) {
  std::vector<PlannedRead> reads;
  for (const PlanStep& step : program.plan) {
    switch (step.kind) {
      case PlanStep::Kind::kSelectImage:
        reader.SelectImage(step.image);
        break;
      case PlanStep::Kind::kSetSectorRange:
        reader.SetSectorRange(step.firstSector, step.lastSector);
        break;
      case PlanStep::Kind::kCut: {
        const CutEntry& cut = step.cut;
        d88::RunTrace trace;
        reader.ReadSectors(cut.track, cut.track >> 1, cut.track & 1, cut.startSector, kSizeCode,
                           scratch, cut.readLength, trace);
        PlannedRead read = {};
        FormName(cut.name, read.file);
        for (int32_t i = 0; i < trace.Kept(); ++i) {
          read.sector = trace.sectors[i];
          read.written = InSlice(cut, read.sector.destOffset, read.sector.delivered);
          reads.push_back(read);
        }
        break;
      }
    }
  }
  return reads;
}

PlanLayout LayoutForPlan(const Program& program, d88::D88File& reader,
                         const platform::NativeChar* const* paths, int32_t count) {
  PlanLayout layout;
  for (int32_t file = 0; file < reader.FileCount() && layout.file < 0; ++file) {
    const d88::FormatRead* read = reader.ReadOf(file);
    if (read != nullptr && read->fittingCount > 1) {
      layout = {file, {read->fitting[0], read->fitting[1]}};
    }
  }
  if (layout.file < 0) return layout;
  int64_t found[2] = {};
  for (int32_t k = 0; k < 2; ++k) {
    reader.Files().UseLayout(layout.fitting[k]);
    d88::Admit(reader, paths, count);
    for (const PlannedRead& planned : PlanReads(program, reader)) {
      found[k] += planned.sector.delivered;
    }
  }
  layout.chosen = layout.fitting[found[1] > found[0] ? 1 : 0];
  layout.tie = found[0] == found[1];
  reader.Files().UseLayout(layout.chosen);
  d88::Admit(reader, paths, count);
  return layout;
}

int RunProgram(const Program& program, int argc, platform::NativeChar** argv,
               const RunOptions& options) {
  d88::D88File reader;
  RunReport report;
  Run run{program, reader, options.report != nullptr ? *options.report : report};
  run.fromNames = options.orderFromNames;
  const int status = RunPlan(run, argc, argv);
  if (platform::CharactersReplaced()) {
    Text note;
    Say(messages::Put(note << program.name << ": ", messages::Id::kReplacedNote) << "\n");
  }
  // Started by a double-click or a drop, the program has a window of its
  // own, which would close before anyone could read it.
  Text farewell;
  if (run.Files([](const FileReport& file) { return file.written; }) > 0 && !run.folder.empty()) {
    messages::Put(farewell, messages::Id::kFilesAreIn, {Path{run.folder.c_str()}}) << "\n";
  }
  messages::Put(farewell, messages::Id::kPressEnter) << "\n";
  platform::HoldOwnWindow(farewell);
  return status;
}

}  // namespace extract
