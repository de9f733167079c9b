// Books, scrolls and signs: texts growing with their marks, paging, and
// the sign's lines.
#include <gtest/gtest.h>

#include "engine/game.h"
#include "gumps/sign_gump.h"
#include "gumps/text_gump.h"
#include "support/world/world_fixture.h"

namespace {

class Text_gumps : public ::testing::Test {
protected:
    void SetUp() override { w.build(); }
    World_fixture w;
};

TEST_F(Text_gumps, AddedTextsAreJoinedByALineBreakUnlessAPageEnds) {
    struct Case {
        std::vector<const char *> parts;
        const char *text;
    };
    const Case cases[] = {
        {{"A"}, "A"},
        {{"A", "B"}, "A~B"},
        {{"A*", "B"}, "A*B"},
        {{"A", "", "B"}, "A~~B"},
    };
    for (const Case &c : cases) {
        Scroll_gump s;
        for (const char *p : c.parts)
            s.add_text(p);
        EXPECT_EQ(s.get_text(), c.text);
    }
}

TEST_F(Text_gumps, PagesEndAtPageBreaks) {
    Scroll_gump s;
    s.add_text("one*two");
    s.paint();
    EXPECT_EQ(s.get_page_start(), 0);
    EXPECT_EQ(s.get_next_page_start(), 4); // past the '*'
    ASSERT_TRUE(s.next_page());
    EXPECT_EQ(s.get_page_start(), 4);
    EXPECT_EQ(s.get_next_page_start(), 7);
    EXPECT_FALSE(s.next_page());
    EXPECT_EQ(s.get_page_start(), 4);
}

TEST_F(Text_gumps, ABookTurnsBothPagesAtOnce) {
    struct Case {
        const char *text;
        int next; // after the first two pages
    };
    const Case cases[] = {
        {"left", 4},              // the right page stays empty
        {"left*right", 10},       // both pages shown
        {"left*right*third", 11}, // the third waits for the next turn
    };
    for (const Case &c : cases) {
        Book_gump b;
        b.add_text(c.text);
        b.paint();
        EXPECT_EQ(b.get_next_page_start(), c.next) << c.text;
        EXPECT_EQ(b.next_page(), c.next < static_cast<int>(std::string(c.text).size())) << c.text;
    }
}

TEST_F(Text_gumps, AnEmptyTextHasNoFurtherPage) {
    Scroll_gump s;
    s.paint();
    EXPECT_FALSE(s.next_page());
}

TEST_F(Text_gumps, SignLinesAreSpelledOutOnlyForAReader) {
    EXPECT_EQ(Sign_gump::transliterate("(ING"), "THING");
    EXPECT_EQ(Sign_gump::transliterate("()*+,|az{"), "THEENGEAST AZ[");
    EXPECT_EQ(Sign_gump::transliterate("AB1-"), "AB1-");
    Sign_gump sign(0, 3);
    sign.set_line(0, "(ING"); // nobody reads it: no avatar
    sign.set_line(3, "past the end");
    sign.set_line(-1, "before");
    EXPECT_EQ(sign.get_line(0), "(ING");
    EXPECT_EQ(sign.get_line(1), "");
    EXPECT_EQ(sign.get_num_lines(), 3);
}

TEST_F(Text_gumps, ASignOfAnUnknownShapeUsesTheShapesOwnBox) {
    // Every gump shape of the fixture is 60 x 40 with its origin top left.
    Sign_gump sign(5, 2);
    EXPECT_EQ(sign.get_object_area().x, 0);
    EXPECT_EQ(sign.get_object_area().y, 0);
    EXPECT_EQ(sign.get_object_area().w, 60);
    EXPECT_EQ(sign.get_object_area().h, 40);
    EXPECT_EQ(sign.on_button(sign.get_x() + 30, sign.get_y() + 30), nullptr);
}

} // namespace
