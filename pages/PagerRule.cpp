/*
 * Works out the pager for a result page: the zero-based current page and which of its four links
 * apply.
 */
#include "pages/PagerRule.h"

PagerState PagerFor(int32_t pageNo, int32_t pageCount) {
    PagerState s;
    s.pageCount = pageCount > 0 ? pageCount : 0;
    // A page number outside 1 to pageCount gives -1; page 3 of 2 pages has no current index.
    s.currentIndex = pageNo >= 1 && pageNo <= s.pageCount ? pageNo - 1 : -1;
    if (s.pageCount <= 1) return s;
    s.first = s.previous = pageNo != 1;
    s.next = s.last = pageNo != s.pageCount;
    return s;
}
