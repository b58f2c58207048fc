// Text for standard output and standard error.
//
// The programs write bytes: ASCII, Shift_JIS (code page 932) in the cutters'
// own messages, UTF-8 in d88info's listing and JSON, and paths as the
// command line gave them. A Text collects those pieces and writes them in
// one encoding for each stream: on Linux UTF-8, terminal, pipe and file
// alike; on Windows a console gets the characters, and a file or a pipe the
// console's output code page (the ANSI code page where there is no
// console), so that the Shift_JIS of the cutters' own messages reaches a
// code page 932 system as those bytes exactly.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/main.h"

namespace platform {

enum class Encoding : uint8_t { kShiftJis, kUtf8 };

// A path as the command line gave it, to go into a Text.
struct Path {
  const NativeChar* path;
};

// UTF-8 text, to go into a Text of another encoding: words made for the
// listing ("77 × 2 × 8 × 1,024"), in the cutters' messages.
struct Utf8Text {
  std::string_view text;
};

class Text {
 public:
  // `encoding` is that of the byte pieces: Shift_JIS (which holds ASCII) or UTF-8.
  explicit Text(Encoding encoding = Encoding::kShiftJis) : encoding_(encoding) {}

  Text& operator<<(std::string_view bytes);
  Text& operator<<(Path path);
  Text& operator<<(Utf8Text text);
  // Appends the pieces of another text of the same encoding.
  Text& operator<<(const Text& other);

  bool Empty() const { return pieces_.empty(); }

  // What a file or a pipe gets: the output code page, or UTF-8 whatever
  // the system (JSON, which RFC 8259 holds to UTF-8).
  enum class Bytes : uint8_t { kOutputPage, kUtf8 };

  // Writes the text to `stream`: Characters() where it is a Windows
  // console, the `bytes` anywhere else. The stream is flushed. False when
  // it reports an error.
  bool WriteTo(std::FILE* stream, Bytes bytes = Bytes::kOutputPage) const;

  // What goes to a file or a pipe: on Linux Utf8(); on Windows the text in
  // OutputPage().
  std::string InOutputPage() const;

  // The text as UTF-8: Shift_JIS pieces decoded, paths as UTF-8 (on Linux
  // their bytes, whatever they are).
  std::string Utf8() const;

#if defined(_WIN32)
  // The text in code page `page` (see platform::InPage); Shift_JIS pieces
  // into page 932 as their bytes.
  std::string InPage(unsigned page) const;

  // What goes to a console: each byte piece converted from its encoding, a
  // path as the UTF-16 the program received, a line feed as CR LF. False
  // when a piece cannot be converted.
  bool Characters(std::wstring& out) const;
#endif

 private:
  struct Piece {
    std::string bytes;
    NativeString path;
    bool isPath = false;
    bool isUtf8 = false;  // bytes in UTF-8, whatever the text's encoding
  };
  // A piece's bytes as UTF-8.
  std::string PieceUtf8(const Piece& piece) const;
  Encoding encoding_;
  std::vector<Piece> pieces_;
};

#if defined(_WIN32)
// The code page of what goes to a file or a pipe: the console's output code
// page, or where the program has no console the ANSI code page.
unsigned OutputPage();

// UTF-16 text in code page `page`: a character the page lacks becomes its
// plain ASCII form where it has one ("×" as "x"), else '?', never a
// look-alike.
std::string InPage(const std::wstring& text, unsigned page);
#endif

// --utf8: from here on every stream gets UTF-8, a file or a pipe on
// Windows too (a console gets characters anyway). Linux writes UTF-8
// always.
void UseUtf8Output();
// True once a character that the output's code page lacks (a Japanese
// name on English Windows, redirected to a file) was written as '?'.
bool CharactersReplaced();

// True when a program should wait for Enter before it ends, so that its
// messages can be read: when the console is its own, as a double-click or a
// file dropped onto it gives it one (the console then serves that one
// process, and closes with it), and it reads and writes that console. Never
// under a prompt or a script, whose console serves them too, nor with
// standard input or output redirected.
bool ShouldWaitForEnter(unsigned long consoleProcesses, bool inputIsConsole, bool outputIsConsole);

// The width in columns of the terminal (console) that `stream` (stdout or
// stderr) writes to; 0 where it writes to none: a pipe, a file.
int32_t TerminalColumns(std::FILE* stream);

// True on Windows where ShouldWaitForEnter holds: the program was started in
// a window of its own, by a double-click or by files dropped onto it.
// Always false elsewhere.
bool InOwnWindow();

// On Windows, where ShouldWaitForEnter holds: writes `farewell`, which ends
// with a line that says how to close the window, then waits for Enter. Elsewhere, and
// in any other console, it does nothing.
void HoldOwnWindow(const Text& farewell);

// Where a program double-clicked on Windows was given no file (its console
// is its own, InOwnWindow): writes `prompt`, reads the line that the user
// types or drags files into, and gives the paths on it. Nothing elsewhere,
// nor for an empty line.
std::vector<NativeString> AskForPaths(const Text& prompt);

// Where the console is the program's own (InOwnWindow): writes `prompt`,
// reads the line that the user types and gives it, without its line end;
// none where the console is not its own, or gives no line.
std::optional<NativeString> AskLine(const Text& prompt);

// The paths on a line typed or dragged into a console: separated by
// spaces, a path in double quotes (as a drag quotes a path with spaces)
// taken whole.
std::vector<NativeString> PathsInLine(const NativeString& line);

// The current folder, in full; empty when the system cannot say.
NativeString CurrentFolder();

// The part of `path` after its last folder separator ('/', and on Windows
// also '\\' and a drive's ':').
const NativeChar* BaseName(const NativeChar* path);

// Makes the folder that holds `path` the current folder. False, with errno
// telling why, when it cannot.
bool MoveToFolderOf(const NativeChar* path);

// A path as messages show it: a character that a terminal would obey
// rather than show (C0 controls such as a line feed or an escape, DEL, and
// the C1 controls), and each byte that begins no character (a Shift_JIS
// name on Linux), as \xNN of its bytes; on Windows a lone surrogate as
// \uDXXX. The rest as it is, so that the stream stays valid text.
NativeString ShownPath(const NativeChar* path);
// The same for UTF-8 text, such as a name the page was given.
std::string ShownUtf8(std::string_view text);

// A path as UTF-8. Windows converts the UTF-16 that the program received;
// elsewhere a path is bytes and is returned as it is, valid UTF-8 or not.
std::string PathUtf8(const NativeChar* path);

}  // namespace platform
