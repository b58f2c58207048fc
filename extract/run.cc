#include "extract/run.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cli/shell.h"
#include "diskimage/admission.h"
#include "diskimage/identify.h"
#include "extract/set.h"
#include "extract/words.h"
#include "messages/catalog.h"
#include "messages/identity_words.h"
#include "platform/commit.h"
#include "platform/file.h"
#include "platform/interrupt.h"

namespace extract {
namespace {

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

// What a cut's read put into its file's slice: the bytes the disk image
// delivered there (the rest hold what an earlier cut left in the buffer),
// and the records of the slice that the dump marks as read with an error.
struct SliceFacts {
  int32_t fromFile = 0;
  std::vector<d88::SectorHeader> dumpErrors;
  ReadStop stop;  // where the run stopped, if it stopped short
};

SliceFacts Examine(const CutEntry& cut, const d88::RunTrace& trace) {
  SliceFacts facts;
  for (int32_t i = 0; i < trace.Kept(); ++i) {
    const d88::SectorRead& sector = trace.sectors[i];
    const int32_t inSlice = InSlice(cut, sector.destOffset, sector.delivered);
    facts.fromFile += inSlice;
    if (inSlice > 0 && d88::IsDumpError(sector.header.Status())) {
      facts.dumpErrors.push_back(sector.header);
    }
  }
  facts.stop = {trace.outcome, trace.stopTrack, trace.stopC, trace.stopH, trace.stopR, 0};
  if (trace.Kept() > 0 &&
      (trace.outcome == d88::Outcome::kShortSector || trace.outcome == d88::Outcome::kEndsInData)) {
    // The sector that ended the run is the last one kept.
    const d88::SectorRead& last = trace.sectors[trace.Kept() - 1];
    facts.stop.holds = trace.outcome == d88::Outcome::kShortSector ? last.amount : last.delivered;
  }
  return facts;
}

// What one cut came to: its file's bytes, read into the work buffer as the
// plan reads them, and what the read found.
struct CutResult {
  std::string name;
  const CutEntry* cut = nullptr;
  int32_t image = -1;   // the image the plan had selected; -1 where the set lacks it
  int32_t wanted = -1;  // the image the plan selects
  SliceFacts facts;
  // Its bytes, written whole under a temporary name as soon as they were
  // read; given the file's name (its report's writtenAs, or its own) when
  // every file of the run is written.
  std::unique_ptr<platform::Output> output;
  bool committed = false;
};

// Stops the run where an interruption was noted: every temporary file is
// removed, and the line says which files were given their names before it.
[[noreturn]] void EndInterrupted(Run& run, std::vector<CutResult>& results) {
  std::vector<std::string> named;
  for (size_t i = 0; i < results.size(); ++i) {
    if (results[i].committed) {
      const std::string& as = run.report.files[i].writtenAs;
      named.push_back(as.empty() ? results[i].name : as);
    }
    results[i].output.reset();
  }
  shell::Say(InterruptedLine(run.program, named));
  platform::InterruptWatch::EndAsInterrupted();
}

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

// Reads every cut of the plan into the work buffer, in order, and writes
// each file that holds bytes of the disk under a temporary name.
std::vector<CutResult> ReadPlan(Run& run) {
  std::vector<CutResult> results;
  results.reserve(run.program.plan.size());
  const auto cutOne = [&run, &results](const WalkedCut& walked) {
    const CutEntry& cut = *walked.cut;
    CutResult& result = results.emplace_back();
    result.name = walked.name;
    result.cut = &cut;
    result.image = walked.image;
    result.wanted = walked.wanted;
    result.facts = Examine(cut, walked.trace);
    // A file that holds no byte of the disk is not written at all.
    if (result.facts.fromFile > 0) {
      WriteTemporary(run, result, workBuffer + cut.sliceOffset,
                     static_cast<size_t>(cut.sliceLength));
    }
    if (platform::InterruptWatch::Interrupted()) EndInterrupted(run, results);
  };
  run.report.missingImages =
      WalkPlan(run.program, run.reader, run.report.heldDisks, workBuffer, cutOne);
  return results;
}

// Takes the folder's lock, waiting a while for another run that holds it.
// False, every temporary file removed and the run refused, where that run
// does not let go.
bool TakeFolder(Run& run, std::vector<CutResult>& results) {
  using namespace std::chrono_literals;
  using Take = platform::FolderLock::Take;
  constexpr auto kStep = 50ms;
  constexpr auto kLongest = 60s;
  const auto refuse = [&](Refusal refusal, const std::string& reason) {
    for (CutResult& result : results) result.output.reset();
    for (FileReport& file : run.report.files) {
      file.reason = messages::Words(messages::Id::kFolderCouldNotTake, {reason});
    }
    refusal.detail = platform::PathUtf8(run.folder.c_str());
    Refuse(run, refusal);
    return false;
  };
  for (auto waited = 0ms;; waited += kStep) {
    const Take take = run.lock.TryTake();
    if (take == Take::kTaken) return true;
    if (take == Take::kCannot) {
      const int error = errno;
      return refuse({.why = Refusal::Why::kFolderUnlockable, .error = error},
                    messages::ErrorWords(error));
    }
    if (platform::InterruptWatch::Interrupted()) EndInterrupted(run, results);
    if (waited == 0ms) shell::Say(WaitingLine(run.program, run.folder.c_str()));
    if (waited >= kLongest) {
      return refuse({.why = Refusal::Why::kFolderBusy},
                    messages::Words(messages::Id::kFolderBusyReason));
    }
    std::this_thread::sleep_for(kStep);
  }
}

// Where a file the run would write, under its name or as NAME.partial, is
// a file of the set, under any name: the refusal, before any file is
// replaced.
Refusal OutputIsInput(Run& run) {
  for (const std::string& name : OutputNames(run.program)) {
    for (const std::string& output : {name, name + ".partial"}) {
      platform::File file;
      if (!platform::Exists(output.c_str()) || !file.Open(output.c_str())) continue;
      for (int32_t input = 0; input < run.reader.Files().PartCount(); ++input) {
        if (file.Identity().SameAs(run.reader.Files().IdentityOf(input))) {
          return {.why = Refusal::Why::kOutputIsInput, .file = input, .detail = output};
        }
      }
    }
  }
  return {};
}

// Where one file could not be given its name: every temporary file goes,
// every earlier file stays, and the run says which file and why. Returns
// false: nothing was written.
bool NoneNamed(Run& run, std::vector<CutResult>& results, const std::string& why) {
  for (CutResult& result : results) result.output.reset();
  run.lock.Release();
  for (FileReport& file : run.report.files) {
    file.writtenAs.clear();
    if (file.reason.empty()) file.reason = why;
  }
  shell::Say(NotReplacedLine(run.program, run.folder.c_str(), why));
  return false;
}

// Gives every file written under a temporary name its own name, now that all
// are complete, all of them or none; or, where one could not be written,
// removes them all and says why, once. Returns false when nothing was
// written.
bool CommitAll(Run& run, std::vector<CutResult>& results) {
  if (!run.failure.name.empty()) {
    for (CutResult& result : results) result.output.reset();  // every temporary file goes
    const std::string& why = run.failure.why;
    shell::Say(CannotWriteLines(run.program, run.folder.c_str(), run.failure.name, why, run.drop));
    for (FileReport& file : run.report.files) {
      if (file.reason.empty())
        file.reason = messages::Words(messages::Id::kFolderCouldNotTake, {why});
    }
    return false;
  }
  if (!TakeFolder(run, results)) return false;
  // Where the run is refused now: every temporary file goes, and the
  // refusal is each file's reason.
  const auto refused = [&](const Refusal& refusal) {
    for (CutResult& result : results) result.output.reset();
    run.lock.Release();
    const std::string why = RefusalWords(run.program, refusal, run.report.inputs);
    for (FileReport& file : run.report.files) file.reason = why;
    Refuse(run, refusal);
    return false;
  };
  // Looked at while the folder is this run's: on Windows a file that one
  // run holds open, even to look at it, another cannot replace.
  if (const Refusal refusal = OutputIsInput(run); refusal) return refused(refusal);
  // A file of the set that changed while it was read gave bytes of two
  // disks, or of none whole: nothing is replaced.
  std::vector<platform::PathRef> paths(run.order.begin(), run.order.end());
  if (const int32_t changed = run.reader.Files().FirstChanged(paths.data()); changed >= 0) {
    return refused({.why = Refusal::Why::kInputChanged, .file = changed});
  }
  // A file that holds bytes not read from the disk image never replaces
  // an earlier file of its name, which may well be whole: it goes beside
  // it as NAME.partial.
  std::vector<platform::Naming> namings;
  for (size_t i = 0; i < results.size(); ++i) {
    CutResult& result = results[i];
    if (result.output == nullptr) continue;
    FileReport& file = run.report.files[i];
    if (file.notRead > 0 && platform::Exists(result.name.c_str())) {
      file.writtenAs = result.name + ".partial";
    }
    const std::string& named = file.writtenAs.empty() ? result.name : file.writtenAs;
    if (const int why = platform::WhyNotReplaceable(named.c_str()); why != 0) {
      return NoneNamed(
          run, results,
          messages::Words(
              messages::Id::kCannotReplace,
              {named, messages::Words(why == EISDIR ? messages::Id::kFolderHasName
                                                    : messages::Id::kReadOnlyHasName)}));
    }
    namings.push_back({named, result.output->Temporary()});
  }
  if (platform::InterruptWatch::Interrupted()) EndInterrupted(run, results);
  // All at once, or none: whatever stops one file, every earlier file stays.
  platform::NamingFailure failure;
  if (!platform::NameAll(namings, failure)) {
    return NoneNamed(run, results, NotReplacedWords(failure.name, failure.error));
  }
  for (CutResult& result : results) {
    if (result.output == nullptr) continue;
    result.output->Named();
    result.committed = true;
  }
  run.lock.Release();
  if (platform::InterruptWatch::Interrupted()) EndInterrupted(run, results);
  return true;
}

// What the run knows of a file before it is given its name.
FileReport Reported(Run& run, const CutResult& result) {
  FileReport report;
  report.name = result.name;
  report.length = result.cut->sliceLength;
  report.notRead = result.cut->sliceLength - result.facts.fromFile;
  report.dumpErrors = result.facts.dumpErrors;
  if (report.notRead > 0) report.stop = result.facts.stop;
  report.image = result.image;
  if (result.image >= 0) {
    report.diskName = messages::QuotedDiskName(run.reader.ImageName(result.image));
    const auto file = static_cast<size_t>(run.reader.FileOfImage(result.image));
    report.source = platform::PathUtf8(run.shown[file]);
  }
  // A file that would hold no byte of the disk image is not written.
  if (result.facts.fromFile == 0) {
    report.reason =
        NoBytesReason(run.program, run.reader, run.report.heldDisks, result.image, result.wanted);
  }
  return report;
}

}  // namespace

platform::Text Run::Shown(int32_t file) const {
  return Text() << Path{shown[static_cast<size_t>(file)]};
}

void CountDisks(Run& run, int32_t held) {
  run.report.heldDisks = held;
  run.report.setLacks = held < SetSize(run.program);
  if (held == SetSize(run.program)) return;
  std::vector<std::string> names;
  for (const platform::NativeChar* path : run.shown) names.push_back(platform::PathUtf8(path));
  run.report.disks = MissingDisks(run.program, run.reader, names);
}

int Refuse(Run& run, const Refusal& refusal, const Text& more) {
  run.report.refusal = refusal;
  Text text;
  if (refusal.why == Refusal::Why::kFileRefused &&
      (refusal.verdict.refused == d88::Refused::kCannotOpen ||
       refusal.verdict.refused == d88::Refused::kUnreadable ||
       refusal.verdict.refused == d88::Refused::kReadError)) {
    text << kOpenFailure;
  }
  text << run.program.name << ": ";
  Described(text, run.program, refusal, [&run](int32_t file) { return run.Shown(file); });
  shell::Say(text << more);
  return 1;
}

int CutFiles(Run& run) {
  const Program& program = run.program;
  d88::D88File& reader = run.reader;
  const auto files = static_cast<int32_t>(run.order.size());
  const FileName shown = [&run](int32_t file) { return run.Shown(file); };
  // A drop writes beside the disks, not where Windows starts the program.
  if (run.drop) platform::MoveToFolderOf(run.order[0]);
  run.folder = platform::CurrentFolder();
  if (files > 1) JoinedLine(reader, shown).WriteTo(stdout);
  shell::Say(StrayBytesLines(program, reader, shown));
  if (reader.ImageCount() == 0) {
    return Refuse(run, {.why = Refusal::Why::kFileRefused,
                        .file = files == 1 ? 0 : -1,
                        .verdict = {.refused = d88::Refused::kNoImage}});
  }

  // From the first temporary file to the last name given, an interruption
  // is the run's to handle: it removes what it wrote and says what it
  // replaced.
  std::optional<platform::InterruptWatch> watch;
  watch.emplace();
  CountDisks(run, d88::ImagesHeld(reader, SetSize(program)));
  std::vector<std::string> names;
  for (const std::string& name : OutputNames(program)) {
    names.push_back(name);
    names.push_back(name + ".partial");
  }
  shell::RecoverFolder(program.name, names);
  std::vector<CutResult> results = ReadPlan(run);
  // A sector the system could not read is no sector dumped badly: nothing
  // is written from a set that cannot be read.
  d88::ReadFailure failure;
  if (const int32_t file = reader.Files().FirstReadFailure(failure);
      file >= 0 && reader.ReadOf(0) != nullptr) {
    results.clear();
    return Refuse(run, {.why = Refusal::Why::kFileRefused,
                        .file = file,
                        .verdict = {.refused = d88::Refused::kReadError, .failure = failure}});
  }
  int64_t fromFile = 0;
  for (const CutResult& result : results) fromFile += result.facts.fromFile;
  // A set from which the plan reads nothing would only give files of zeros
  // in place of whatever an earlier run wrote: none is made.
  if (fromFile == 0) {
    const int32_t about = files == 1 ? 0 : -1;
    if (const d88::Identity identity = d88::Identify(reader, 0); !identity.IsD88()) {
      return Refuse(run, {.why = Refusal::Why::kFileRefused,
                          .file = about,
                          .verdict = {.refused = d88::Refused::kNotDisk, .identity = identity}});
    }
    Text more;
    if (!run.report.missingImages.empty()) {
      more << program.name << ": "
           << Utf8Text{SetFacts(program, reader.FileCount(), run.report.heldDisks)} << "\n"
           << MissingLine(program, run.report) << JoinHint(program);
    }
    return Refuse(run, {.why = Refusal::Why::kNothingRead, .file = about}, more);
  }

  // Each file is written where the disk gave it bytes; a file that would
  // hold none is left as it was.
  for (const CutResult& result : results) run.report.files.push_back(Reported(run, result));
  const bool wrote = CommitAll(run, results);
  watch.reset();
  for (FileReport& file : run.report.files) {
    file.written = wrote && file.reason.empty();
    file.unvouched = file.written && run.report.setLacks;
  }

  // What happened to each file, in plan order, then what is wrong with the
  // files, if anything.
  for (const RunLine& line : wrote ? FileLines(program, run.report) : std::vector<RunLine>{}) {
    std::fputs(line.progress.c_str(), stdout);
    shell::Say(line.said);
  }
  const auto any = [&run](auto holds) {
    return std::any_of(run.report.files.begin(), run.report.files.end(), holds);
  };
  int status = any([](const FileReport& file) { return !file.written || file.notRead > 0; });
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    Text text;
    text << program.name << ": ";
    shell::Say(messages::Put(text, messages::Id::kCannotWriteOutput, {messages::ErrorWords(errno)})
               << "\n");
    status = 1;
  }
  if (wrote) shell::Say(SummaryLines(program, run.report));
  return status;
}

}  // namespace extract
