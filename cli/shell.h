// The shell that the four programs share around their own work: --help and
// --version, the rule that tells a file from an option, --layout and its
// error, the files typed or dragged into the window of a double-click, a
// folder or a pattern as the files it stands for, the order of names, and
// the farewell that keeps a window of its own open. Its words come from the
// catalog: it stands above messages/ and diskimage/, below the programs.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "diskimage/formats/formats.h"
#include "messages/catalog.h"
#include "platform/console.h"
#include "platform/main.h"

namespace shell {

using platform::NativeChar;
using platform::NativeString;
using platform::Text;

// `text` on standard error, after what standard output holds (so that on
// a pipe a warning follows the line it is about): the one way the programs
// say something there. Nothing for an empty text.
void Say(const Text& text);
// "NAME: " and `text` on standard error, after what standard output holds
// (so that on a pipe a warning follows the line it is about). Nothing for
// an empty text.
void Say(const char* name, const Text& text);
// The same for a message of the catalog, in the form for `count`.
void Say(const char* name, messages::Id id, int64_t count,
         std::initializer_list<messages::Arg> args);
void Say(const char* name, messages::Id id, std::initializer_list<messages::Arg> args = {});

// Writes `text` to standard output: 0 where all of it got there, else 1.
int Print(const Text& text);

// Where the command line is --help (-h, /?) or --version alone: prints
// `help()` or the version's words and gives the status; nothing otherwise.
std::optional<int> HelpOrVersion(const char* name, int argc, NativeChar** argv,
                                 const std::function<Text()>& help);

// An argument is a file where the options have ended (after "--"), or it
// does not begin with '-', or it is "-" alone (standard input or output).
bool IsFile(const NativeChar* arg, bool optionsEnded);

// Reads `text` as a raw image's layout (--layout CxHxSxBYTES); where it is
// none, says so and gives false.
bool TakeLayout(const char* name, const NativeChar* text, d88::RawLayout& layout);

// Says that `arg` is no option of the program, then its usage line
// (`usage`); gives the exit status, 1.
int UnknownOption(const char* name, const NativeChar* arg, messages::Id usage);

// Double-clicked on Windows with no file: asks for the files, typed or
// dragged into the window, and gives their paths. Nothing elsewhere.
std::vector<NativeString> AskForFiles();

// Puts paths in the order of their names (platform::ComesBefore), keeping
// the order of names that compare equal.
void InNameOrder(std::vector<NativeString>& paths);
void InNameOrder(std::vector<NativeChar*>& paths);

// What one argument stands for: a folder for the files in it that hold a
// disk image, whatever their names, and on Windows a pattern that the shell
// left alone for the files it matches, each in the order of their names;
// anything else for itself (opening it says what it is).
struct Expanded {
  std::vector<NativeString> files;
  bool emptyFolder = false;  // a folder that holds no disk image: `files` is empty
  bool fromNames = false;    // several files, in the order of their names
};
// The other files of a folder are named in a line of the program's.
Expanded Expand(const char* name, const NativeChar* arg);

// Files dropped together (an Explorer "select all" takes in what an earlier
// run wrote beside the disks): those that are no disk image read here are
// passed over as a folder's are, and named, where any file is one.
void KeepDisksOfDrop(const char* name, std::vector<NativeString>& files);

// A run cut short in the current folder (killed, or the power lost, while
// it named its files) is finished or undone, and the temporary files of
// `names` (NAME.tmp-PID-N) that runs no longer alive left are removed, each
// said in a line; where another run holds the folder, it is left to it.
// Every program does so before its own work.
void RecoverFolder(const char* name, const std::vector<std::string>& names = {});

// How every program ends: a note where characters of a name could not be
// shown, then, in a window of its own (a double-click or a drop), `lines`,
// the line that says how to close it, and a wait for Enter, so that the
// window does not close unread. Gives `status`.
int Farewell(const char* name, int status, Text lines = Text());

}  // namespace shell
