/*
 * Gives the programs their common steps from command line to exit: options, files, messages and
 * the closing wait. Messages to standard error flush standard output first, so the two streams
 * keep their order. Expand and KeepDisksOfDrop both split files by kind through cli/files.h and
 * name what they pass over, the one for a single argument, the other for a whole drop.
 * RecoverFolder works under the folder's lock and leaves quietly when it cannot take it.
 */
#include "cli/shell.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "cli/files.h"
#include "diskimage/file_set.h"
#include "platform/commit.h"
#include "platform/cp932.h"
#include "platform/file.h"
#include "platform/folder.h"

namespace shell {

void Say(const Text& text) {
  if (text.Empty()) return;
  std::fflush(stdout);
  text.WriteTo(stderr);
}

void Say(const char* name, const Text& text) {
  // Checked here as well, since otherwise the prefix would be printed with nothing after it.
  if (text.Empty()) return;
  // The prefix apart: `text` keeps the encoding of its own byte pieces.
  Say(Text() << name << ": ");
  Say(text);
}

void Say(const char* name, messages::Id id, int64_t count,
         std::initializer_list<messages::Arg> args) {
  Text text;
  Say(name, messages::Put(text, id, count, args) << "\n");
}

void Say(const char* name, messages::Id id, std::initializer_list<messages::Arg> args) {
  // A count of 1 chooses the form for messages that count nothing.
  Say(name, id, 1, args);
}

int Print(const Text& text) {
  text.WriteTo(stdout);
  // Output is buffered, so a failed write may show only at the flush; ferror also catches one that
  // failed earlier.
  return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

std::optional<int> HelpOrVersion(const char* name, int argc, NativeChar** argv,
                                 const std::function<Text()>& help) {
  // argc includes the program's name, so 2 means the option stands alone. With more arguments the
  // caller gets nothing back and parses them itself.
  if (argc != 2) return std::nullopt;
  if (platform::IsHelpOption(argv[1])) return Print(help());
  if (platform::IsArgument(argv[1], "--version")) {
    return Print(Text() << platform::Utf8Text{messages::VersionWords(name)});
  }
  return std::nullopt;
}

bool IsFile(const NativeChar* arg, bool optionsEnded) {
  // An empty argument counts as a file too: its first character is 0, not '-'.
  return optionsEnded || arg[0] != '-' || arg[1] == 0;
}

bool TakeLayout(const char* name, const NativeChar* text, d88::RawLayout& layout) {
  const std::string words = platform::PathUtf8(text);
  if (shell::ParseLayout(words, layout)) return true;
  Say(name, messages::Id::kBadLayout, {platform::ShownUtf8(words)});
  return false;
}

int UnknownOption(const char* name, const NativeChar* arg, messages::Id usage) {
  Say(name, messages::Id::kUnknownOption, {platform::Path{arg}});
  std::fflush(stdout);
  (Text() << platform::Utf8Text{messages::Words(usage)}).WriteTo(stderr);
  return 1;
}

std::vector<NativeString> AskForFiles() {
  Text prompt;
  messages::Put(prompt, messages::Id::kDropPrompt) << "\n> ";
  return platform::AskForPaths(prompt);
}

namespace {

const NativeChar* Chars(const NativeString& path) { return path.c_str(); }
const NativeChar* Chars(const NativeChar* path) { return path; }

template <typename Path>
void SortByName(std::vector<Path>& paths) {
  // Stable, so that paths whose names compare equal stay in the order given.
  std::stable_sort(paths.begin(), paths.end(), [](const Path& a, const Path& b) {
    return platform::ComesBefore(platform::PathUtf8(Chars(a)), platform::PathUtf8(Chars(b)));
  });
}

}  // namespace

void InNameOrder(std::vector<NativeString>& paths) { SortByName(paths); }
void InNameOrder(std::vector<NativeChar*>& paths) { SortByName(paths); }

namespace {

// The names of `files` without their folders, as a line lists them.
std::string BaseNames(const std::vector<NativeString>& files) {
  std::vector<std::string> shown;
  for (const NativeString& file : files) {
    shown.push_back(
        platform::PathUtf8(platform::ShownPath(platform::BaseName(file.c_str())).c_str()));
  }
  return messages::Listed(shown);
}

}  // namespace

// Tries the argument as a pattern, then as a folder, then takes it as it stands. `files` comes
// back empty only together with emptyFolder.
Expanded Expand(const char* name, const NativeChar* arg) {
  Expanded expanded;
  expanded.files = platform::Matches(arg);
  std::vector<NativeString> unread;
  std::vector<NativeString> others;
  // A folder that cannot be read leaves `files` empty and falls through to be returned as itself,
  // so the failure can show when it is opened.
  if (expanded.files.empty() && platform::IsFolder(arg) &&
      shell::DiskFilesIn(arg, expanded.files, unread, others)) {
    if (!unread.empty()) {
      Say(name, messages::Id::kPassedOverFormats, {platform::Path{arg}, BaseNames(unread)});
    }
    if (!others.empty()) {
      Say(name, messages::Id::kPassedOver, {platform::Path{arg}, BaseNames(others)});
    }
    // Returns before the fallback below, which would hand back the folder itself as a file.
    if (expanded.files.empty()) {
      expanded.emptyFolder = true;
      return expanded;
    }
  }
  if (expanded.files.empty()) {
    expanded.files.emplace_back(arg);
    return expanded;
  }
  // A folder's files are already in this order; the matches of a pattern are sorted here.
  InNameOrder(expanded.files);
  // A single file has no order to report, so this takes two or more.
  expanded.fromNames = expanded.files.size() > 1;
  return expanded;
}

void KeepDisksOfDrop(const char* name, std::vector<NativeString>& files) {
  std::vector<NativeString> disks;
  std::vector<NativeString> unread;
  std::vector<NativeString> others;
  // ByKind works on a copy, so `files` is still whole if the next line returns.
  ByKind(files, disks, unread, others);
  // Where none is a disk, each is said for what it is when it is opened.
  if (disks.empty()) return;
  if (!unread.empty()) Say(name, messages::Id::kPassedOverFormatsDropped, {BaseNames(unread)});
  if (!others.empty()) Say(name, messages::Id::kPassedOverDropped, {BaseNames(others)});
  files = std::move(disks);
}

void RecoverFolder(const char* name, const std::vector<std::string>& names) {
  platform::FolderLock lock;
  // Recovery moves and removes files, so it runs only while this process holds the lock.
  if (lock.TryTake() != platform::FolderLock::Take::kTaken) return;
  const platform::Recovery recovery = platform::RecoverFolder(names);
  lock.Release();
  using Journal = platform::Recovery::Journal;
  // Any journal outcome other than kNone and kFinished is reported as undone.
  if (recovery.journal != Journal::kNone) {
    Say(name, recovery.journal == Journal::kFinished ? messages::Id::kCutShortFinished
                                                     : messages::Id::kCutShortUndone);
  }
  if (recovery.temporaries > 0) {
    // The number goes in twice: as the count that chooses the message's form, and as the text put
    // into it.
    Say(name, messages::Id::kStaleTemporaries, recovery.temporaries,
        {std::to_string(recovery.temporaries)});
  }
}

// `lines` is taken by value, so the closing line is added to this function's own copy. `status`
// passes through unchanged, which lets a caller return the result directly.
int Farewell(const char* name, int status, Text lines) {
  if (platform::CharactersReplaced()) Say(name, messages::Id::kReplacedNote);
  messages::Put(lines, messages::Id::kPressEnter) << "\n";
  platform::HoldOwnWindow(lines);
  return status;
}

}  // namespace shell
