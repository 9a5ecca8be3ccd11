/*
 * Derives a search's identity by joining the nine filter values as text and hashing the
 * GBK-encoded result to hex MD5.
 */
#include "search/TabKey.h"

#include "service/Md5.h"
#include "service/Text.h"

std::string TabKey(std::string_view keyword, std::string_view category, std::string_view startPrice,
                   std::string_view endPrice, int sortIndex, int startCreditIndex, int endCreditIndex,
                   int areaIndex, bool guarantee) {
    std::string text;
    text.append(keyword).append(category).append(startPrice).append(endPrice);
    // The guarantee flag counts as 1 or 0, so sort 2, credits 0 and 5, area 3, guaranteed appends
    // "20531".
    for (int v : {sortIndex, startCreditIndex, endCreditIndex, areaIndex, guarantee ? 1 : 0})
        text += std::to_string(v);
    return Md5Hex(Utf8ToGbkOrGb18030(text));
}
