// The facts of a cutter's run, as data: where a read stopped, what came of
// each file, why a run wrote nothing, and how it went. The run (run.h)
// fills them, words.h words them, the page reads them through the glue.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "diskimage/admission.h"
#include "diskimage/d88_file.h"
#include "diskimage/formats/formats.h"
#include "diskimage/identify.h"

namespace extract {

// Where a cut's run of sectors stopped before its whole length: the
// reader's outcome (the track is not in the image, the sector is not on
// it, the file ends, the sector holds less than a run's step), the track
// index and the sector it was reading, and for a sector found but short,
// the bytes it holds or the file delivers of it.
struct ReadStop {
  d88::Outcome outcome = d88::Outcome::kFound;
  int32_t track = 0;
  int32_t c = 0;
  int32_t h = 0;
  int32_t r = 0;
  int32_t holds = 0;
};

// What a run did, file by file, for a caller that shows it in its own words
// (the page): the same facts as the run's messages.
struct FileReport {
  std::string name;
  int32_t length = 0;   // the bytes the file is to hold
  int32_t notRead = 0;  // of them, bytes not read from the disk image
  // The headers of the records in it that the dump marks as read with an
  // error, in read order.
  std::vector<d88::SectorHeader> dumpErrors;
  // Where the read of its run stopped short, for a file that holds bytes
  // not read: why, as the reader tells it, and where (ReadStop).
  ReadStop stop;
  bool written = false;  // the file was written whole and given its name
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
    // `file` (-1: the files joined) is not read: `verdict` says why, as it
    // says it for every program (the file given twice, the same disk as
    // its `other`, no D88 file...).
    kFileRefused,
    kNothingRead,  // the files hold none of the sectors the program reads
    kEmptyFolder,  // `file` is a folder with no disk-image file in it
    kSetCount,     // the files hold `count` images, not the disks of the set (`held`)
    // The numbers in the names of the disks or of their files put them in
    // another order than the one given (`held`, and `order`: the files in
    // the numbers' order, `certain` where that order leaves no doubt).
    kOrderContradicts,
    // The numbers of the disks' names and those of the files' names
    // contradict one another: no order fits them all (`held`).
    kOrderConflicting,
    kNoOrderGiven,      // asked for the files' order, the user gave none
    kFolderBusy,        // another run still writes in the folder the files go to
    kFolderUnlockable,  // the folder the files go to cannot be locked: `error` (an errno value)
    kOutputIsInput,     // `detail`, a file the run would write, is `file`, a file read
    kInputChanged,      // `file` changed while it was read: nothing replaced
  };
  Why why = Why::kNone;
  int32_t file = -1;  // the file it is about, in the order read; -1: the files joined
  int32_t count = 0;
  int error = 0;               // kFolderUnlockable
  d88::FileVerdict verdict{};  // kFileRefused
  std::string
      detail{};  // kFolderBusy, kFolderUnlockable: the folder; kOutputIsInput: the file written
  std::vector<std::vector<HeldImage>> held{};  // each file's images, in the order read
  std::vector<int32_t> order{};
  NumberedDisks disks{};  // kSetCount: the disks missing, where their names tell
  bool certain = false;   // kOrderContradicts

  explicit operator bool() const { return why != Why::kNone; }
};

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

}  // namespace extract
