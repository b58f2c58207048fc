// Fuzz target for tod88 as its command line drives it: the input is a disk
// file of any format, converted with --force into a D88 file of the
// fuzzer's folder. It must end with status 0 or 1, leave no temporary
// file, and where it writes, write a D88 file that the reader opens and
// that holds, where the status is 0, as many disk images as the input.
// An input that starts "M" and three bytes of a length is two dumps, that
// long and the rest, given to --merge: what it writes is one disk image.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "diskimage/d88_file.h"
#include "fuzz/fuzz_folder.h"
#include "info/listing.h"
#include "platform/main.h"

namespace fs = std::filesystem;
using fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // libFuzzer's own paths are relative to the folder it started in.
  static const fs::path home = fs::current_path();
  const fs::path& work = fuzz::WorkFolder("tod88_fuzz");
  fs::current_path(work);
  const auto write = [](const char* name, const uint8_t* bytes, size_t count) {
    std::FILE* file = std::fopen(name, "wb");
    Check(file != nullptr, "the input is written");
    if (count > 0) std::fwrite(bytes, 1, count, file);
    std::fclose(file);
  };
  const bool merge = size >= 4 && data[0] == 'M';
  std::vector<std::string> args = {"tod88", "--force", "in.dsk", "-o", "out.d88"};
  if (merge) {
    const size_t first =
        std::min<size_t>(size - 4, size_t{data[1]} | size_t{data[2]} << 8 | size_t{data[3]} << 16);
    write("a.dsk", data + 4, first);
    write("b.dsk", data + 4 + first, size - 4 - first);
    args = {"tod88", "--merge", "--force", "a.dsk", "b.dsk", "-o", "out.d88"};
  } else {
    write("in.dsk", data, size);
  }
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const int status = ProgramMain(static_cast<int>(args.size()), argv.data());
  Check(status == 0 || status == 1, "the status is 0 or 1");
  for (const auto& entry : fs::directory_iterator(work)) {
    const std::string name = entry.path().filename().string();
    Check(name == "in.dsk" || name == "a.dsk" || name == "b.dsk" || name == "out.d88",
          "no temporary file is left");
  }
  if (fs::exists("out.d88")) {
    d88::D88File reader;
    Check(reader.Open("out.d88") && reader.ImageCount() >= 1, "what tod88 writes is a D88 file");
    if (merge) {
      Check(reader.ImageCount() == 1, "--merge writes one disk image");
    } else if (status == 0) {
      d88::D88File input;
      Check(input.Open("in.dsk"), "the input opens again");
      const info::Survey written = info::SurveyFile(reader);
      const info::Survey read = info::SurveyFile(input);
      Check(written.images == read.images, "status 0: every disk image of the input written");
      for (size_t i = 0; i < read.conditions.size() && i < written.conditions.size(); ++i) {
        Check(!read.conditions[i].Whole() || written.conditions[i].Whole(),
              "status 0: a whole image is written whole");
      }
    }
    fs::remove("out.d88");
  }
  for (const char* input : {"in.dsk", "a.dsk", "b.dsk"}) fs::remove(input);
  fs::current_path(home);
  return 0;
}
