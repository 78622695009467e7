#include "Core/HeldFlag.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace pole {
namespace {

TEST(HeldFlag, IsOnWhileAnyHoldLivesAndAMovedHoldCountsOnce) {
    HeldFlag flag;
    EXPECT_FALSE(flag);
    {
        HeldFlag::Hold outer = flag.hold();
        {
            const HeldFlag::Hold nested = flag.hold();
            EXPECT_TRUE(flag);
        }
        EXPECT_TRUE(flag) << "the nested hold lowered the outer one's flag";

        HeldFlag::Hold moved = std::move(outer);
        outer.release();  // a moved-from hold holds nothing
        EXPECT_TRUE(flag);
        moved.release();
        moved.release();  // once only
        EXPECT_FALSE(flag);

        std::vector<HeldFlag::Hold> holds;
        for (int i = 0; i < 3; ++i) holds.push_back(flag.hold());
        holds.erase(holds.begin());
        EXPECT_TRUE(flag);
        holds.front() = HeldFlag::Hold();  // assigning over a hold lets it go
        EXPECT_TRUE(flag);
        holds.clear();
        EXPECT_FALSE(flag);
    }
    EXPECT_FALSE(flag);
}

}  // namespace
}  // namespace pole
