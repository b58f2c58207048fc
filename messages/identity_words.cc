/*
 * Turns the facts that the d88 code gathers about a file (its identity, notes on how it was read,
 * the damage that stopped it) into sentences from the message catalog. Private switches map enum
 * values to message Ids; the public functions choose a wording, render the inner phrases first and
 * hand them to an outer message as its places, which leaves word order to the catalog. FormatWords
 * builds on NotesWords, and UnreadableWords on WhatWords and DamageWords. No state is kept here
 * between calls, and an empty result from the identity, notes or damage functions means there is
 * nothing to say.
 */
#include "messages/identity_words.h"

#include <string_view>
#include <vector>

#include "messages/catalog.h"
#include "messages/numbers.h"
#include "platform/cp932.h"

namespace messages {

namespace {

// Maps a recognised kind to the message that names it. The switch has no default, so a compiler
// that checks enum switches can point out a newly added What that has no case here.
Id WhatId(d88::What what) {
  using d88::What;
  switch (what) {
    case What::kNone:
    case What::kCount:
    case What::kRawImage:
      break;
    case What::kNfd0:
      return Id::kWhatNfd0;
    case What::kNfd1:
      return Id::kWhatNfd1;
    case What::kVfd:
      return Id::kWhatVfd;
    case What::kDim:
      return Id::kWhatDim;
    case What::kImd:
      return Id::kWhatImd;
    case What::kTeleDisk:
      return Id::kWhatTeleDisk;
    case What::kTeleDiskCompressed:
      return Id::kWhatTeleDiskCompressed;
    case What::kHfe:
      return Id::kWhatHfe;
    case What::kHfeV3:
      return Id::kWhatHfeV3;
    case What::kCpcDsk:
      return Id::kWhatCpcDsk;
    case What::kCpcDskExtended:
      return Id::kWhatCpcDskExtended;
    case What::k86f:
      return Id::kWhat86f;
    case What::kTransCopy:
      return Id::kWhatTransCopy;
    case What::kScp:
      return Id::kWhatScp;
    case What::kMfi:
      return Id::kWhatMfi;
    case What::kPri:
      return Id::kWhatPri;
    case What::kPsi:
      return Id::kWhatPsi;
    case What::kCopyQm:
      return Id::kWhatCopyQm;
    case What::kDcp:
      return Id::kWhatDcp;
    case What::kDip:
      return Id::kWhatDip;
    case What::kFdi:
      return Id::kWhatFdi;
    case What::kHdi:
      return Id::kWhatHdi;
    case What::kC64Disk:
      return Id::kWhatC64Disk;
    case What::kAmigaDisk:
      return Id::kWhatAmigaDisk;
    case What::kPng:
      return Id::kWhatPng;
    case What::kJpeg:
      return Id::kWhatJpeg;
    case What::kGif:
      return Id::kWhatGif;
    case What::kBmp:
      return Id::kWhatBmp;
    case What::kZip:
      return Id::kWhatZip;
    case What::kEmptyZip:
      return Id::kWhatEmptyZip;
    case What::kGzip:
      return Id::kWhatGzip;
    case What::kSevenZip:
      return Id::kWhatSevenZip;
    case What::kRar:
      return Id::kWhatRar;
    case What::kLzh:
      return Id::kWhatLzh;
    case What::kTar:
      return Id::kWhatTar;
    case What::kPdf:
      return Id::kWhatPdf;
    case What::kLinuxProgram:
      return Id::kWhatLinuxProgram;
    case What::kWindowsProgram:
      return Id::kWhatWindowsProgram;
    case What::kUtf32Text:
      return Id::kWhatUtf32Text;
    case What::kUtf16Text:
      return Id::kWhatUtf16Text;
    case What::kText:
      return Id::kWhatText;
  }
  // Reached by kNone, kCount and kRawImage, and by a value outside the enum: whatever has no name
  // of its own is called a raw image.
  return Id::kWhatRawImage;
}

// What converts a disk image of a format not read here into one that is;
// kCount where nothing need be said.
Id AdviceId(d88::What what) {
  using d88::What;
  // Unlike WhatId this has a default, so a kind added to What gets no advice until it is listed
  // here. Callers compare the result with kCount before using it, since kCount stands for "no
  // advice" and not for a message.
  switch (what) {
    case What::kScp:
    case What::kHfe:
    case What::kHfeV3:
      return Id::kAdviseSignal;
    case What::k86f:
    case What::kMfi:
    case What::kDcp:
    case What::kDip:
      return Id::kAdviseNoTool;
    case What::kTransCopy:
    case What::kPsi:
      return Id::kAdvisePce;
    case What::kPri:
      return Id::kAdvisePri;
    case What::kCopyQm:
    case What::kCpcDsk:
    case What::kCpcDskExtended:
      return Id::kAdviseDskconv;
    case What::kZip:
    case What::kGzip:
    case What::kSevenZip:
    case What::kRar:
    case What::kLzh:
    case What::kTar:
      return Id::kAdviseUnpack;
    default:
      return Id::kCount;
  }
}

}  // namespace

// "disk name, write-protect byte 0x55 and media byte 0x4E"
std::string FieldWords(const d88::Identity& identity) {
  // The order of these tests is the order in which the fields are listed. With the name and media
  // bits set, two phrases are collected and Listed joins them as "A and B". The protect and media
  // phrases also show the byte that was found.
  std::vector<std::string> wrong;
  if (identity.fields & d88::kFieldName) wrong.push_back(Words(Id::kFieldName));
  if (identity.fields & d88::kFieldReserved) wrong.push_back(Words(Id::kFieldReserved));
  if (identity.fields & d88::kFieldProtect) {
    wrong.push_back(Words(Id::kFieldProtect, {messages::HexNumber(identity.protectByte)}));
  }
  if (identity.fields & d88::kFieldMedia) {
    wrong.push_back(Words(Id::kFieldMedia, {messages::HexNumber(identity.mediaByte)}));
  }
  if (identity.fields & d88::kFieldSize) wrong.push_back(Words(Id::kFieldSize));
  if (identity.fields & d88::kFieldRecords) wrong.push_back(Words(Id::kFieldRecords));
  return Listed(wrong);
}

std::string WhatWords(d88::What what) { return Words(WhatId(what)); }

// Chooses the sentence by identity.kind and, within a kind, from the more specific wording to the
// more general. Each case returns except kNoHeader, which leaves the switch for the header checks
// at the end.
std::string IdentityWords(const d88::Identity& identity) {
  using d88::Kind;
  // A negative size is rendered as empty text rather than as a negative number.
  const std::string size = identity.size >= 0 ? messages::Thousands(identity.size) : "";
  switch (identity.kind) {
    case Kind::kD88:
      // A sound D88 file needs no words, so the caller gets an empty string.
      return {};
    case Kind::kD88Damaged:
      return Words(Id::kWordsDamaged,
                   {std::to_string(identity.tableOutside), std::to_string(identity.tableEntries)});
    case Kind::kShort:
      if (identity.what != d88::What::kNone) {
        return Words(Id::kWordsShortWhat, {WhatWords(identity.what)});
      }
      // The size goes in twice: as the number that selects the singular or plural form, and as the
      // formatted text that fills {1}.
      return Words(Id::kWordsShort, identity.size, {size});
    case Kind::kZeros:
      // With an end mark, zeros are worded just as another fill byte is under kFill: as padding,
      // with the byte shown.
      if (identity.endMark) {
        return Words(Id::kWordsPadding, {size, messages::HexNumber(identity.fill)});
      }
      return Words(Id::kWordsZeros, {size});
    case Kind::kFill:
      if (identity.endMark) {
        return Words(Id::kWordsPadding, {size, messages::HexNumber(identity.fill)});
      }
      // This test must stay ahead of the next return, which dereferences layouts[0]; with a count
      // of 0 there is no layout to name.
      if (identity.layoutCount == 0)
        return Words(Id::kWordsFill, {size, messages::HexNumber(identity.fill)});
      // Only the first layout is named, even where layoutCount is greater than 1.
      return Words(Id::kWordsBlank, {size, messages::HexNumber(identity.fill),
                                     messages::LayoutWords(*identity.layouts[0])});
    case Kind::kFormat:
      if (const Id advice = AdviceId(identity.what); advice != Id::kCount) {
        // Both arguments are temporary strings, and Arg holds only a view of them. They live until
        // the end of this return statement, by which time Words has built its own string; Args
        // stored for later use would outlive what they point to.
        return Words(Id::kWordsIsAdvised, {WhatWords(identity.what), Words(advice)});
      }
      return Words(Id::kWordsIs, {WhatWords(identity.what)});
    case Kind::kFile:
      if (const Id advice = AdviceId(identity.what); advice != Id::kCount) {
        return Words(Id::kWordsIsAdvised, {WhatWords(identity.what), Words(advice)});
      }
      return Words(Id::kWordsIs, {WhatWords(identity.what)});
    case Kind::kRaw: {
      // A raw image can fit several layouts, so they are offered as alternatives: "A, B or C".
      const std::string layouts =
          Alternatives(messages::LayoutWords(identity.layouts, identity.layoutCount));
      if (identity.boot != d88::Boot::kNone) {
        // kNone was ruled out above, so the last branch takes any boot value other than kFat and
        // kHuBasic. A new Boot value would be worded as the PC-98 one unless it is added here.
        const Id boot = identity.boot == d88::Boot::kFat       ? Id::kBootFat
                        : identity.boot == d88::Boot::kHuBasic ? Id::kBootHuBasic
                                                               : Id::kBootPc98Ipl;
        return Words(Id::kWordsRawBoot, {size, layouts, Words(boot)});
      }
      return Words(Id::kWordsRaw, {size, layouts});
    }
    case Kind::kNoHeader:
      break;
  }
  // An all-zero header is reported before the table and the fields are considered, so it takes
  // precedence over both.
  if (identity.zeroHeader) return Words(Id::kWordsZeroHeader);
  // The table is mentioned only when more than an eighth of its entries point outside, and at
  // least two do. With 160 entries the limit is 160 / 8 = 20, so 21 are needed; with 5 entries 5 /
  // 8 is 0, which max raises to 1, so 2 are needed. Otherwise only the wrong fields are named.
  if (identity.tableEntries > 0 && identity.tableOutside > std::max(1, identity.tableEntries / 8)) {
    return Words(Id::kWordsNonsenseTable,
                 {FieldWords(identity), std::to_string(identity.tableOutside),
                  std::to_string(identity.tableEntries)});
  }
  return Words(Id::kWordsNonsense, {FieldWords(identity)});
}

// Collects a phrase for each note that applies, in a fixed order, then joins them. Fields that
// hold a position are tested with >= 0, because track 0 is a real place and a negative value means
// the note is absent; plain tallies are tested with > 0.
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
  if (notes.garbledIn >= 0) {
    parts.push_back(Words(Id::kNotesGarbledIn, {std::to_string(notes.garbledIn)}));
  }
  if (notes.crcMismatches > 0) {
    // Here the whole sentence varies with the number, so the number is passed both to select the
    // form and, as text, to fill {1}.
    parts.push_back(
        Words(Id::kNotesCrcMismatches, notes.crcMismatches, {std::to_string(notes.crcMismatches)}));
  }
  if (notes.leftOut > 0) {
    parts.push_back(Words(Id::kNotesLeftOut, {Count(notes.leftOut, Id::kLsTrackCount)}));
  }
  if (notes.retriesLeftOut > 0) {
    parts.push_back(
        Words(Id::kNotesRetries, notes.retriesLeftOut, {std::to_string(notes.retriesLeftOut)}));
  }
  if (notes.diagnosticsLeftOut > 0) {
    parts.push_back(Words(Id::kNotesDiagnostics, notes.diagnosticsLeftOut,
                          {std::to_string(notes.diagnosticsLeftOut)}));
  }
  if (notes.entryRestored >= 0) {
    parts.push_back(Words(Id::kNotesEntryRestored, {std::to_string(notes.entryRestored)}));
  }
  std::string text;
  for (const std::string& part : parts) {
    // The separator comes from the catalog, since it differs by language. The first part is taken
    // as it is; a, b and c are then joined as (a, b) and then ((a, b), c). The old text is read in
    // full before the assignment replaces it.
    text = text.empty() ? part : Words(Id::kLsComma, {text, part});
  }
  return text;
}

namespace {

// The name of a format read here.
Id FormatId(d88::What format) {
  // Kinds without a case here, kRawImage among them, are named as a raw image by the return below.
  switch (format) {
    default:
      break;
    case d88::What::kFdi:
      return Id::kFormatFdi;
    case d88::What::kDim:
      return Id::kFormatDim;
    case d88::What::kNfd0:
      return Id::kFormatNfd0;
    case d88::What::kNfd1:
      return Id::kFormatNfd1;
    case d88::What::kVfd:
      return Id::kFormatVfd;
    case d88::What::kImd:
      return Id::kFormatImd;
    case d88::What::kTeleDisk:
      return Id::kFormatTeleDisk;
    case d88::What::kTeleDiskCompressed:
      return Id::kFormatTeleDiskCompressed;
  }
  return Id::kFormatRaw;
}

// Gives the sentence for a kind of damage; DamageWords fills in its numbers. Without a default, a
// compiler that checks enum switches can report a Damage value that has no case.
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
    case d88::Damage::kHeaderCrc:
      return Id::kDamageHeaderCrc;
    case d88::Damage::kCommentCrc:
      return Id::kDamageCommentCrc;
    case d88::Damage::kTrackSizeCodeTooLarge:
      return Id::kDamageTrackSizeCodeTooLarge;
    case d88::Damage::kSectorOutside:
      return Id::kDamageSectorOutside;
  }
  return Id::kDamageTooManySectors;
}

}  // namespace

std::string FormatWords(const d88::FormatRead& read) {
  // kNone stands for the D88 format itself, which is described without layouts or notes.
  if (read.what == d88::What::kNone) return Words(Id::kLsD88File);
  std::string text = Words(FormatId(read.what));
  // When several layouts fit, all of them are named as alternatives, even if one was chosen in
  // read.layout; the single layout is given only when there is no such doubt.
  if (read.fittingCount > 1) {
    text = Words(Id::kFormatOfLayouts,
                 {text, Alternatives(messages::LayoutWords(read.fitting, read.fittingCount))});
  } else if (read.layout.has_value()) {
    text = Words(Id::kFormatOfLayout, {text, LayoutWords(*read.layout)});
  }
  // What the file lacks is said as its image's condition.
  const std::string words = NotesWords(read.notes.WithoutDamage());
  return words.empty() ? text : Words(Id::kLsComma, {text, words});
}

std::string DamageWords(const d88::FormatDamage& damage) {
  if (damage.None()) return {};
  const auto value = [&damage](size_t i) { return std::to_string(damage.values[i]); };
  // All four values are passed whatever the damage, and each sentence uses only the places it
  // contains. A message that needs a fifth number would need this list extended.
  return Words(DamageId(damage.what), {value(0), value(1), value(2), value(3)});
}

std::string UnreadableWords(const d88::FormatRead& read) {
  // Words are due only when the file is of another format and no model came of it; a D88 file or a
  // successful read gives an empty string.
  if (read.what == d88::What::kNone || read.model != nullptr) return {};
  return UnreadableWords(read.what, read.damage);
}

std::string UnreadableWords(d88::What what, const d88::FormatDamage& damage) {
  // The damage phrase is set inside the sentence, so the catalog's wording for it has to read as a
  // clause there and not as a sentence of its own.
  return Words(Id::kCannotBeRead, {WhatWords(what), DamageWords(damage)});
}

std::string QuotedDiskName(const std::string& name) {
  // One search covers both the empty name and the name of spaces, as each yields npos. It looks at
  // the raw bytes before decoding, so only the byte 0x20 counts as blank; a name of full-width
  // Shift_JIS spaces (0x81 0x40) is shown in quotes.
  if (name.find_first_not_of(' ') == std::string::npos) return Words(Id::kLsNoName);
  // Appended a piece at a time: GCC 12 warns of an overlap, falsely, in
  // "\"" + name + "\"".
  std::string quoted = "\"";
  quoted += platform::ShownName(name);
  return quoted += '"';
}

}  // namespace messages
