#include "platform/commit.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "platform/console.h"
#include "platform/file.h"
#include "platform/folder.h"

#if defined(_WIN32)
#include <io.h>
#include <process.h>
#include <windows.h>
#else
#include <signal.h>
#include <unistd.h>
#endif

namespace platform {
namespace {

constexpr char kJournal[] = ".d88cut-journal";
constexpr char kJournalHead[] = "d88cut journal 1";
constexpr char kAside[] = "aside";
constexpr char kNamed[] = "named";

// Gives `from` the name `to`, replacing a file of that name. On Windows a
// file that another program holds open cannot be moved: EBUSY.
bool Rename(const std::string& from, const std::string& to) {
#if defined(_WIN32)
  if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0) return true;
  const DWORD error = GetLastError();
  errno = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ? EBUSY
          : error == ERROR_ACCESS_DENIED                                    ? EACCES
          : error == ERROR_FILE_NOT_FOUND                                   ? ENOENT
          : error == ERROR_DISK_FULL                                        ? ENOSPC
                                                                            : EIO;
  return false;
#else
  return std::rename(from.c_str(), to.c_str()) == 0;
#endif
}

bool Present(const std::string& name) {
#if defined(_WIN32)
  return GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES;
#else
  struct stat status;
  return lstat(name.c_str(), &status) == 0;
#endif
}

void Remove(const std::string& name) {
  const int error = errno;
  std::remove(name.c_str());
  errno = error;
}

// The folder's own entries on the disk, so that the names given stay given
// through a power loss. Windows flushes a folder's entries itself.
void SyncFolder() {
#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
  const int error = errno;
  const int fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
  errno = error;
#endif
}

struct Entry {
  std::string name;
  std::string temporary;
  std::string aside;  // empty: no earlier file
};

// Writes the journal whole under a name of its own, then gives it its
// name: a journal is there whole or not at all.
bool WriteJournal(const char* phase, int pid, const std::vector<Entry>& entries) {
  std::string text;
  text.reserve(64 + entries.size() * 64);
  text.append(kJournalHead).append("\n").append(phase).append(" ").append(std::to_string(pid));
  text.append("\n");
  for (const Entry& entry : entries) {
    text.append(entry.name).append(" ").append(entry.temporary).append(" ");
    text.append(entry.aside.empty() ? "-" : entry.aside).append("\n");
  }
  const std::string temporary = std::string(kJournal) + ".tmp-" + std::to_string(pid) + "-0";
#if defined(_WIN32)
  const int fd =
      _open(temporary.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
#else
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
#endif
  if (fd < 0) return false;
#if defined(_WIN32)
  const bool written = _write(fd, text.data(), static_cast<unsigned>(text.size())) ==
                           static_cast<int>(text.size()) &&
                       _commit(fd) == 0;
  const bool closed = _close(fd) == 0;
#else
  const bool written =
      write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && fsync(fd) == 0;
  const bool closed = close(fd) == 0;
#endif
  if (!written || !closed || !Rename(temporary, kJournal)) {
    const int error = errno != 0 ? errno : EIO;
    Remove(temporary);
    errno = error;
    return false;
  }
  SyncFolder();
  return true;
}

// Puts back what a naming did before it stopped: the new files that took
// their names go back to their temporaries, the earlier files to their
// names.
void Undo(const std::vector<Entry>& entries, size_t named) {
  for (size_t i = 0; i < named; ++i) Rename(entries[i].name, entries[i].temporary);
  for (const Entry& entry : entries) {
    if (!entry.aside.empty() && Present(entry.aside)) Rename(entry.aside, entry.name);
  }
  Remove(kJournal);
  SyncFolder();
}

// The process id in NAME.tmp-PID-N after `prefix` (NAME.tmp-), or -1.
int PidIn(const std::string& file, const std::string& prefix) {
  if (file.compare(0, prefix.size(), prefix) != 0) return -1;
  const size_t dash = file.find('-', prefix.size());
  if (dash == std::string::npos || dash == prefix.size() || dash + 1 == file.size()) return -1;
  int pid = 0;
  for (size_t i = prefix.size(); i < dash; ++i) {
    if (file[i] < '0' || file[i] > '9' || pid > 99999999) return -1;
    pid = pid * 10 + (file[i] - '0');
  }
  for (size_t i = dash + 1; i < file.size(); ++i) {
    if (file[i] < '0' || file[i] > '9') return -1;
  }
  return pid;
}

}  // namespace

bool ProcessAlive(int pid) {
  if (pid <= 0) return false;
  if (pid == ProcessId()) return true;
#if defined(_WIN32)
  const HANDLE process =
      OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  if (process == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;
  DWORD code = 0;
  const bool alive = GetExitCodeProcess(process, &code) != 0 && code == STILL_ACTIVE;
  CloseHandle(process);
  return alive;
#elif defined(__EMSCRIPTEN__)
  return false;
#else
  return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
#endif
}

bool NameAll(const std::vector<Naming>& files, NamingFailure& failure) {
  const int pid = ProcessId();
  std::vector<Entry> entries;
  for (const Naming& file : files) {
    const bool earlier = Present(file.name);
    entries.push_back({file.name, file.temporary,
                       earlier ? file.name + ".d88cut-old-" + std::to_string(pid) : ""});
  }
  if (!WriteJournal(kAside, pid, entries)) {
    failure = {kJournal, errno};
    return false;
  }
  // Every earlier file moved aside first: one that cannot be (held open,
  // immutable, another's in a sticky folder) stops the naming before any
  // file is replaced.
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].aside.empty() || Rename(entries[i].name, entries[i].aside)) continue;
    failure = {entries[i].name, errno};
    Undo(entries, 0);  // no new file has a name yet
    errno = failure.error;
    return false;
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    if (Rename(entries[i].temporary, entries[i].name)) continue;
    failure = {entries[i].name, errno};
    Undo(entries, i);
    errno = failure.error;
    return false;
  }
  SyncFolder();
  // Named: from here on a run cut short is finished by the next, not undone.
  WriteJournal(kNamed, pid, entries);
  for (const Entry& entry : entries) {
    if (!entry.aside.empty()) Remove(entry.aside);
  }
  Remove(kJournal);
  SyncFolder();
  return true;
}

Recovery RecoverFolder(const std::vector<std::string>& names) {
  Recovery recovery;
  if (std::FILE* file = std::fopen(kJournal, "rb"); file != nullptr) {
    std::string text;
    char chunk[4096];
    for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;) text.append(chunk, got);
    std::fclose(file);
    std::istringstream lines(text);
    std::string head;
    std::string phase;
    int pid = 0;
    std::getline(lines, head);
    lines >> phase >> pid;
    std::vector<Entry> entries;
    for (Entry entry; lines >> entry.name >> entry.temporary >> entry.aside;) {
      if (entry.aside == "-") entry.aside.clear();
      entries.push_back(entry);
    }
    const bool known = head == kJournalHead && (phase == kAside || phase == kNamed);
    if (known && !ProcessAlive(pid)) {
      if (phase == kNamed) {
        for (const Entry& entry : entries) {
          if (!entry.aside.empty()) Remove(entry.aside);
          Remove(entry.temporary);
        }
        recovery.journal = Recovery::Journal::kFinished;
      } else {
        for (const Entry& entry : entries) {
          if (!entry.aside.empty() && Present(entry.aside)) {
            Remove(entry.name);  // a new file, if it took the name already
            Rename(entry.aside, entry.name);
          } else if (entry.aside.empty() && !Present(entry.temporary)) {
            Remove(entry.name);  // a new file where there was none
          }
          Remove(entry.temporary);
        }
        recovery.journal = Recovery::Journal::kUndone;
      }
      Remove(kJournal);
      SyncFolder();
    }
  }
  // The temporaries that runs no longer alive left.
  std::vector<std::string> all = {kJournal};
  all.insert(all.end(), names.begin(), names.end());
#if defined(_WIN32)
  recovery.temporaries = RemoveStaleTemporaries(L".", all);
#else
  recovery.temporaries = RemoveStaleTemporaries(".", all);
#endif
  return recovery;
}

int32_t RemoveStaleTemporaries(const NativeChar* folder, const std::vector<std::string>& names) {
  std::vector<NativeString> files;
  if (!FilesIn(folder, files)) return 0;
  std::vector<std::string> prefixes;  // NAME.tmp-, made once a file may be one
  int32_t removed = 0;
  for (const NativeString& path : files) {
    const std::string file = PathUtf8(BaseName(path.c_str()));
    if (file.find(".tmp-") == std::string::npos) continue;  // a temporary of no name
    if (prefixes.empty()) {
      for (const std::string& name : names) prefixes.push_back(name + ".tmp-");
    }
    for (const std::string& prefix : prefixes) {
      const int pid = PidIn(file, prefix);
      if (pid < 0 || ProcessAlive(pid)) continue;
#if defined(_WIN32)
      _wremove(path.c_str());
#else
      std::remove(path.c_str());
#endif
      ++removed;
      break;
    }
  }
  return removed;
}

}  // namespace platform
