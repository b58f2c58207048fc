// Fuzz target for the readers of the other formats. The first byte picks
// the format (and for a raw image its layout); the rest is the file. Every
// reader must read within the file and its bounds, and a model read must
// serve the bytes of a D88 image: the same bytes however they are read, no
// byte past its size, a header that Identify takes for a D88 image, and
// tracks that the D88 reader walks.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "diskimage/d88_file.h"
#include "diskimage/formats/formats.h"
#include "diskimage/identify.h"

namespace {

void Check(bool holds, const char* what) {
  if (!holds) {
    std::fprintf(stderr, "format_fuzz: %s\n", what);
    std::abort();
  }
}

constexpr d88::What kFormats[] = {
    d88::What::kRawImage, d88::What::kFdi,      d88::What::kDim,
    d88::What::kNfd0,     d88::What::kNfd1,     d88::What::kVfd,
    d88::What::kImd,      d88::What::kTeleDisk, d88::What::kTeleDiskCompressed,
};
constexpr size_t kFormatCount = sizeof kFormats / sizeof kFormats[0];

// Small layouts, so that a small input is a whole raw image of one.
const d88::RawLayout kLayouts[] = {
    {1, 1, 1, 128, "one sector"},
    {2, 2, 4, 256, "two cylinders"},
    {3, 1, 5, 1024, "one side"},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  d88::MemorySource file(data + 1, static_cast<int64_t>(size - 1));
  d88::Identity identity;
  identity.kind = d88::Kind::kFormat;
  identity.format = kFormats[data[0] % kFormatCount];
  identity.what = d88::What::kText;
  identity.layouts[0] = &kLayouts[(data[0] / kFormatCount) % 3];
  identity.layoutCount = 1;
  const d88::FormatRead read = d88::ReadFormat(file, identity);
  if (read.model == nullptr) {
    Check(!read.damage.None(), "a file not read says why");
    return 0;
  }
  d88::DiskModel& model = *read.model;
  const int64_t served = model.Size();
  Check(served >= d88::D88Header::kSize && served <= model.ImageSize(),
        "the model serves a header, and no more than its image");

  // Its first bytes (an image of compressed sectors may be far larger than
  // the file) read whole, then in pieces of changing size: the same bytes.
  const int64_t checked = std::min<int64_t>(served, int64_t{4} << 20);
  std::vector<uint8_t> whole(static_cast<size_t>(checked));
  const d88::ReadResult all = model.ReadAt(0, whole.data(), checked);
  Check(!all.failed && all.count == checked, "the model serves its bytes");
  uint8_t past[16];
  Check(model.ReadAt(served, past, sizeof past).count == 0, "no byte past its size");
  std::vector<uint8_t> piece(4096);
  for (int64_t at = 0, step = 1; at < checked; at += step, step = step * 3 % 4093 + 1) {
    const int64_t want = std::min<int64_t>(step, checked - at);
    const d88::ReadResult got = model.ReadAt(at, piece.data(), want);
    Check(got.count == want && std::equal(piece.begin(), piece.begin() + want, whole.begin() + at),
          "a read in pieces gives the same bytes");
  }
  Check(d88::Identify(model, 0, served).IsD88(), "the served header is a D88 image's");

  d88::D88File reader;
  Check(reader.Open(model), "the model opens as a D88 file");
  Check(reader.ImageCount() >= 1 && reader.SelectImage(0), "its image selects");
  std::vector<d88::SectorHeader> headers(300);
  for (int32_t t = 0; t < d88::D88File::kTrackCount; ++t) {
    if (!reader.HasTrack(t)) continue;
    d88::TrackWalk walk;
    const int32_t count = reader.ReadSectorHeaders(t, headers.data(), 300, &walk);
    Check(count >= 0 && count <= 300, "a track walk stores no more than asked");
  }
  return 0;
}
