#include "ControllerFixture.h"

using MovesTest = ControllerTest;

TEST_F(MovesTest, PositionedMoves) {
    EXPECT_EQ(c->MoveTo(0, 1.5f), 0);
    EXPECT_TRUE(fake->moves.empty());  // no module call for the current position
    struct Case { int32_t target; int32_t step; };
    const Case cases[] = {{1, 2}, {3, 2}, {2, -2}, {600, 598}, {0, -600}};  // |delta| < 2 moves 2
    for (const auto& k : cases) {
        fake->moves.clear();
        EXPECT_EQ(c->MoveTo(k.target, 1.5f), 0);
        ASSERT_EQ(fake->moves.size(), 1u);
        EXPECT_EQ(fake->moves[0], k.step);
        EXPECT_EQ(c->carriagePosition, k.target);
    }
}

TEST_F(MovesTest, ReturnsHomeAndProfiles) {
    EXPECT_EQ(c->ReturnHome(1.5f), 0);
    EXPECT_EQ(Find("return"), fake->log.size());  // already at home: no move
    fake->y = 5000;
    EXPECT_EQ(c->ReturnHome(1.5f), 0);
    EXPECT_EQ(fake->y, 0);
    struct Case { uint16_t distance; int32_t steps; };
    const Case cases[] = {{5, -24}, {0, -2 * 15267}, {300, -600}};
    for (const auto& k : cases) {
        fake->y = 9000;
        fake->moves.clear();
        EXPECT_EQ(c->HomeWithProfile(k.distance, 2000, true, false), 0);
        ASSERT_EQ(fake->moves.size(), 1u);
        EXPECT_EQ(fake->moves[0], k.steps);
        EXPECT_EQ(c->carriagePosition, 0);
    }
}

TEST_F(MovesTest, HomingResultsAndSheetMoves) {
    c->lastError = PEL_ERR_PARAMETER;  // left by an earlier operation
    fake->y = 3000;
    EXPECT_EQ(c->FindHome(), 0);
    EXPECT_EQ(c->lastError, 0);
    fake->noHomeSensor = true;
    EXPECT_EQ(c->FindHome(), 1);
    EXPECT_EQ(c->lastError, PEL_ERR_HOME_SENSOR);
    EXPECT_EQ(c->HomeWithProfile(0, 2000, true, true), 1);  // moved, but the sensor never reports home
    fake->noHomeSensor = false;
    EXPECT_EQ(c->HomeForScan(false), 0);
    EXPECT_EQ(c->FeedSheet(), 1);  // the built-in module never reports the sheet moved
    EXPECT_EQ(c->EjectSheet(), 1);
}
