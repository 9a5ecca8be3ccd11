// The identity of a search: which filter-bar conditions make two searches the
// same search.
#pragma once

#include <string>
#include <string_view>

// Lowercase hexadecimal MD5 of the nine filter values joined without
// separators ("%s%s%s%s%d%d%d%d%d"), taken over the text's GBK bytes (GB18030
// for characters GBK lacks). Text arguments are UTF-8.
std::string TabKey(std::string_view keyword, std::string_view category, std::string_view startPrice,
                   std::string_view endPrice, int sortIndex, int startCreditIndex, int endCreditIndex,
                   int areaIndex, bool guarantee);
