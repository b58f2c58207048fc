#include "platform/console.h"

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>

#include <cerrno>
#endif

namespace platform {

Text& Text::operator<<(std::string_view bytes) {
  if (pieces_.empty() || pieces_.back().isPath) pieces_.push_back({});
  pieces_.back().bytes.append(bytes);
  return *this;
}

Text& Text::operator<<(Path path) {
  pieces_.push_back({{}, path.path != nullptr ? path.path : NativeString(), true});
  return *this;
}

std::string JoinCommand(int32_t disks) {
#if defined(_WIN32)
  std::string command = "copy /b ";
  for (int32_t i = 1; i <= disks; ++i) {
    command += (i > 1 ? "+disk" : "disk") + std::to_string(i) + ".d88";
  }
  return command + " set.d88";
#else
  std::string command = "cat";
  for (int32_t i = 1; i <= disks; ++i) command += " disk" + std::to_string(i) + ".d88";
  return command + " > set.d88";
#endif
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

std::string Narrow(const std::wstring& text, UINT page, DWORD flags, const char* replacement) {
  if (text.empty()) return {};
  const int length = static_cast<int>(text.size());
  const int size =
      WideCharToMultiByte(page, flags, text.data(), length, nullptr, 0, replacement, nullptr);
  if (size <= 0) return {};
  std::string out(static_cast<size_t>(size), '\0');
  if (WideCharToMultiByte(page, flags, text.data(), length, out.data(), size, replacement,
                          nullptr) != size) {
    return {};
  }
  return out;
}

// A path in the ANSI code page, for a file or a pipe. No best fit: a
// character the page lacks becomes '?', never a look-alike that names
// another file. UTF-8 shows everything and takes no flags.
std::string AnsiPath(const std::wstring& path) {
  if (path.empty()) return {};
  const UINT page = GetACP();
  std::string out = page == CP_UTF8 ? Narrow(path, page, 0, nullptr)
                                    : Narrow(path, page, WC_NO_BEST_FIT_CHARS, "?");
  if (out.empty()) out = Narrow(path, page, 0, nullptr);  // pages that refuse the flags
  if (out.empty()) out = AsciiOnly(path);
  return out;
}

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

}  // namespace

bool Text::WriteTo(std::FILE* stream) const {
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  DWORD mode = 0;
  if (handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode)) {
    // A console shows characters, not bytes: each piece goes as UTF-16, and
    // a line feed as CR LF, as the C runtime writes it to a text stream.
    const UINT page = encoding_ == Encoding::kUtf8 ? CP_UTF8 : 932;
    std::wstring wide;
    bool converted = true;
    for (const Piece& piece : pieces_) {
      const std::wstring part = piece.isPath ? piece.path : Widen(piece.bytes, page);
      converted = converted && (piece.isPath || piece.bytes.empty() || !part.empty());
      for (wchar_t ch : part) {
        if (ch == L'\n') wide += L'\r';
        wide += ch;
      }
    }
    if (converted) {
      std::fflush(stream);  // what the C runtime holds goes first
      DWORD written = 0;
      return WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written,
                           nullptr) != 0;
    }
  }
  for (const Piece& piece : pieces_) {
    const std::string bytes = piece.isPath ? AnsiPath(piece.path) : piece.bytes;
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), stream);
  }
  // The C runtime buffers even standard error when it is a pipe.
  return std::fflush(stream) == 0 && !std::ferror(stream);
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

#else

bool Text::WriteTo(std::FILE* stream) const {
  for (const Piece& piece : pieces_) {
    const std::string& bytes = piece.isPath ? piece.path : piece.bytes;
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), stream);
  }
  return std::fflush(stream) == 0 && !std::ferror(stream);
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

#endif

}  // namespace platform
