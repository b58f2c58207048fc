// Times two commands run one after the other, turn about, many times, and
// prints the median wall time of each in seconds and their ratio, the first
// over the second: a machine whose speed drifts slows both alike. Their
// output goes to /dev/null.
//
//   alternate RUNS COMMAND_A... -- COMMAND_B...
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

extern char** environ;

namespace {

double RunOnce(std::vector<char*>& argv, int null) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, null, 1);
  posix_spawn_file_actions_adddup2(&actions, null, 2);
  const auto started = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
    std::perror(argv[0]);
    std::exit(1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&actions);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

double Median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) return 1;
  const int runs = std::atoi(argv[1]);
  std::vector<char*> commands[2];
  int which = 0;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0 && which == 0) {
      which = 1;
      continue;
    }
    commands[which].push_back(argv[i]);
  }
  for (std::vector<char*>& command : commands) command.push_back(nullptr);
  const int null = open("/dev/null", O_WRONLY);
  std::vector<double> times[2];
  for (int i = -10; i < runs; ++i) {  // ten rounds to warm up, not counted
    for (int c = 0; c < 2; ++c) {
      const double seconds = RunOnce(commands[c], null);
      if (i >= 0) times[c].push_back(seconds);
    }
  }
  const double a = Median(times[0]);
  const double b = Median(times[1]);
  std::printf("%.6f %.6f %.4f\n", a, b, a / b);
  return 0;
}
