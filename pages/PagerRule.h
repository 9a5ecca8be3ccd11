// The one rule of both pagers (result tabs and seller shop): which of the four
// buttons work and which page the list shows, for a page of a page count.
#pragma once

#include <cstdint>

struct PagerState {
    bool first = false;        // first page
    bool previous = false;     // previous page
    bool next = false;         // next page
    bool last = false;         // last page
    int32_t pageCount = 0;     // the list holds the pages 1 to pageCount
    int32_t currentIndex = -1; // the list entry of the page, -1 when it has none
};

// With fewer than two pages nothing moves; on the first page only forward, on
// the last only backward, in between both.
PagerState PagerFor(int32_t pageNo, int32_t pageCount);
