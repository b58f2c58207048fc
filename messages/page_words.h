// The words of the page, in English and in Japanese, beside the programs'
// own in the catalog. The page names each by a key ("result.title") and
// fills its places {1} to {9}; a key ending in ".one" is the form for a
// count of one, used where it exists.
#pragma once

#include <span>

namespace messages {

struct PageWord {
  const char* key;
  const char* english;
  const char* japanese;  // UTF-8
};

std::span<const PageWord> PageWords();

}  // namespace messages
