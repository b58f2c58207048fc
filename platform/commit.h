// A run's files given their names in the current folder all at once, or
// none of them: whatever fails or interrupts the naming, the folder ends
// with every earlier file or with every new one, never some of each.
//
// The naming is kept in a journal, .d88cut-journal, for the time it takes:
//
//   d88cut journal 1
//   aside PID            (or "named PID" once every file has its name)
//   NAME TEMPORARY ASIDE (a line a file; ASIDE "-" where it had no earlier)
//
// First each earlier file is moved aside (NAME.d88cut-old-PID): a file that
// cannot be moved, such as one that another program holds open on Windows,
// stops the naming there and everything is put back. Then each temporary
// takes its name, and the journal says "named"; last the earlier files go,
// then the journal. A run that finds a journal of a run no longer alive
// finishes its naming (named) or undoes it (aside) before its own work.
// Names are plain ASCII file names, as the cutters write.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/main.h"

namespace platform {

struct Naming {
  std::string name;       // the name to give
  std::string temporary;  // the complete file that takes it
};

// The file that stopped a naming, and why (an errno value; EBUSY: another
// program holds it open).
struct NamingFailure {
  std::string name;
  int error = 0;
};

// Gives each temporary its name, replacing the earlier file of that name,
// all or none. False where one cannot be given, `failure` saying which and
// why: every earlier file is then as it was, and the temporaries are left
// for the caller to remove. Each file is flushed to the disk before it is
// named, and the folder after, so that a power loss never leaves a short
// file under a good name.
bool NameAll(const std::vector<Naming>& files, NamingFailure& failure);

// What a run found in the current folder of runs that are no longer alive.
struct Recovery {
  enum class Journal : uint8_t {
    kNone,      // no naming was cut short
    kFinished,  // a naming cut short after every file had its name: finished
    kUndone,    // one cut short before: undone, every earlier file back
  };
  Journal journal = Journal::kNone;
  // Temporary files of runs that are no longer alive, removed: NAME.tmp-PID-N
  // for each NAME of `names`, and the journal's own.
  int32_t temporaries = 0;
};

// Finishes or undoes a naming cut short in the current folder, and removes
// the temporaries of `names` that runs no longer alive left; a live run's
// files are never touched. Call it while holding the folder's lock.
Recovery RecoverFolder(const std::vector<std::string>& names);

// Removes, in `folder`, the temporary files NAME.tmp-PID-N of each NAME of
// `names` (UTF-8) that runs no longer alive left; how many.
int32_t RemoveStaleTemporaries(const NativeChar* folder, const std::vector<std::string>& names);

// True while process `pid` is alive (or may be: another user's).
bool ProcessAlive(int pid);

}  // namespace platform
