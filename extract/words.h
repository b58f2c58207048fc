// The cutters' words: every line a run says, made from the facts of the
// set, the plan and the run (front_end.h), for standard error and, through
// RefusalWords, the page. The lines are in the catalog's language; the
// programs' own fixed lines are Shift_JIS bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "extract/front_end.h"
#include "platform/console.h"

namespace extract {

// File i of the set as a message names it.
using FileName = std::function<platform::Text(int32_t)>;

// The words of `report`'s refusal, in English, as standard error says them
// after "PROGRAM: ", the files named as `report.inputs` holds them; empty
// where there is none.
std::string RefusalWords(const Program& program, const RunReport& report);
// When the words are said: after a run that wrote nothing, which they say;
// or before any run, of a run that would be refused (the page, which keeps
// its Run off with them).
enum class Said : uint8_t { kAfterRun, kBeforeRun };

// The same for `refusal`, its files named by `inputs` (UTF-8).
std::string RefusalWords(const Program& program, const Refusal& refusal,
                         const std::vector<std::string>& inputs, Said said = Said::kAfterRun);

// "0, 1 and 3"
std::string Listed(const std::vector<int32_t>& numbers);

// The words of `refusal` after "PROGRAM: ", each file named by `name`, and
// a line feed; a refusal about several files names each on a line of its
// own.
platform::Text& Described(platform::Text& text, const Program& program, const Refusal& refusal,
                          const FileName& name, Said said = Said::kAfterRun);

// The lines of an order refusal (kOrderContradicts, kOrderConflicting) that
// name the files in the order given and, where one fits the numbers, in
// theirs, each ending in a line feed.
platform::Text& OrderLines(platform::Text& text, const Refusal& refusal, const FileName& name);

// "the set holds images 0 and 1, 2 disks; orvencut reads images 1 and 3 of
// a set of 4"
std::string SetFacts(const Program& program, int32_t files, int32_t images);

// Said once in a run that lacks an image: the usual cause is a set of disks
// kept as separate files, of which only one, or only some, were given.
platform::Text JoinHint(const Program& program);

// Said where the files hold more images than the program's set: give only
// the set's disks; where a file holds several, the tod88 command that
// writes one of its images alone (its file named by `name`, as a command
// line takes it).
platform::Text ExtraImagesHint(const Program& program, d88::D88File& reader, const FileName& name);

// "PROGRAM: the names number the disks given 2: disks 1, 3 and 4 of 4 are
// missing", as a line of the run's own; nothing where the names tell
// nothing.
platform::Text MissingLine(const Program& program, const RunReport& report);

// The files of `order` (each file's index), each named by `name` and its
// disks' names: "DATA.d88 "DATA", SYSTEM.d88 "SYSTEM"", with each file's
// place in the order before it where `numbered`.
platform::Text FilesAndDisks(const std::vector<std::vector<HeldImage>>& held,
                             const std::vector<int32_t>& order, const FileName& name,
                             bool numbered = false);
// 0, 1, ..., count - 1: the files in the order read.
std::vector<int32_t> InOrder(size_t count);

// "joined 3 files, in this order: a.d88 (image 0 "SYSTEM"), b.d88 (images 1
// "DRIVER" and 2 (no name)), c.d88 (image 3 "DATA")"
platform::Text JoinedLine(d88::D88File& reader, const FileName& name);

// The lines that name bytes at the end of a file of the set that hold no
// image.
platform::Text StrayBytesLines(const Program& program, d88::D88File& reader, const FileName& name);

// Why a file that would hold no byte of the disk image is not written:
// `image` is the image the plan had selected, -1 where the set, which holds
// `held` disks (d88::ImagesHeld), lacks `wanted`.
std::string NoBytesReason(const Program& program, d88::D88File& reader, int32_t held, int32_t image,
                          int32_t wanted);

// The lines said while the files are written and named, `folder` being
// where they go (empty: the current folder, as the messages do not name
// it): waiting for another run that writes in it; a file that could not be
// written (none is then written; `drop` adds what to do on Windows); and
// a run interrupted, the files already named being `named` (all of them or
// none).
platform::Text WaitingLine(const Program& program, const platform::NativeChar* folder);
platform::Text CannotWriteLines(const Program& program, const platform::NativeChar* folder,
                                const std::string& file, const std::string& why, bool drop);
platform::Text InterruptedLine(const Program& program, const std::vector<std::string>& named);
// Where one file of the run could not take its name, none did: why, as a
// file's reason ("MDAT5 is open in another program"; `error` an errno
// value), and as the run's line.
std::string NotReplacedWords(const std::string& file, int error);
platform::Text NotReplacedLine(const Program& program, const platform::NativeChar* folder,
                               const std::string& why);

// What the run says of a file, or of a run of files: a progress line for
// standard output ("MDAT1 is created."), then lines for standard error.
struct RunLine {
  std::string progress;
  platform::Text said;
};

// What the run says of its files once they are written, in plan order:
// each written file's progress line and its warnings; for files not
// written, one line for each run of them that share the reason.
std::vector<RunLine> FileLines(const Program& program, const RunReport& report);

// The closing lines, which sum up what is wrong with the files, if anything.
platform::Text SummaryLines(const Program& program, const RunReport& report);

}  // namespace extract
