#include "tests/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <sstream>

#include "tests/test_support.h"

namespace d88::test {
namespace {

// Splits the variable at white space, with no quoting, so a runner's path cannot hold a space.
// Unset or blank, it gives no words, which means a native run.
std::vector<std::string> Runner() {
  std::vector<std::string> runner;
  if (const char* v = std::getenv("D88_RUNNER")) {
    std::istringstream words(v);
    for (std::string word; words >> word;) runner.push_back(word);
  }
  return runner;
}

std::string ReadText(const std::filesystem::path& path) {
  const std::vector<uint8_t> bytes = ReadAll(path);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

// The variable is the name in capitals: "telpcut" looks up D88_TELPCUT. A name not listed here
// falls through to d88info's path.
std::string ProgramPath(const std::string& name) {
  std::string variable = "D88_" + name;
  std::transform(variable.begin(), variable.end(), variable.begin(),
                 [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
  if (const char* path = std::getenv(variable.c_str())) return path;
  if (name == "orvencut") return ORVENCUT_PATH;
  if (name == "telpcut") return TELPCUT_PATH;
  if (name == "tod88") return TOD88_PATH;
  return D88INFO_PATH;
}

bool UnderRunner() { return !Runner().empty(); }

std::string WithLineEnds(const std::string& text) {
  const char* lineEnd = std::getenv("D88_LINE_END");
  const bool crlf = lineEnd != nullptr && std::string(lineEnd) == "crlf";
  std::string out;
  for (char ch : text) {
    if (ch == '\n' && crlf) out += '\r';
    out += ch;
  }
  return out;
}

std::string AsPrinted(const std::string& path) {
  if (!UnderRunner()) return path;
  std::string out;
  for (char ch : path) {
    const auto byte = static_cast<unsigned char>(ch);
    // Counts characters by their UTF-8 lead bytes: E3 83 87 gives one '?', as 83 and 87 match
    // neither branch and are dropped.
    if (byte < 0x80) {
      out += ch;
    } else if (byte >= 0xC0) {  // the first byte of a character beyond ASCII
      out += '?';
    }
  }
  return out;
}

// The folder must exist, as canonical() throws otherwise; it also resolves links. Under a runner
// /tmp/x/out becomes Z:\tmp\x\out.
std::string AsFolder(const std::filesystem::path& folder) {
  const std::string path = std::filesystem::canonical(folder).string();
  if (!UnderRunner()) return path;
  std::string dos = "Z:";
  for (char ch : path) dos += ch == '/' ? '\\' : ch;
  return dos;
}

// Alternates fixed text and holes. For "x: {reason}\n" against "x: No such file\n", "x: " must
// match, the hole takes "No such file" up to the line end, and "\n" must then finish the text
// exactly.
bool MatchesWithReasons(const std::string& actual, const std::string& expected) {
  static const std::string kReason = "{reason}";
  size_t a = 0;
  size_t e = 0;
  while (true) {
    const size_t hole = expected.find(kReason, e);
    const std::string literal = expected.substr(e, hole == std::string::npos ? hole : hole - e);
    if (actual.compare(a, literal.size(), literal) != 0) return false;
    a += literal.size();
    if (hole == std::string::npos) return a == actual.size();
    const size_t end = actual.find_first_of("\r\n", a);
    if (end == std::string::npos || end == a) return false;
    a = end;
    e = hole + kReason.size();
  }
}

RunResult RunProgram(const std::string& path, const std::vector<std::string>& args,
                     const std::filesystem::path& folder, const How& how) {
  const Stdout stdoutMode = how.stdoutMode;
  std::vector<std::string> words = Runner();
  words.push_back(path);
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  // What the program writes is kept in a folder of its own, which no other
  // run (a test in another process) shares.
  std::string captured = ::testing::TempDir() + "d88run-XXXXXX";
  EXPECT_NE(mkdtemp(captured.data()), nullptr);
  const std::string outPath = captured + "/stdout";
  const std::string errPath = captured + "/stderr";

  // [0] is read here, [1] is the program's stdout and stderr.
  int pipeEnds[2] = {-1, -1};
  const bool shared = stdoutMode == Stdout::kSharedPipe || stdoutMode == Stdout::kTerminal;
  if (stdoutMode == Stdout::kSharedPipe) {
    EXPECT_EQ(pipe(pipeEnds), 0);
  } else if (stdoutMode == Stdout::kTerminal) {
    EXPECT_EQ(openpty(&pipeEnds[0], &pipeEnds[1], nullptr, nullptr, nullptr), 0);
    termios mode;
    EXPECT_EQ(tcgetattr(pipeEnds[1], &mode), 0);
    cfmakeraw(&mode);  // the bytes as written: no CR added before each LF
    EXPECT_EQ(tcsetattr(pipeEnds[1], TCSANOW, &mode), 0);
  }
  int inputEnds[2] = {-1, -1};  // [1] is written here, [0] is the program's stdin
  if (how.input != nullptr) {
    EXPECT_EQ(pipe(inputEnds), 0);
  }
  const pid_t pid = fork();
  if (pid == 0) {
    if (how.input != nullptr) {
      close(inputEnds[1]);
      if (dup2(inputEnds[0], 0) < 0) _exit(125);
      close(inputEnds[0]);
    }
    int err = -1;
    int out = -1;
    if (shared) {
      close(pipeEnds[0]);
      err = dup(pipeEnds[1]);
      out = pipeEnds[1];
    } else {
      err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      out = stdoutMode == Stdout::kDevFull
                ? open("/dev/full", O_WRONLY)
                : open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    if (err < 0 || out < 0 || dup2(err, 2) < 0 || dup2(out, 1) < 0) _exit(120);
    close(err);
    close(out);
    if (stdoutMode == Stdout::kClosed) close(1);
    if (chdir(folder.c_str()) != 0) _exit(121);
    // The programs speak the language that the locale names: the cases are
    // English unless they say otherwise. (Under a runner, its script chose.)
    if (std::getenv("D88_RUNNER") == nullptr) {
      unsetenv("LC_ALL");
      unsetenv("LC_MESSAGES");
      setenv("LANG", "C.UTF-8", 1);
    }
    // d88info wraps its listing as a terminal of 80 columns would show it
    // (its cases are written so); a case may say otherwise.
    setenv("COLUMNS", "80", 1);
    for (const std::string& setting : how.environment) {
      const size_t equals = setting.find('=');
      if (setenv(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str(), 1) != 0) {
        _exit(123);
      }
    }
    if (how.fileSizeLimit >= 0) {
      // A write past the limit then fails (EFBIG) instead of ending the program.
      signal(SIGXFSZ, SIG_IGN);
      const rlimit limit = {static_cast<rlim_t>(how.fileSizeLimit),
                            static_cast<rlim_t>(how.fileSizeLimit)};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(124);
    }
    if (how.asNobody) {
      const passwd* nobody = getpwnam("nobody");
      if (nobody == nullptr || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0) {
        _exit(122);
      }
    }
    execvp(argv[0], argv.data());
    _exit(127);
  }
  if (how.input != nullptr) {
    close(inputEnds[0]);
    // A program that stops reading early closes the pipe: SIGPIPE is not
    // this process's end.
    signal(SIGPIPE, SIG_IGN);
    const uint8_t* at = how.input->data();
    for (size_t left = how.input->size(); left > 0;) {
      const ssize_t wrote = write(inputEnds[1], at, left);
      if (wrote <= 0) break;
      at += wrote;
      left -= static_cast<size_t>(wrote);
    }
    close(inputEnds[1]);
  }
  if (how.whileRunning) how.whileRunning(pid, errPath);
  RunResult outcome;
  if (shared) {
    close(pipeEnds[1]);
    char chunk[4096];
    // A terminal's reading end fails with EIO once the program has ended.
    for (ssize_t got; (got = read(pipeEnds[0], chunk, sizeof chunk)) > 0;) {
      outcome.err.append(chunk, static_cast<size_t>(got));
    }
    close(pipeEnds[0]);
  }
  int wstatus = 0;
  EXPECT_EQ(waitpid(pid, &wstatus, 0), pid);
  outcome.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  if (!shared) {
    outcome.out = ReadText(outPath);
    outcome.err = ReadText(errPath);
  }
  std::error_code ignored;
  std::filesystem::remove_all(captured, ignored);
  return outcome;
}

}  // namespace d88::test
