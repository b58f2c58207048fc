// The entry point that orvencut and telpcut share: the command line, the
// console messages, the exit status, the work buffer and the cut step. Each
// program is a usage line and a plan, a fixed list of steps run in order.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "diskimage/d88_file.h"
#include "diskimage/formats/formats.h"
#include "diskimage/identify.h"
#include "messages/catalog.h"
#include "platform/main.h"

namespace extract {

// Every cut reads sectors of size code 3, 1,024 bytes each.
inline constexpr int32_t kSizeCode = 3;
// The work buffer holds the largest read of any plan (DRIVER.BIN's run).
inline constexpr int32_t kWorkBufferSize = 14336;

// An output file's name: `pattern` as it stands, or, when `number` is above
// 0, `pattern` with `number` formatted into its one "%d".
struct CutName {
  const char* pattern;
  int32_t number = 0;
};

// One output file: a run of sectors read into the work buffer from its first
// byte, of which a slice is written to the file.
struct CutEntry {
  CutName name;
  int32_t track;  // of the run's first sector; C = track >> 1, H = track & 1
  int32_t startSector;
  int32_t readLength;
  int32_t sliceOffset;
  int32_t sliceLength;
};

struct PlanStep {
  enum class Kind : uint8_t { kSelectImage, kSetSectorRange, kCut };
  Kind kind;
  int32_t image;        // kSelectImage: counted from 0
  int32_t firstSector;  // kSetSectorRange
  int32_t lastSector;
  CutEntry cut;  // kCut
};

constexpr PlanStep SelectImage(int32_t image) {
  return {PlanStep::Kind::kSelectImage, image, 0, 0, {}};
}
constexpr PlanStep SetSectorRange(int32_t first, int32_t last) {
  return {PlanStep::Kind::kSetSectorRange, 0, first, last, {}};
}
constexpr PlanStep Cut(CutEntry entry) { return {PlanStep::Kind::kCut, 0, 0, 0, entry}; }

// True when every cut of `plan` reads into the work buffer and writes a slice
// of what it read, its run has few enough sectors for a RunTrace to keep
// them all, and an image is selected and the sector range set before the
// first cut: a plan then reads the same bytes however often it is walked.
// Plans assert it at compile time.
constexpr bool IsWellFormed(std::span<const PlanStep> plan) {
  constexpr int32_t kMaxTraced = d88::RunTrace::kMaxSectors * d88::SectorSizeOf(kSizeCode);
  bool selected = false;
  bool ranged = false;
  for (const PlanStep& step : plan) {
    selected = selected || step.kind == PlanStep::Kind::kSelectImage;
    ranged = ranged || step.kind == PlanStep::Kind::kSetSectorRange;
    if (step.kind != PlanStep::Kind::kCut) continue;
    const CutEntry& cut = step.cut;
    if (!selected || !ranged || cut.readLength < 0 || cut.readLength > kWorkBufferSize ||
        cut.readLength > kMaxTraced || cut.sliceOffset < 0 || cut.sliceLength < 0 ||
        int64_t{cut.sliceOffset} + cut.sliceLength > int64_t{cut.readLength}) {
      return false;
    }
  }
  return true;
}

struct Program {
  const char* name;   // begins the program's own messages
  const char* usage;  // the usage line, as bytes
  // What to give the program, for the line after the usage line: "the D88
  // file of the scenario disk".
  messages::Id give;
  // For --help: what the program cuts, from which disks of a set.
  messages::Id about;
  // The same in a line, for the page: "DRIVER.BIN from the second disk of a
  // set, MDAT1 to MDAT10 from the fourth".
  messages::Id brief;
  std::span<const PlanStep> plan;
};

// A record that a cut of the plan reads, as the file holds it, and how many
// of its bytes the cut writes to its file.
struct PlannedRead {
  char file[32];  // the output file's name
  d88::SectorRead sector;
  int32_t written;
};

// Walks the plan over the open `reader` as a run would, writing nothing,
// and lists every record that its cuts read, in the order they read them.
std::vector<PlannedRead> PlanReads(const Program& program, d88::D88File& reader);

// The first file of the set open in `reader` that is a raw image whose
// size fits two layouts, nothing in it telling which, and the layout under
// which the plan finds the most of what it reads (the first where neither
// holds more, `tie`), the set being opened again from `paths` in it. `file`
// is -1, with nothing changed, where no file is such an image.
struct PlanLayout {
  int32_t file = -1;
  const d88::RawLayout* fitting[2] = {};
  const d88::RawLayout* chosen = nullptr;
  bool tie = false;
};
PlanLayout LayoutForPlan(const Program& program, d88::D88File& reader,
                         const platform::NativeChar* const* paths, int32_t count);

// What a run did, file by file, for a caller that shows it in its own words
// (the page): the same facts as the run's messages.
struct FileReport {
  std::string name;
  int32_t length = 0;      // the bytes the file is to hold
  int32_t notRead = 0;     // of them, bytes not read from the disk image
  int32_t dumpErrors = 0;  // sectors in it that the dump marks as read with an error
  bool written = false;    // the file was written whole and given its name
  // Where its bytes come from: the image the plan selects for it, that
  // image's disk name as the listing shows it (UTF-8), and the file that
  // holds the image, as the run names it; -1 and empty where the set lacks
  // the image.
  int32_t image = -1;
  std::string diskName;
  std::string source;
  // Why it was not written, in English, where it was not: it would hold no
  // byte read from the disk, or the folder could not take it.
  std::string reason;
  // The name it was written under where that is not its own: NAME.partial,
  // for a file that holds bytes not read from the disk image is written
  // beside an earlier file of its name, which it never replaces.
  std::string writtenAs;
  // Written from a set that lacks disks of the program's set: nothing tells
  // that the image it is cut from is the disk the plan means.
  bool unvouched = false;
};

// A disk image of a set as a refusal names it: its index in the set and
// its disk name (the bytes of its header's field before the first NUL).
struct HeldImage {
  int32_t image = 0;
  std::string name;
};

// What the names of a set's disks tell of the disks it lacks: the number
// that each disk given has by its own name ("DISK 2"), or by the name of
// the file that holds it alone ("disk2.d88"), in the order read, and the
// numbers of the set's disks that they leave out. Both empty where the set
// lacks no disk, or a disk given has no number of its own.
struct NumberedDisks {
  std::vector<int32_t> given;
  std::vector<int32_t> missing;
};

// Why a run wrote nothing, as data: the console's lines and the page's
// sentence are both made from it (RefusalWords).
struct Refusal {
  enum class Why : uint8_t {
    kNone,          // the run went ahead
    kTooManyFiles,  // `count` files, more than a set is read from
    kCannotOpen,    // `file` cannot be opened: `error` (an errno value)
    kNoImage,       // `file` holds no complete disk image
    kNotD88,        // `file` does not look like a D88 file: `identity`
    kUnreadable,  // `file` is of a format read here (`identity.what`), but cannot be read: `damage`
    kGivenTwice,  // `file` is given twice
    kSameDisk,    // `file` and `other` are the same disk
    kNothingRead,  // the files hold none of the sectors the program reads
    kEmptyFolder,  // `file` is a folder with no disk-image file in it
    kSetCount,     // the files hold `count` images, not the disks of the set (`held`)
    // The files are in the order of their names, and the disks' own names
    // number them in another (`held`, and `order`: the files in that order).
    kOrderContradicts,
    kNoOrderGiven,  // asked for the files' order, the user gave none
    kFolderBusy,    // another run still writes in the folder the files go to
  };
  Why why = Why::kNone;
  int32_t file = -1;  // the file it is about, in the order read; -1: the files joined
  int32_t other = -1;
  int32_t count = 0;
  int error = 0;
  d88::Identity identity{};
  d88::FormatDamage damage{};
  std::string detail{};                        // kFolderBusy: the folder
  std::vector<std::vector<HeldImage>> held{};  // each file's images, in the order read
  std::vector<int32_t> order{};
  NumberedDisks disks{};  // kSetCount: the disks missing, where their names tell

  explicit operator bool() const { return why != Why::kNone; }
};

NumberedDisks MissingDisks(const Program& program, d88::D88File& reader,
                           const std::vector<std::string>& names);

struct RunReport {
  std::vector<FileReport> files;       // in the order the plan cuts them
  std::vector<int32_t> missingImages;  // images the plan selects that the set lacks
  // The set holds fewer disks than the program's set, and, where their
  // names tell, which are missing.
  bool setLacks = false;
  int32_t heldDisks = 0;  // the disks the set holds
  NumberedDisks disks;
  std::vector<std::string> inputs;  // the files given, in the order read, as named (UTF-8)
  Refusal refusal;                  // why the run wrote nothing, where it did not
};

// How a run went, as its closing lines and the page's headline say it: the
// worst that is true of its files.
enum class RunLevel : uint8_t {
  kClean,    // every file written, every byte of it read cleanly
  kFlagged,  // every file written, some holding sectors the dump marks as read with an error
  kBad,      // nothing written, a file not written, one holding bytes not read, or one
             // cut from a set that lacks disks
};
RunLevel LevelOf(const RunReport& report);
// The word that the page is told a level by: "clean", "flagged", "bad".
const char* LevelName(RunLevel level);

// The words of `report`'s refusal, in English, as standard error says them
// after "PROGRAM: ", the files named as `report.inputs` holds them; empty
// where there is none.
std::string RefusalWords(const Program& program, const RunReport& report);
// The same for `refusal`, its files named by `inputs` (UTF-8).
std::string RefusalWords(const Program& program, const Refusal& refusal,
                         const std::vector<std::string>& inputs);

// Each file's images in the open `reader`, in the order read.
std::vector<std::vector<HeldImage>> HeldImages(d88::D88File& reader);

// Where the files of the open `reader` hold disks whose own names number
// them in another order than theirs ("DISK 2" in the first file, "DISK 1"
// in the second): the refusal that a run of files in the order of their
// names gives (kOrderContradicts, `order` the files in the disks' order);
// none where the names agree.
Refusal OrderRefusal(d88::D88File& reader);

struct RunOptions {
  RunReport* report = nullptr;  // filled in when given
  // The files are in the order of their names, not in one that a person
  // chose: where the disks' own names number them in another, the run
  // refuses them (the page, whose files come in the order of their names
  // until the user confirms or changes it).
  bool orderFromNames = false;
};

// What `program` cuts, as its help and the page say it (`about`), the
// sizes of its files taken from its plan.
std::string AboutWords(const Program& program);

// The images a program reads of a set (increasing) and how many disks its
// set has: orvencut reads images 1 and 3 of a set of 4.
std::vector<int32_t> PlanImages(const Program& program);
int32_t SetSize(const Program& program);

// What `program` reads of the open `reader`, before it runs, as UTF-8
// words: "orvencut reads image 1 "DRIVER" and image 3 "DATA"", or where
// the set lacks an image, "... and image 3, which the set lacks".
std::string WhatItReads(const Program& program, d88::D88File& reader);

// Runs `program` with the process's arguments and returns its exit status:
// 0 when every file was written and every byte of it read from the disk
// image; 1 for no argument, an input that does not open or from which the
// plan reads nothing (then no file is written), and when a file holds bytes
// not read from the image, would hold none (it is not written), or the
// files could not be written (then none is). Several arguments are the disk
// files of one set, in the order given, each holding its own images, and
// they must hold exactly the disks of the program's set. Where the order
// comes from the files' names (a drop on a Windows program, a folder, a
// pattern: platform::ComesBefore), the run says so first, asks in a window
// of its own, and refuses an order that the disks' own names contradict.
int RunProgram(const Program& program, int argc, platform::NativeChar** argv,
               const RunOptions& options = {});

}  // namespace extract
