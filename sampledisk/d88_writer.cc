#include "sampledisk/d88_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace d88 {

std::vector<uint8_t> EncodeImage(const DiskImage& image) {
  std::vector<uint8_t> bytes(D88Header::kSize, 0);
  std::copy_n(image.name.begin(), std::min<size_t>(image.name.size(), D88Header::kNameLength),
              bytes.begin() + D88Header::kNameOffset);
  bytes[D88Header::kWriteProtectOffset] = image.writeProtect;
  bytes[D88Header::kMediaTypeOffset] = image.mediaType;
  for (const auto& [track, records] : image.tracks) {
    WriteLe32(&bytes[static_cast<size_t>(D88Header::kTrackTableOffset + 4 * track)],
              static_cast<uint32_t>(bytes.size()));
    for (const SectorRecord& record : records) {
      const SectorHeader header = SectorHeader::Of(
          record.id, static_cast<uint32_t>(records.size()), record.density, record.deletedMark,
          record.status, static_cast<uint32_t>(record.data.size()));
      bytes.insert(bytes.end(), std::begin(header.bytes), std::end(header.bytes));
      bytes.insert(bytes.end(), record.data.begin(), record.data.end());
    }
  }
  WriteLe32(&bytes[D88Header::kDiskSizeOffset],
            image.diskSize != 0 ? image.diskSize : static_cast<uint32_t>(bytes.size()));
  return bytes;
}

std::vector<uint8_t> EncodeFile(const std::vector<DiskImage>& images) {
  std::vector<uint8_t> file;
  for (const DiskImage& image : images) {
    const std::vector<uint8_t> bytes = EncodeImage(image);
    file.insert(file.end(), bytes.begin(), bytes.end());
  }
  return file;
}

std::vector<uint8_t> SectorText(int32_t imageNumber, SectorId id, int32_t size) {
  constexpr size_t kLine = 32;
  std::vector<uint8_t> data;
  data.reserve(static_cast<size_t>(size));
  for (int32_t line = 0; static_cast<int32_t>(data.size()) < size; ++line) {
    // "image 3 C16 H0 R4 N3     line 05": the sector on the left, the line
    // number on the right, spaces between, so that no line ends in a space.
    char where[kLine];
    std::snprintf(where, sizeof where, "image %d C%02u H%u R%u N%u", imageNumber, id.c, id.h, id.r,
                  id.n);
    char number[16];
    std::snprintf(number, sizeof number, "line %02d", line);
    std::string text = where;
    text.resize(std::max(text.size() + 1, kLine - 1 - std::strlen(number)), ' ');
    text += number;
    text.resize(kLine - 1);  // a long image number or ID cuts the line number short
    text += '\n';
    const size_t take = std::min(kLine, static_cast<size_t>(size) - data.size());
    data.insert(data.end(), text.begin(), text.begin() + static_cast<long>(take));
  }
  return data;
}

DiskImage StandardImage(int32_t imageNumber, const std::string& name, int32_t cylinders,
                        int32_t sectorsPerTrack, uint8_t n) {
  DiskImage image;
  image.name = name;
  for (int32_t c = 0; c < cylinders; ++c) {
    for (int32_t h = 0; h < 2; ++h) {
      std::vector<SectorRecord>& records = image.tracks[c * 2 + h];
      for (int32_t r = 1; r <= sectorsPerTrack; ++r) {
        const SectorId id{static_cast<uint8_t>(c), static_cast<uint8_t>(h), static_cast<uint8_t>(r),
                          n};
        records.push_back({id, SectorText(imageNumber, id, 128 << n)});
      }
    }
  }
  return image;
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written =
      bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

}  // namespace d88
