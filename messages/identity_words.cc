#include "messages/identity_words.h"

#include <string_view>
#include <vector>

#include "messages/catalog.h"

namespace messages {

namespace {

constexpr WhatWords kWhats[] = {
    // NFD r0 のディスクイメージ
    {"an NFD r0 disk image",
     "NFD r0 "
     "\xE3\x81\xAE\xE3\x83\x87\xE3\x82\xA3\xE3\x82\xB9\xE3\x82\xAF\xE3\x82\xA4\xE3\x83\xA1\xE3\x83"
     "\xBC\xE3\x82\xB8"},
    // NFD r1 のディスクイメージ
    {"an NFD r1 disk image",
     "NFD r1 "
     "\xE3\x81\xAE\xE3\x83\x87\xE3\x82\xA3\xE3\x82\xB9\xE3\x82\xAF\xE3\x82\xA4\xE3\x83\xA1\xE3\x83"
     "\xBC\xE3\x82\xB8"},
    // Virtual98 の FDD ディスクイメージ
    {"a Virtual98 FDD disk image",
     "Virtual98 \xE3\x81\xAE FDD "
     "\xE3\x83\x87\xE3\x82\xA3\xE3\x82\xB9\xE3\x82\xAF\xE3\x82\xA4\xE3\x83\xA1\xE3\x83\xBC\xE3\x82"
     "\xB8"},
    // DIM のディスクイメージ
    {"a DIM disk image",
     "DIM "
     "\xE3\x81\xAE\xE3\x83\x87\xE3\x82\xA3\xE3\x82\xB9\xE3\x82\xAF\xE3\x82\xA4\xE3\x83\xA1\xE3\x83"
     "\xBC\xE3\x82\xB8"},
    // IMD のディスクイメージ
    {"an IMD disk image",
     "IMD "
     "\xE3\x81\xAE\xE3\x83\x87\xE3\x82\xA3\xE3\x82\xB9\xE3\x82\xAF\xE3\x82\xA4\xE3\x83\xA1\xE3\x83"
     "\xBC\xE3\x82\xB8"},
    // TeleDisk のイメージ
    {"a TeleDisk image", "TeleDisk \xE3\x81\xAE\xE3\x82\xA4\xE3\x83\xA1\xE3\x83\xBC\xE3\x82\xB8"},
    // TeleDisk のイメージ (圧縮)
    {"a TeleDisk image (compressed)",
     "TeleDisk \xE3\x81\xAE\xE3\x82\xA4\xE3\x83\xA1\xE3\x83\xBC\xE3\x82\xB8 "
     "(\xE5\x9C\xA7\xE7\xB8\xAE)"},
    // HFE のディスクイメージ
    {"an HFE disk image",
     "HFE "
     "\xE3\x81\xAE\xE3\x83\x87\xE3\x82\xA3\xE3\x82\xB9\xE3\x82\xAF\xE3\x82\xA4\xE3\x83\xA1\xE3\x83"
     "\xBC\xE3\x82\xB8"},
    // HFE v3 のディスクイメージ
    {"an HFE v3 disk image",
     "HFE v3 "
     "\xE3\x81\xAE\xE3\x83\x87\xE3\x82\xA3\xE3\x82\xB9\xE3\x82\xAF\xE3\x82\xA4\xE3\x83\xA1\xE3\x83"
     "\xBC\xE3\x82\xB8"},
    // CPC の DSK ディスクイメージ
    {"a CPC DSK disk image",
     "CPC \xE3\x81\xAE DSK "
     "\xE3\x83\x87\xE3\x82\xA3\xE3\x82\xB9\xE3\x82\xAF\xE3\x82\xA4\xE3\x83\xA1\xE3\x83\xBC\xE3\x82"
     "\xB8"},
    // CPC の拡張 DSK ディスクイメージ
    {"an extended CPC DSK disk image",
     "CPC \xE3\x81\xAE\xE6\x8B\xA1\xE5\xBC\xB5 DSK "
     "\xE3\x83\x87\xE3\x82\xA3\xE3\x82\xB9\xE3\x82\xAF\xE3\x82\xA4\xE3\x83\xA1\xE3\x83\xBC\xE3\x82"
     "\xB8"},
    // PNG 画像
    {"a PNG image", "PNG \xE7\x94\xBB\xE5\x83\x8F"},
    // JPEG 画像
    {"a JPEG image", "JPEG \xE7\x94\xBB\xE5\x83\x8F"},
    // GIF 画像
    {"a GIF image", "GIF \xE7\x94\xBB\xE5\x83\x8F"},
    // BMP 画像
    {"a BMP image", "BMP \xE7\x94\xBB\xE5\x83\x8F"},
    // zip アーカイブ
    {"a zip archive", "zip \xE3\x82\xA2\xE3\x83\xBC\xE3\x82\xAB\xE3\x82\xA4\xE3\x83\x96"},
    // 空の zip アーカイブ
    {"an empty zip archive",
     "\xE7\xA9\xBA\xE3\x81\xAE zip \xE3\x82\xA2\xE3\x83\xBC\xE3\x82\xAB\xE3\x82\xA4\xE3\x83\x96"},
    // gzip のファイル
    {"a gzip file", "gzip \xE3\x81\xAE\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB"},
    // 7-Zip アーカイブ
    {"a 7-Zip archive", "7-Zip \xE3\x82\xA2\xE3\x83\xBC\xE3\x82\xAB\xE3\x82\xA4\xE3\x83\x96"},
    // RAR アーカイブ
    {"a RAR archive", "RAR \xE3\x82\xA2\xE3\x83\xBC\xE3\x82\xAB\xE3\x82\xA4\xE3\x83\x96"},
    // LZH アーカイブ
    {"an LZH archive", "LZH \xE3\x82\xA2\xE3\x83\xBC\xE3\x82\xAB\xE3\x82\xA4\xE3\x83\x96"},
    // tar アーカイブ
    {"a tar archive", "tar \xE3\x82\xA2\xE3\x83\xBC\xE3\x82\xAB\xE3\x82\xA4\xE3\x83\x96"},
    // PDF 文書
    {"a PDF document", "PDF \xE6\x96\x87\xE6\x9B\xB8"},
    // Linux のプログラム
    {"a Linux program",
     "Linux \xE3\x81\xAE\xE3\x83\x97\xE3\x83\xAD\xE3\x82\xB0\xE3\x83\xA9\xE3\x83\xA0"},
    // Windows のプログラム
    {"a Windows program",
     "Windows \xE3\x81\xAE\xE3\x83\x97\xE3\x83\xAD\xE3\x82\xB0\xE3\x83\xA9\xE3\x83\xA0"},
    // UTF-32 のテキストファイル
    {"a UTF-32 text file",
     "UTF-32 "
     "\xE3\x81\xAE\xE3\x83\x86\xE3\x82\xAD\xE3\x82\xB9\xE3\x83\x88\xE3\x83\x95\xE3\x82\xA1\xE3\x82"
     "\xA4\xE3\x83\xAB"},
    // UTF-16 のテキストファイル
    {"a UTF-16 text file",
     "UTF-16 "
     "\xE3\x81\xAE\xE3\x83\x86\xE3\x82\xAD\xE3\x82\xB9\xE3\x83\x88\xE3\x83\x95\xE3\x82\xA1\xE3\x82"
     "\xA4\xE3\x83\xAB"},
    // テキストファイル
    {"a text file",
     "\xE3\x83\x86\xE3\x82\xAD\xE3\x82\xB9\xE3\x83\x88\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83"
     "\xAB"},
    // FDI のディスクイメージ (PC-98)
    {"an FDI disk image (PC-98)",
     "FDI "
     "\xE3\x81\xAE\xE3\x83\x87\xE3\x82\xA3\xE3\x82\xB9\xE3\x82\xAF\xE3\x82\xA4\xE3\x83\xA1\xE3\x83"
     "\xBC\xE3\x82\xB8 (PC-98)"},
    // HDI のハードディスクイメージ (PC-98)
    {"an HDI hard-disk image (PC-98)",
     "HDI "
     "\xE3\x81\xAE\xE3\x83\x8F\xE3\x83\xBC\xE3\x83\x89\xE3\x83\x87\xE3\x82\xA3\xE3\x82\xB9\xE3\x82"
     "\xAF\xE3\x82\xA4\xE3\x83\xA1\xE3\x83\xBC\xE3\x82\xB8 (PC-98)"},
    // C64 のディスクイメージ (D64)
    {"a C64 disk image (D64)",
     "C64 "
     "\xE3\x81\xAE\xE3\x83\x87\xE3\x82\xA3\xE3\x82\xB9\xE3\x82\xAF\xE3\x82\xA4\xE3\x83\xA1\xE3\x83"
     "\xBC\xE3\x82\xB8 (D64)"},
    // Amiga のディスクイメージ (ADF)
    {"an Amiga disk image (ADF)",
     "Amiga "
     "\xE3\x81\xAE\xE3\x83\x87\xE3\x82\xA3\xE3\x82\xB9\xE3\x82\xAF\xE3\x82\xA4\xE3\x83\xA1\xE3\x83"
     "\xBC\xE3\x82\xB8 (ADF)"},
    // FAT のブートセクタ
    {"a FAT boot sector",
     "FAT \xE3\x81\xAE\xE3\x83\x96\xE3\x83\xBC\xE3\x83\x88\xE3\x82\xBB\xE3\x82\xAF\xE3\x82\xBF"},
    // PC-98 の IPL
    {"a PC-98 IPL", "PC-98 \xE3\x81\xAE IPL"},
};

std::string Japanese(std::string_view english) {
  for (const WhatWords& what : kWhats) {
    if (english == what.english) return what.japanese;
  }
  return std::string(english);
}

std::string Hex(uint8_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return std::string("0x") + kDigits[value >> 4] + kDigits[value & 0xF];
}

}  // namespace

std::span<const WhatWords> Whats() { return kWhats; }

std::string IdentityWords(const d88::Identity& identity) {
  if (Current() != Language::kJapanese) return d88::Words(identity);
  using d88::Kind;
  const std::string size = identity.size >= 0 ? d88::Thousands(identity.size) : "";
  switch (identity.kind) {
    case Kind::kD88:
      return {};
    case Kind::kD88Damaged:
      return Words(Id::kWordsDamaged,
                   {std::to_string(identity.tableOutside), std::to_string(identity.tableEntries)});
    case Kind::kShort:
      if (!identity.what.empty()) return Words(Id::kWordsShortWhat, {Japanese(identity.what)});
      return Words(Id::kWordsShort, {size, size});
    case Kind::kZeros:
      return Words(Id::kWordsZeros, {size});
    case Kind::kFill:
      if (identity.layoutCount == 0) return Words(Id::kWordsFill, {size, Hex(identity.fill)});
      return Words(Id::kWordsBlank,
                   {size, Hex(identity.fill), d88::LayoutWords(*identity.layouts[0])});
    case Kind::kFormat:
    case Kind::kFile:
      return Words(Id::kWordsIs, {Japanese(identity.what)});
    case Kind::kRaw: {
      std::string layouts = identity.layoutCount > 0 ? d88::LayoutWords(*identity.layouts[0]) : "";
      for (int32_t i = 1; i < identity.layoutCount; ++i) {
        layouts = Words(Id::kWordsOr, {layouts, d88::LayoutWords(*identity.layouts[i])});
      }
      if (identity.boot != nullptr) {
        return Words(Id::kWordsRawBoot, {size, layouts, Japanese(identity.boot)});
      }
      return Words(Id::kWordsRaw, {size, layouts});
    }
    case Kind::kNoHeader:
      break;
  }
  if (identity.zeroHeader) return Words(Id::kWordsZeroHeader);
  if (identity.tableEntries > 0 && identity.tableOutside > std::max(1, identity.tableEntries / 8)) {
    return Words(Id::kWordsNonsenseTable, {identity.fields, std::to_string(identity.tableOutside),
                                           std::to_string(identity.tableEntries)});
  }
  return Words(Id::kWordsNonsense, {identity.fields});
}

std::string NotesWords(const d88::FormatNotes& notes) {
  std::vector<std::string> parts;
  if (notes.idsImplied) parts.push_back(Words(Id::kNotesIdsImplied));
  if (notes.cutShortAfter >= 0) {
    parts.push_back(
        Words(Id::kNotesCutShortAfter, {Count(notes.cutShortAfter, Id::kLsTrackCount)}));
  }
  if (notes.cutShortIn >= 0) {
    parts.push_back(Words(Id::kLsCutShortIn, {std::to_string(notes.cutShortIn)}));
  }
  if (notes.leftOut > 0) {
    parts.push_back(Words(Id::kNotesLeftOut, {Count(notes.leftOut, Id::kLsTrackCount)}));
  }
  std::string text;
  for (const std::string& part : parts) {
    text = text.empty() ? part : Words(Id::kLsComma, {text, part});
  }
  return text;
}

namespace {

// The name of a format read here.
Id FormatId(d88::Format format) {
  switch (format) {
    case d88::Format::kNone:
    case d88::Format::kRaw:
      break;
    case d88::Format::kFdi:
      return Id::kFormatFdi;
    case d88::Format::kDim:
      return Id::kFormatDim;
    case d88::Format::kNfd0:
      return Id::kFormatNfd0;
    case d88::Format::kNfd1:
      return Id::kFormatNfd1;
    case d88::Format::kVfd:
      return Id::kFormatVfd;
    case d88::Format::kImd:
      return Id::kFormatImd;
    case d88::Format::kTeleDisk:
      return Id::kFormatTeleDisk;
    case d88::Format::kTeleDiskCompressed:
      return Id::kFormatTeleDiskCompressed;
  }
  return Id::kFormatRaw;
}

Id DamageId(d88::Damage damage) {
  switch (damage) {
    case d88::Damage::kNone:
      break;
    case d88::Damage::kSizeFitsNoLayout:
      return Id::kDamageSizeFitsNoLayout;
    case d88::Damage::kHeaderCutShort:
      return Id::kDamageHeaderCutShort;
    case d88::Damage::kGeometry:
      return Id::kDamageGeometry;
    case d88::Damage::kHeaderSizePastEnd:
      return Id::kDamageHeaderSizePastEnd;
    case d88::Damage::kDimMediaType:
      return Id::kDamageDimMediaType;
    case d88::Damage::kTooManySectors:
      return Id::kDamageTooManySectors;
    case d88::Damage::kCommentNeverEnds:
      return Id::kDamageCommentNeverEnds;
    case d88::Damage::kTrackHeader:
      return Id::kDamageTrackHeader;
    case d88::Damage::kRecordKind:
      return Id::kDamageRecordKind;
    case d88::Damage::kSectorSize:
      return Id::kDamageSectorSize;
    case d88::Damage::kSizeCodeTooLarge:
      return Id::kDamageSizeCodeTooLarge;
    case d88::Damage::kHeaderTooSmall:
      return Id::kDamageHeaderTooSmall;
    case d88::Damage::kSectorTableCutShort:
      return Id::kDamageSectorTableCutShort;
    case d88::Damage::kTrackTableCutShort:
      return Id::kDamageTrackTableCutShort;
    case d88::Damage::kTrackPastEnd:
      return Id::kDamageTrackPastEnd;
    case d88::Damage::kTrackTooMany:
      return Id::kDamageTrackTooMany;
    case d88::Damage::kSectorEntriesCutShort:
      return Id::kDamageSectorEntriesCutShort;
    case d88::Damage::kDiagnosticsCutShort:
      return Id::kDamageDiagnosticsCutShort;
    case d88::Damage::kCommentCutShort:
      return Id::kDamageCommentCutShort;
    case d88::Damage::kDecodesTooLarge:
      return Id::kDamageDecodesTooLarge;
    case d88::Damage::kSectorUndecodable:
      return Id::kDamageSectorUndecodable;
    case d88::Damage::kOldCompression:
      return Id::kDamageOldCompression;
    case d88::Damage::kDecompressesTooLarge:
      return Id::kDamageDecompressesTooLarge;
    case d88::Damage::kTrackSizeCodeTooLarge:
      return Id::kDamageTrackSizeCodeTooLarge;
    case d88::Damage::kSectorOutside:
      return Id::kDamageSectorOutside;
  }
  return Id::kDamageTooManySectors;
}

}  // namespace

std::string FormatWords(const d88::FormatRead& read) {
  if (read.format == d88::Format::kNone) return Words(Id::kLsD88File);
  std::string text = Words(FormatId(read.format));
  if (!read.layout.empty()) text = Words(Id::kFormatOfLayout, {text, read.layout});
  const std::string notes = NotesWords(read.notes);
  return notes.empty() ? text : Words(Id::kLsComma, {text, notes});
}

std::string DamageWords(const d88::FormatDamage& damage) {
  if (damage.None()) return {};
  const auto value = [&damage](size_t i) { return std::to_string(damage.values[i]); };
  return Words(DamageId(damage.what), {value(0), value(1), value(2), value(3)});
}

std::string UnreadableWords(const d88::FormatRead& read) {
  if (read.format == d88::Format::kNone || read.model != nullptr) return {};
  const std::string what =
      Current() == Language::kJapanese ? Japanese(read.what) : std::string(read.what);
  return Words(Id::kCannotBeRead, {what, DamageWords(read.damage)});
}

}  // namespace messages
