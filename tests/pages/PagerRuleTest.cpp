// The rule both pagers follow: button states and the page list's entry.
#include "pages/PagerRule.h"

#include <gtest/gtest.h>

namespace {

TEST(PagerRule, ButtonStatesAndListEntry) {
    const struct {
        int32_t pageNo, pageCount;
        bool first, previous, next, last;
        int32_t listed, current;
    } cases[] = {
        {0, 0, false, false, false, false, 0, -1}, // nothing shown
        {1, 0, false, false, false, false, 0, -1}, // an answer without items
        {1, 1, false, false, false, false, 1, 0},   {1, 2, false, false, true, true, 2, 0},
        {2, 2, true, true, false, false, 2, 1},     {2, 3, true, true, true, true, 3, 1},
        {4, 3, true, true, true, true, 3, -1}, // a page the search no longer has
        {1, -5, false, false, false, false, 0, -1},
    };
    for (const auto& c : cases) {
        const PagerState s = PagerFor(c.pageNo, c.pageCount);
        const auto at = std::to_string(c.pageNo) + "/" + std::to_string(c.pageCount);
        EXPECT_EQ(s.first, c.first) << at;
        EXPECT_EQ(s.previous, c.previous) << at;
        EXPECT_EQ(s.next, c.next) << at;
        EXPECT_EQ(s.last, c.last) << at;
        EXPECT_EQ(s.pageCount, c.listed) << at;
        EXPECT_EQ(s.currentIndex, c.current) << at;
    }
}

} // namespace
