#include "platform/folder.h"

#include <algorithm>
#include <cerrno>

#include "platform/console.h"
#include "platform/fold.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dirent.h>
#include <sys/stat.h>
#endif

namespace platform {

namespace {

// `name` in `folder`. On Windows with the separator the folder's path uses,
// a backslash where it uses none ("real" gives "real\x.d88", as Explorer
// and the prompt write it).
NativeString Joined(const NativeChar* folder, const NativeString& name) {
  NativeString path = folder;
  const NativeChar last = path.empty() ? 0 : path.back();
#if defined(_WIN32)
  const bool separated = last == L'/' || last == L'\\' || last == L':';
  const size_t at = path.find_last_of(L"/\\");
  const NativeChar separator = at != NativeString::npos ? path[at] : L'\\';
#else
  const bool separated = last == '/';
  const NativeChar separator = '/';
#endif
  if (!path.empty() && !separated) path += separator;
  return path + name;
}

bool IsDigit(char32_t ch) { return ch >= U'0' && ch <= U'9'; }

// The last part of a path, after '/' or '\\'.
std::string_view FileName(std::string_view path) {
  const size_t separator = path.find_last_of("/\\");
  return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

// Below 0, 0 or above 0 as `a` comes before `b`, with `b`, or after it,
// compared as folded names (FoldedName: widths and case do not count), runs
// of digits by value.
int NaturalCompare(std::string_view utf8A, std::string_view utf8B) {
  const std::u32string a = FoldedName(utf8A);
  const std::u32string b = FoldedName(utf8B);
  size_t i = 0;
  size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      size_t endA = i;
      size_t endB = j;
      while (endA < a.size() && IsDigit(a[endA])) ++endA;
      while (endB < b.size() && IsDigit(b[endB])) ++endB;
      std::u32string_view x(a.data() + i, endA - i);
      std::u32string_view y(b.data() + j, endB - j);
      x.remove_prefix(std::min(x.find_first_not_of(U'0'), x.size()));
      y.remove_prefix(std::min(y.find_first_not_of(U'0'), y.size()));
      if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
      if (const int order = x.compare(y); order != 0) return order;
      i = endA;
      j = endB;
      continue;
    }
    if (a[i] != b[j]) return a[i] < b[j] ? -1 : 1;
    ++i;
    ++j;
  }
  return i < a.size() ? 1 : j < b.size() ? -1 : 0;
}

}  // namespace

bool ComesBefore(std::string_view a, std::string_view b) {
  if (const int order = NaturalCompare(FileName(a), FileName(b)); order != 0) return order < 0;
  if (const int order = NaturalCompare(a, b); order != 0) return order < 0;
  return a < b;
}

#if defined(_WIN32)

bool IsFolder(const NativeChar* path) {
  const DWORD attributes = GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

namespace {

// The folder part of `path`, with its separator: "disks\\" of "disks\\a.d88".
NativeString FolderPart(const NativeChar* path) {
  return NativeString(path, static_cast<size_t>(BaseName(path) - path));
}

// Each file (not folder) that `pattern` matches, by name.
bool Found(const std::wstring& pattern, std::vector<std::wstring>& names) {
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_NO_MORE_FILES) return true;
    errno = error == ERROR_ACCESS_DENIED ? EACCES : ENOENT;
    return false;
  }
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) names.push_back(found.cFileName);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return true;
}

}  // namespace

bool FilesIn(const NativeChar* folder, std::vector<NativeString>& files) {
  std::vector<std::wstring> names;
  if (!Found(Joined(folder, L"*"), names)) return false;
  for (const std::wstring& name : names) files.push_back(Joined(folder, name));
  return true;
}

std::vector<NativeString> Matches(const NativeChar* pattern) {
  const NativeChar* name = BaseName(pattern);
  if (std::wstring_view(name).find_first_of(L"*?") == std::wstring_view::npos) return {};
  std::vector<std::wstring> names;
  if (!Found(pattern, names)) return {};
  const NativeString folder = FolderPart(pattern);
  std::vector<NativeString> files;
  for (const std::wstring& found : names) files.push_back(folder + found);
  return files;
}

#else

bool IsFolder(const NativeChar* path) {
  struct stat status;
  return stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

bool FilesIn(const NativeChar* folder, std::vector<NativeString>& files) {
  DIR* dir = opendir(folder);
  if (dir == nullptr) return false;
  errno = 0;
  while (const dirent* entry = readdir(dir)) {
    NativeString path = Joined(folder, entry->d_name);
    struct stat status;
    if (stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
      files.push_back(std::move(path));
    }
    errno = 0;
  }
  const int error = errno;
  closedir(dir);
  errno = error;
  return error == 0;
}

std::vector<NativeString> Matches(const NativeChar*) { return {}; }

#endif

}  // namespace platform
