#include "extract/front_end.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/files.h"
#include "cli/shell.h"
#include "diskimage/admission.h"
#include "diskimage/formats/formats.h"
#include "extract/disk_order.h"
#include "extract/run.h"
#include "extract/set.h"
#include "extract/words.h"
#include "messages/catalog.h"
#include "messages/line_break.h"
#include "messages/numbers.h"
#include "platform/console.h"
#include "platform/folder.h"

namespace extract {
namespace {

using platform::NativeChar;
using platform::Path;
using platform::Text;
using platform::Utf8Text;

Text HelpText(const Program& program) {
  // A program whose set is one disk reads one file.
  const std::string sets =
      SetSize(program) > 1 ? messages::Words(messages::Id::kUsageSet, {program.name}) : "";
  const std::string words =
      messages::Words(messages::Id::kHelpCutter, {program.name, AboutWords(program), sets});
  return Text() << Utf8Text{messages::WrapLongLines(words)};
}

// A path as a shell takes it back: quoted where it holds anything but
// letters, digits and the characters of plain names.
Text Quoted(const NativeChar* path) {
  const std::string utf8 = platform::PathUtf8(path);
  const bool plain = !utf8.empty() && std::all_of(utf8.begin(), utf8.end(), [](char ch) {
    const auto byte = static_cast<unsigned char>(ch);
    return byte >= 0x80 || std::isalnum(byte) != 0 ||
           std::string_view("._-/+,:@%=").find(ch) != std::string_view::npos ||
           (platform::kWindows && ch == '\\');
  });
  if (plain) return Text() << Path{path};
  if (platform::kWindows) return Text() << "\"" << Path{path} << "\"";
  // POSIX shells: single quotes, each quote in the name closed and escaped.
  Text quoted;
  quoted << "'";
  size_t from = 0;
  for (size_t at = utf8.find('\''); at != std::string::npos; at = utf8.find('\'', from)) {
    quoted << Utf8Text{utf8.substr(from, at - from)} << "'\\''";
    from = at + 1;
  }
  return quoted << Utf8Text{utf8.substr(from)} << "'";
}

// The command line that reads the set's files in `order`, with `option`
// before them where there is one, and the layout the run was given.
Text CommandLine(Run& run, const std::vector<int32_t>& order, const char* option) {
  Text line;
  line << run.program.name;
  if (const d88::RawLayout* layout = run.reader.Files().Layout(); layout != nullptr) {
    line << " --layout " << shell::LayoutText(*layout);
  }
  if (option != nullptr) line << " " << option;
  for (const int32_t file : order) line << " " << Quoted(run.shown[static_cast<size_t>(file)]);
  return line;
}

// After a refusal of the order: the command line that reads the files in
// the order of their numbers, where that order is certain; and, for an
// order typed, the one that reads them as typed all the same.
Text OrderAdvice(Run& run, const Refusal& refusal) {
  Text advice;
  const char* name = run.program.name;
  if (refusal.why == Refusal::Why::kOrderContradicts && refusal.certain) {
    messages::Put(advice << name << ": ", messages::Id::kOrderAdvice)
        << "\n    " << CommandLine(run, refusal.order, nullptr) << "\n";
  } else if (refusal.why != Refusal::Why::kOrderConflicting) {
    messages::Put(advice << name << ": ", messages::Id::kOrderUncertain) << "\n";
  } else if (run.fromNames) {
    // Typed, the line after this one says what to type.
    messages::Put(advice << name << ": ", messages::Id::kOrderConflictHint) << "\n";
  }
  if (platform::kWindows && !advice.Empty()) {
    messages::Put(advice << "    ", messages::Id::kOrderAdviceWindows, {name}) << "\n";
  }
  if (!run.fromNames) {
    messages::Put(advice << name << ": ", messages::Id::kKeepOrder)
        << "\n    " << CommandLine(run, InOrder(run.order.size()), "--keep-order") << "\n";
  }
  return advice;
}

// Fills run.given with the files that the `count` arguments stand for
// (shell::Expand), run.fromNames where a folder or a pattern gave several in
// the order of their names. The index of a folder that holds no disk image,
// or -1.
int32_t Expand(Run& run, NativeChar** args, int count) {
  for (int i = 0; i < count; ++i) {
    shell::Expanded expanded = shell::Expand(run.program.name, args[i]);
    if (expanded.emptyFolder) return i;
    run.fromNames = run.fromNames || expanded.fromNames;
    for (platform::NativeString& path : expanded.files) run.given.push_back(std::move(path));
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

void ChooseLayout(Run& run);

// Opens run.order as the set, and refuses it where it cannot be one: a file
// that does not open or cannot be read, one of several that holds no disk
// image or is given twice, or several that do not hold exactly the disks of
// the program's set. Returns -1 where the set is admitted, else the status.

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
    const Refusal refusal = AdmissionRefusal(admission);
    // A name that does not open may be one the shell split or kept whole;
    // two dumps of one disk may be made one.
    Text hint;
    if (verdict.refused == d88::Refused::kCannotOpen) {
      hint = QuoteHint(run.program, args, count, run.order[static_cast<size_t>(file)]);
    } else if (verdict.refused == d88::Refused::kSameDisk && verdict.likeness.sampled > 0) {
      messages::Put(hint << run.program.name << ": ", messages::Id::kMergeHint)
          << "\n    tod88 --merge " << Quoted(run.shown[static_cast<size_t>(verdict.other)]) << " "
          << Quoted(run.shown[static_cast<size_t>(file)]) << " -o merged.d88\n";
    }
    return Refuse(run, refusal, hint);
  }
  ChooseLayout(run);
  // Several files are the set's disks, all of them and no more: a disk
  // missing, or one more in a file (a copy, a blank slot), would move the
  // disks after it to the places of others.
  std::vector<std::string> names;
  for (const NativeChar* shown : run.shown) names.push_back(platform::PathUtf8(shown));
  if (Refusal refusal = SetCountRefusal(run.program, reader, names)) {
    CountDisks(run, reader.ImageCount());
    return Refuse(run, refusal,
                  SetSize(run.program) > 1 && reader.ImageCount() > SetSize(run.program)
                      ? ExtraImagesHint(run.program, run.reader,
                                        [&run](int32_t file) {
                                          return Quoted(run.shown[static_cast<size_t>(file)]);
                                        })
                  : SetSize(run.program) > 1 ? JoinHint(run.program)
                                             : Text());
  }
  return -1;
}

// A raw image whose size fits several layouts, nothing in it telling which: it
// is read in the one under which the plan finds the most of what it reads,
// and the run says so.
void ChooseLayout(Run& run) {
  const PlanLayout layout = ReopenInPlanLayout(run.program, run.reader, run.order.data(),
                                               static_cast<int32_t>(run.order.size()));
  // Where neither holds more, the run says what it finds in the first.
  if (layout.file < 0 || layout.tie) return;
  Text line;
  line << run.program.name << ": ";
  messages::Put(line, messages::Id::kLayoutByPlan,
                {Path{run.shown[static_cast<size_t>(layout.file)]},
                 messages::Alternatives(messages::LayoutWords(
                     layout.fitting.data(), static_cast<int32_t>(layout.fitting.size()))),
                 messages::LayoutWords(*layout.chosen), run.program.name});
  shell::Say(line << "\n");
}

// The files, in run.order, read again in `order` (indices into it).
int Reorder(Run& run, const std::vector<int32_t>& order, NativeChar** args, int count) {
  std::vector<NativeChar*> files;
  for (const int32_t file : order) files.push_back(run.order[static_cast<size_t>(file)]);
  run.order = files;
  return Admit(run, args, count);
}

// In a window of the program's own, the files listed in the order they are
// in: the user keeps it (Enter) or types another. An order typed that the
// numbers in the names contradict is shown against theirs and asked about
// once more; typed again, it is taken. Returns -1 where the run goes on
// (run.order is then the order to read), else the status.
int AskOrder(Run& run, NativeChar** args, int count) {
  const std::vector<NativeChar*> listed = run.order;
  const auto files = static_cast<int32_t>(listed.size());
  std::vector<int32_t> insisted;
  for (int tries = 0;; ++tries) {
    Text prompt;
    messages::Put(prompt, messages::Id::kOrderPrompt, {ExampleOrder(files)}) << "\n> ";
    const std::optional<platform::NativeString> answer = platform::AskLine(prompt);
    if (!answer.has_value() || tries == 5) {
      return Refuse(run, {.why = Refusal::Why::kNoOrderGiven});
    }
    const std::string words = platform::PathUtf8(answer->c_str());
    if (words.find_first_not_of(" \t") == std::string::npos) return -1;  // Enter: this order
    const std::vector<int32_t> typed = OrderTyped(words, files);
    if (typed.empty()) {
      Text again;
      shell::Say(
          messages::Put(again, messages::Id::kOrderNotUnderstood,
                        {platform::ShownUtf8(words), std::to_string(files), ExampleOrder(files)})
          << "\n");
      continue;
    }
    run.order = listed;
    run.fromNames = false;  // the user's order now
    if (const int status = Reorder(run, typed, args, count); status >= 0) return status;
    if (typed == insisted) return -1;
    const Refusal refusal = OrderRefusal(run.reader, run.report.inputs);
    if (!refusal) return -1;
    insisted = typed;
    Text lines;
    messages::Put(lines << run.program.name << ": ", messages::Id::kOrderTypedContradicts) << "\n";
    OrderLines(lines, refusal, [&run](int32_t file) { return run.Shown(file); });
    shell::Say(lines);
    // The numbers typed next are those of the files as first listed.
    run.order = listed;
    if (const int status = Admit(run, args, count); status >= 0) return status;
  }
}

// Checks the order of several files against the numbers in the names of
// their disks and of the files. In the order of their names (a drop, a
// folder, a pattern, the page), the numbers decide it: the files are put in
// their order, then said, and in a window of the program's own asked
// about. An order given that the numbers contradict is refused, unless
// --keep-order took it as given. Returns -1 where the run goes on (run.order
// is then the order to read), else the status.
int SettleOrder(Run& run, NativeChar** args, int count) {
  if (run.order.size() <= 1 || run.keepOrder) return -1;
  const Refusal refusal = OrderRefusal(run.reader, run.report.inputs);
  if (!run.fromNames) {
    return refusal ? Refuse(run, refusal, OrderAdvice(run, refusal)) : -1;
  }
  if (refusal.why == Refusal::Why::kOrderConflicting) {
    return Refuse(run, refusal, OrderAdvice(run, refusal));
  }
  if (refusal.why == Refusal::Why::kOrderContradicts) {
    if (const int status = Reorder(run, refusal.order, args, count); status >= 0) return status;
    run.fromNames = true;
  }
  const std::vector<std::vector<HeldImage>> held = HeldImages(run.reader);
  Text line;
  line << run.program.name << ": ";
  const Text listed = FilesAndDisks(
      held, InOrder(held.size()), [&run](int32_t file) { return run.Shown(file); }, true);
  shell::Say(
      messages::Put(line, refusal ? messages::Id::kOrderFromNumbers : messages::Id::kOrderFromNames,
                    {listed})
      << "\n");
  if (!platform::InOwnWindow()) return -1;
  return AskOrder(run, args, count);
}

// The run itself.
int RunPlan(Run& run, int argc, NativeChar** argv) {
  const Program& program = run.program;
  d88::D88File& reader = run.reader;
  if (const std::optional<int> status = shell::HelpOrVersion(
          program.name, argc, argv, [&program] { return HelpText(program); })) {
    return *status;
  }
  // "--layout CxHxSxBYTES" reads a raw image of that size so; "--keep-order"
  // reads the files in the order given, whatever the numbers in their
  // names say. Either goes first.
  for (bool more = true; more;) {
    more = false;
    if (argc >= 3 && platform::IsArgument(argv[1], "--layout")) {
      d88::RawLayout layout{};
      if (!shell::TakeLayout(program.name, argv[2], layout)) return 1;
      reader.Files().UseLayout(&layout);
      argv[2] = argv[0];
      argv += 2;
      argc -= 2;
      more = true;
    } else if (argc >= 2 && platform::IsArgument(argv[1], "--keep-order")) {
      run.keepOrder = true;
      argv[1] = argv[0];
      argv += 1;
      argc -= 1;
      more = true;
    }
  }
  // A first "--" ends the options: what follows are files, whatever they
  // are called.
  int skip = argc >= 2 && platform::IsArgument(argv[1], "--") ? 2 : 1;
  // Double-clicked, with no file: the files are dragged into the window.
  std::vector<platform::NativeString> asked;
  std::vector<NativeChar*> askedArgs;
  if (argc == 1) {
    asked = shell::AskForFiles();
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
    shell::Say(usage << "\n");
    return 1;
  }
  // The order given, as `cat` reads files; only a drop, whose order Windows
  // makes up, is put in the order of the names. A folder stands for its
  // disk files, and a pattern that the shell left for the program for the
  // files it matches, each in the order of their names. Paths typed into
  // the window of a double-click keep the order typed.
  run.drop = run.drop || platform::InOwnWindow();
  if (const int32_t empty = Expand(run, argv + skip, argc - skip); empty >= 0) {
    for (int i = skip; i < argc; ++i) {
      run.shown.push_back(argv[i]);
      run.report.inputs.push_back(platform::PathUtf8(argv[i]));
    }
    return Refuse(run, {.why = Refusal::Why::kEmptyFolder, .file = empty});
  }
  // Files dropped together may take in what an earlier run wrote beside
  // the disks: passed over, as a folder's other files are.
  if (run.drop && asked.empty() && run.given.size() > 1) {
    shell::KeepDisksOfDrop(run.program.name, run.given);
  }
  const auto files = static_cast<int32_t>(std::min<size_t>(run.given.size(), INT32_MAX));
  if (files > d88::D88File::kMaxFiles) {
    return Refuse(run, {.why = Refusal::Why::kTooManyFiles, .count = files});
  }
  for (platform::NativeString& path : run.given) run.order.push_back(path.data());
  if (run.drop && asked.empty()) {
    shell::InNameOrder(run.order);
    run.fromNames = files > 1;
  }
  if (const int status = Admit(run, argv + skip, argc - skip); status >= 0) return status;
  if (const int status = SettleOrder(run, argv + skip, argc - skip); status >= 0) return status;
  return CutFiles(run);
}

}  // namespace

int RunProgram(const Program& program, int argc, platform::NativeChar** argv,
               const RunOptions& options) {
  d88::D88File reader;
  RunReport report;
  Run run{program, reader, options.report != nullptr ? *options.report : report};
  run.fromNames = options.orderFromNames;
  run.drop = options.dropped;
  const int status = RunPlan(run, argc, argv);
  // Started by a double-click or a drop, the program has a window of its
  // own: where the files went, said last.
  Text farewell;
  const bool wrote = std::any_of(run.report.files.begin(), run.report.files.end(),
                                 [](const FileReport& file) { return file.written; });
  if (wrote && !run.folder.empty()) {
    messages::Put(farewell, messages::Id::kFilesAreIn, {Path{run.folder.c_str()}}) << "\n";
  }
  return shell::Farewell(program.name, status, farewell);
}

}  // namespace extract
