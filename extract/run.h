// The run of a cutter once its set is admitted: the plan read into the work
// buffer, each file written under a temporary name, all given their names
// at the end, and what came of each file kept in the run's report. Shared
// by the entry point (front_end.cc) and the run itself (run.cc).
#pragma once

#include <cstdint>
#include <vector>

#include "diskimage/d88_file.h"
#include "extract/front_end.h"
#include "platform/console.h"
#include "platform/folder.h"

namespace extract {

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
  std::vector<platform::NativeString> given;       // the files that the arguments stand for
  std::vector<const platform::NativeChar*> shown;  // the files as the messages name them
  std::vector<platform::NativeChar*> order;        // the files, in the order they are read
  platform::NativeString folder;                   // where the files go, as messages name it
  bool drop = false;
  bool fromNames = false;  // `order` is the order of their names, not one a person chose
  bool keepOrder = false;  // --keep-order: the order given, whatever the numbers say
  WriteFailure failure;
  platform::FolderLock lock;  // held while the files are given their names

  // File i of the set as the messages name it.
  platform::Text Shown(int32_t file) const;
};

// Keeps in the report that the set holds `held` disks, and where that is
// not the program's set, which are missing where their names tell.
void CountDisks(Run& run, int32_t held);

// Says why the run writes nothing: for a file that cannot be opened or
// read, the program's own Shift_JIS line first; then `program: ` and the
// refusal's words, which the report keeps, then `more`. Returns the exit
// status, 1.
int Refuse(Run& run, const Refusal& refusal, const platform::Text& more = platform::Text());

// Cuts the files of the admitted set: reads the plan, writes every file that
// holds bytes of the disk, gives them their names and says what came of
// each. Returns the exit status.
int CutFiles(Run& run);

}  // namespace extract
