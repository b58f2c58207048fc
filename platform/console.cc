#include "platform/console.h"

#include <algorithm>
#include <cstdlib>

#include "platform/cp932.h"
#include "platform/utf8.h"

#if defined(_WIN32)
#include <io.h>
#include <windows.h>

#include <cerrno>
#else
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace platform {

namespace {

bool utf8Output = false;          // --utf8: every stream UTF-8
bool charactersReplaced = false;  // a character the output's code page lacks became '?'

}  // namespace

void UseUtf8Output() { utf8Output = true; }
bool CharactersReplaced() { return charactersReplaced; }

namespace {

// ASCII is the same bytes in Shift_JIS and in UTF-8: it joins a piece of
// either.
bool IsAscii(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(),
                     [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
}

}  // namespace

Text& Text::operator<<(std::string_view bytes) {
  if (pieces_.empty() || pieces_.back().isPath || (pieces_.back().isUtf8 && !IsAscii(bytes))) {
    pieces_.push_back({});
  }
  pieces_.back().bytes.append(bytes);
  return *this;
}

Text& Text::operator<<(Utf8Text text) {
  if (encoding_ == Encoding::kUtf8) return *this << text.text;
  // Into Shift_JIS bytes only where they are ASCII too: a lead byte at
  // their end would take the first byte after it.
  if (pieces_.empty() || pieces_.back().isPath ||
      (!pieces_.back().isUtf8 && !(IsAscii(text.text) && IsAscii(pieces_.back().bytes)))) {
    pieces_.push_back({{}, {}, false, true});
  }
  pieces_.back().bytes.append(text.text);
  return *this;
}

std::string Text::PieceUtf8(const Piece& piece) const {
  if (piece.isPath) return PathUtf8(piece.path.c_str());
  if (piece.isUtf8 || encoding_ == Encoding::kUtf8) return piece.bytes;
  return Cp932ToUtf8(piece.bytes);
}

Text& Text::operator<<(const Text& other) {
  for (const Piece& piece : other.pieces_) {
    if (piece.isPath || piece.isUtf8) {
      pieces_.push_back(piece);
    } else {
      *this << std::string_view(piece.bytes);
    }
  }
  return *this;
}

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

template <typename String>
void AppendEscaped(String& out, uint32_t byte) {
  for (const char shown : {'\\', 'x', kHexDigits[(byte >> 4) & 0xF], kHexDigits[byte & 0xF]}) {
    out += static_cast<typename String::value_type>(shown);
  }
}

// A character a terminal obeys rather than shows: C0, DEL and C1.
bool IsControl(uint32_t ch) { return ch < 0x20 || (ch >= 0x7F && ch < 0xA0); }

}  // namespace

std::string ShownUtf8(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    const Utf8Char ch = DecodeUtf8(text.substr(i));
    if (!ch.valid || IsControl(ch.code)) {
      for (size_t k = 0; k < ch.length; ++k)
        AppendEscaped(out, static_cast<unsigned char>(text[i + k]));
    } else {
      out.append(text.substr(i, ch.length));
    }
    i += ch.length;
  }
  return out;
}

NativeString ShownPath(const NativeChar* path) {
  if (path == nullptr) return {};
#if defined(_WIN32)
  NativeString out;
  for (const NativeChar* p = path; *p != 0; ++p) {
    const auto ch = static_cast<uint32_t>(*p);
    const bool high = ch >= 0xD800 && ch <= 0xDBFF;
    const bool low = ch >= 0xDC00 && ch <= 0xDFFF;
    if (high && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
      out += *p++;
      out += *p;
    } else if (IsControl(ch)) {
      AppendEscaped(out, ch);
    } else if (high || low) {
      // A surrogate alone is no character: its value, as \uD800.
      out += L"\\u";
      for (int shift = 12; shift >= 0; shift -= 4)
        out += static_cast<wchar_t>(kHexDigits[(ch >> shift) & 0xF]);
    } else {
      out += *p;
    }
  }
  return out;
#else
  return ShownUtf8(path);
#endif
}

Text& Text::operator<<(Path path) {
#if defined(_WIN32)
  pieces_.push_back({{}, ShownPath(path.path), true});
  return *this;
#else
  // A path is its bytes, shown safe, wherever it goes: UTF-8 text.
  return *this << Utf8Text{ShownPath(path.path)};
#endif
}

namespace {

bool Write(std::FILE* stream, const std::string& bytes) {
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), stream);
  // Flushed: the C runtime buffers even standard error when it is a pipe.
  return std::fflush(stream) == 0 && !std::ferror(stream);
}

}  // namespace

std::string Text::Utf8() const {
  std::string out;
  for (const Piece& piece : pieces_) out += PieceUtf8(piece);
  return out;
}

std::vector<NativeString> PathsInLine(const NativeString& line) {
  std::vector<NativeString> paths;
  NativeString path;
  bool quoted = false;
  bool any = false;  // a path begun, "" included
  for (const NativeChar ch : line) {
    if (ch == '"') {
      quoted = !quoted;
      any = true;
    } else if (!quoted && (ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n')) {
      if (any) paths.push_back(path);
      path.clear();
      any = false;
    } else {
      path += ch;
      any = true;
    }
  }
  if (any) paths.push_back(path);
  std::erase_if(paths, [](const NativeString& p) { return p.empty(); });
  return paths;
}

bool ShouldWaitForEnter(unsigned long consoleProcesses, bool inputIsConsole, bool outputIsConsole) {
  return consoleProcesses == 1 && inputIsConsole && outputIsConsole;
}

#if defined(_WIN32)

namespace {

// One '?' for each character outside ASCII, for a page that the system
// cannot convert to.
std::string AsciiOnly(const std::wstring& text) {
  std::string out;
  for (wchar_t ch : text) {
    if (ch >= 0xDC00 && ch <= 0xDFFF) continue;  // the second half of a pair
    out += ch < 0x80 ? static_cast<char>(ch) : '?';
  }
  return out;
}

std::string Narrow(const std::wstring& text, UINT page, DWORD flags, const char* replacement,
                   BOOL* replaced = nullptr) {
  if (text.empty()) return {};
  const int length = static_cast<int>(text.size());
  const int size =
      WideCharToMultiByte(page, flags, text.data(), length, nullptr, 0, replacement, replaced);
  if (size <= 0) return {};
  std::string out(static_cast<size_t>(size), '\0');
  if (WideCharToMultiByte(page, flags, text.data(), length, out.data(), size, replacement,
                          nullptr) != size) {
    return {};
  }
  return out;
}

// Plain ASCII for a character that a code page may lack: the listing's
// "×" is "x" on a page without it, as on code page 437.
struct AsciiForm {
  wchar_t ch;
  const char* ascii;
};
constexpr AsciiForm kAsciiForms[] = {
    {L'\u00D7', "x"}, {L'\u2013', "-"},  {L'\u2014', "--"}, {L'\u2018', "'"},
    {L'\u2019', "'"}, {L'\u201C', "\""}, {L'\u201D', "\""}, {L'\u2026', "..."},
};

// Whether `page` holds `ch`, without a look-alike.
bool PageHolds(UINT page, wchar_t ch) {
  BOOL defaulted = FALSE;
  char bytes[8];
  const int size =
      WideCharToMultiByte(page, WC_NO_BEST_FIT_CHARS, &ch, 1, bytes, 8, nullptr, &defaulted);
  return size > 0 && !defaulted;
}

}  // namespace

// Text in code page `page`, for a file or a pipe. No best fit: a character
// the page lacks becomes its plain ASCII form where it has one, else '?',
// never a look-alike that names another file. UTF-8 holds everything.
std::string InPage(const std::wstring& text, unsigned page) {
  if (text.empty()) return {};
  if (page == CP_UTF8) return Narrow(text, CP_UTF8, 0, nullptr);
  std::wstring shown = text;
  for (const AsciiForm& form : kAsciiForms) {
    if (shown.find(form.ch) == std::wstring::npos || PageHolds(page, form.ch)) continue;
    std::wstring replaced;
    for (wchar_t ch : shown) {
      if (ch != form.ch) {
        replaced += ch;
      } else {
        for (const char* a = form.ascii; *a != 0; ++a) replaced += static_cast<wchar_t>(*a);
      }
    }
    shown = std::move(replaced);
  }
  BOOL replaced = FALSE;
  std::string out = Narrow(shown, page, WC_NO_BEST_FIT_CHARS, "?", &replaced);
  if (replaced) charactersReplaced = true;
  if (out.empty()) out = Narrow(shown, page, 0, nullptr);  // pages that refuse the flags
  if (out.empty()) out = AsciiOnly(shown);
  return out;
}

namespace {

// Bytes of code page `page` as UTF-16; empty when the page is not there.
std::wstring Widen(const std::string& bytes, UINT page) {
  if (bytes.empty()) return {};
  const int length = static_cast<int>(bytes.size());
  const int size = MultiByteToWideChar(page, 0, bytes.data(), length, nullptr, 0);
  if (size <= 0) return {};
  std::wstring out(static_cast<size_t>(size), L'\0');
  if (MultiByteToWideChar(page, 0, bytes.data(), length, out.data(), size) != size) return {};
  return out;
}

// UTF-16 of text in UTF-8 (through the system) or Shift_JIS (through the
// table every program shares, so no system code page is needed).
std::wstring Wide(const std::string& bytes, Encoding encoding) {
  return Widen(encoding == Encoding::kUtf8 ? bytes : Cp932ToUtf8(bytes), CP_UTF8);
}

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode) != 0;
}

}  // namespace

std::string Text::InOutputPage() const { return InPage(OutputPage()); }

std::string Text::InPage(unsigned page) const {
  std::string out;
  for (const Piece& piece : pieces_) {
    if (piece.isPath) {
      out += platform::InPage(piece.path, page);
    } else if (page == CP_UTF8) {
      out += PieceUtf8(piece);
    } else if (page == 932 && !piece.isUtf8 && encoding_ == Encoding::kShiftJis) {
      out += piece.bytes;  // Shift_JIS already: the bytes exactly
    } else {
      out += platform::InPage(Wide(piece.bytes, piece.isUtf8 ? Encoding::kUtf8 : encoding_), page);
    }
  }
  return out;
}

unsigned OutputPage() {
  const UINT console = GetConsoleOutputCP();
  return console != 0 ? console : GetACP();
}

bool Text::Characters(std::wstring& out) const {
  out.clear();
  for (const Piece& piece : pieces_) {
    const std::wstring part =
        piece.isPath ? piece.path : Wide(piece.bytes, piece.isUtf8 ? Encoding::kUtf8 : encoding_);
    if (!piece.isPath && !piece.bytes.empty() && part.empty()) return false;
    for (wchar_t ch : part) {
      if (ch == L'\n') out += L'\r';
      out += ch;
    }
  }
  return true;
}

bool Text::WriteTo(std::FILE* stream, Bytes bytes) const {
  // A console shows characters, not bytes: the C runtime would hand it each
  // byte as a character of its own.
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  std::wstring characters;
  if (IsConsole(handle) && Characters(characters)) {
    std::fflush(stream);  // what the C runtime holds goes first
    DWORD written = 0;
    return characters.empty() ||
           WriteConsoleW(handle, characters.data(), static_cast<DWORD>(characters.size()), &written,
                         nullptr) != 0;
  }
  return Write(stream, bytes == Bytes::kUtf8 || utf8Output ? Utf8() : InOutputPage());
}

bool InOwnWindow() {
  DWORD processes[2];
  const DWORD count = GetConsoleProcessList(processes, 2);
  return ShouldWaitForEnter(count, IsConsole(GetStdHandle(STD_INPUT_HANDLE)),
                            IsConsole(GetStdHandle(STD_OUTPUT_HANDLE)));
}

void HoldOwnWindow(const Text& farewell) {
  if (!InOwnWindow()) return;
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  farewell.WriteTo(stdout);
  FlushConsoleInputBuffer(input);  // keys pressed while it ran do not count
  wchar_t line[64];
  DWORD got = 0;
  while (ReadConsoleW(input, line, 64, &got, nullptr) && got > 0) {
    if (line[got - 1] == L'\n' || line[got - 1] == L'\r') break;
  }
}

std::optional<NativeString> AskLine(const Text& prompt) {
  if (!InOwnWindow()) return std::nullopt;
  prompt.WriteTo(stdout);
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  std::wstring line;
  wchar_t part[512];
  DWORD got = 0;
  bool ended = false;
  // A drag of many files makes a long line; it arrives in parts.
  while (line.size() < 65536 && ReadConsoleW(input, part, 512, &got, nullptr) && got > 0) {
    line.append(part, got);
    if (line.back() == L'\n' || line.back() == L'\r') {
      ended = true;
      break;
    }
  }
  if (!ended && line.empty()) return std::nullopt;
  while (!line.empty() && (line.back() == L'\n' || line.back() == L'\r')) line.pop_back();
  return line;
}

std::vector<NativeString> AskForPaths(const Text& prompt) {
  const std::optional<NativeString> line = AskLine(prompt);
  return line.has_value() ? PathsInLine(*line) : std::vector<NativeString>{};
}

NativeString CurrentFolder() {
  const DWORD size = GetCurrentDirectoryW(0, nullptr);
  if (size == 0) return {};
  std::wstring folder(size, L'\0');
  const DWORD length = GetCurrentDirectoryW(size, folder.data());
  if (length == 0 || length >= size) return {};
  folder.resize(length);
  return folder;
}

std::string PathUtf8(const NativeChar* path) {
  // Unpaired surrogates become U+FFFD.
  return Narrow(path, CP_UTF8, 0, nullptr);
}

const NativeChar* BaseName(const NativeChar* path) {
  const NativeChar* name = path;
  for (const NativeChar* p = path; *p != 0; ++p) {
    if (*p == L'/' || *p == L'\\' || *p == L':') name = p + 1;
  }
  return name;
}

bool MoveToFolderOf(const NativeChar* path) {
  const std::wstring folder(path, static_cast<size_t>(BaseName(path) - path));
  if (folder.empty()) return true;
  if (SetCurrentDirectoryW(folder.c_str())) return true;
  errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : ENOENT;
  return false;
}

int32_t TerminalColumns(std::FILE* stream) {
  const HANDLE handle = GetStdHandle(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!IsConsole(handle) || !GetConsoleScreenBufferInfo(handle, &info)) return 0;
  const int32_t columns = info.srWindow.Right - info.srWindow.Left + 1;
  return columns > 0 ? columns : 80;
}

#else

// One encoding on every stream, terminal, pipe or file alike: UTF-8, which
// every Linux terminal and tool of today reads.
std::string Text::InOutputPage() const { return Utf8(); }

std::optional<NativeString> AskLine(const Text&) { return std::nullopt; }

std::vector<NativeString> AskForPaths(const Text&) { return {}; }

bool Text::WriteTo(std::FILE* stream, Bytes) const { return Write(stream, Utf8()); }

bool InOwnWindow() { return false; }

void HoldOwnWindow(const Text&) {}

int32_t TerminalColumns(std::FILE* stream) {
#if defined(__EMSCRIPTEN__)
  (void)stream;
  return 0;
#else
  const int fd = fileno(stream);
  if (fd < 0 || !isatty(fd)) return 0;
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return 80;
  return size.ws_col;
#endif
}

NativeString CurrentFolder() {
  std::string folder(256, '\0');
  while (getcwd(folder.data(), folder.size()) == nullptr) {
    if (errno != ERANGE) return {};
    folder.resize(folder.size() * 2);
  }
  folder.resize(folder.find('\0'));
  return folder;
}

std::string PathUtf8(const NativeChar* path) { return path; }

const NativeChar* BaseName(const NativeChar* path) {
  const char* slash = std::strrchr(path, '/');
  return slash != nullptr ? slash + 1 : path;
}

bool MoveToFolderOf(const NativeChar* path) {
  const std::string folder(path, static_cast<size_t>(BaseName(path) - path));
  return folder.empty() || chdir(folder.c_str()) == 0;
}

#endif

}  // namespace platform
