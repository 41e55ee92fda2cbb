/*
 * Checks which effects a timeline draws at a position in the show, when the frame is cleared
 * first, and how the clock moves the position on. Effects that only log their calls stand in for
 * drawing, and the tests compare that shared log, which has to be emptied before each dispatch of
 * interest. The tests of whole frames run on the global timeline, timer and display, with a tick
 * source that advances by a fixed step at each reading, so elapsed times come out exact.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "display/display.h"
#include "platform/clock.h"
#include "timeline/timeline.h"

namespace {

// Records which effects were called, in order, with which position.
std::vector<std::string> g_calls;

class RecordingEffect : public DemoEffect {
public:
    explicit RecordingEffect(const char* name) : name_(name) {}
    void do_frame(double p) override { g_calls.push_back(std::string(name_) + "@" + std::to_string(p)); }
    const char* name_;
};

// Runs in place of do_frame for an entry added with it. The cast holds only for a RecordingEffect.
void special_operation(DemoEffect* effect, double) {
    g_calls.push_back(std::string(static_cast<RecordingEffect*>(effect)->name_) + "!special");
}

}  // namespace

TEST(SetWindow, ClampsOnlyTheOutsideEnds) {
    RecordingEffect e("e");
    // A start is raised to 0 but not lowered to 1, and an end is lowered to 1, so 1.2 to 1.5
    // becomes 1.2 to 1.0, a window no position can fall in. A NaN start becomes 0.
    const struct {
        double start, end, want_start, want_end;
    } cases[] = {
        {-0.5, 0.5, 0.0, 0.5}, {0.2, 1.5, 0.2, 1.0}, {1.2, 1.5, 1.2, 1.0},
        {0.7, 0.3, 0.7, 0.3},  {std::nan(""), 0.4, 0.0, 0.4},
    };
    for (const auto& c : cases) {
        e.set_window(c.start, c.end);
        EXPECT_EQ(e.start, c.want_start);
        EXPECT_EQ(e.end, c.want_end);
    }
}

TEST(Dispatch, CallsWindowsHoldingPInListOrderBoundsIncluded) {
    RecordingEffect a("a"), b("b"), c("c"), d("d");
    a.set_window(0.1, 0.2);
    b.set_window(0.0, 0.1);   // ends exactly at p
    c.set_window(0.1, 0.1);   // one point
    d.set_window(0.7, 0.3);   // start above end: never drawn
    Timeline t;
    timeline_add(&t, &b);
    timeline_add(&t, &a);
    timeline_add(&t, &d);
    timeline_add(&t, &c, special_operation);
    g_calls.clear();
    timeline_dispatch(&t, 0.1);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"b@0.100000", "a@0.100000", "c!special"}));

    g_calls.clear();
    // 0.5 lies between d's end and start, so this would catch a window whose ends had been swapped
    // into order.
    timeline_dispatch(&t, 0.5);
    EXPECT_TRUE(g_calls.empty());
}

TEST(Dispatch, WindowAboveOneIsNeverDrawnAndTheGapBetweenSectionsDrawsNeither) {
    RecordingEffect late("late"), left("left"), right("right");
    // The end is cut to 1.0 while the start stays at 1.2, so even the show's last position misses
    // it.
    late.set_window(1.2, 1.5);
    left.set_window(0.0399, 0.18989);
    right.set_window(0.18989999999999999, 0.24989);
    Timeline t;
    timeline_add(&t, &late);
    timeline_add(&t, &left);
    timeline_add(&t, &right);
    g_calls.clear();
    timeline_dispatch(&t, 1.0);
    // Falls between left's end at 0.18989 and right's start at about 0.1899.
    timeline_dispatch(&t, 0.189895);
    EXPECT_TRUE(g_calls.empty());
}

// Sections of a made-up show: one cleared inside its bounds, two cleared
// on to the next start (gaps included), the last to the end and beyond.
namespace {

constexpr ShowSection kTestSections[] = {
    {0.0, 0.1, CLEAR_NONE},     {0.1, 0.2, CLEAR_SECTION}, {0.25, 0.3, CLEAR_NONE},
    {0.35, 0.4, CLEAR_TO_NEXT}, {0.45, 0.5, CLEAR_NONE},   {0.6, 0.7, CLEAR_TO_NEXT},
};

// Resets the count first, so the sections replace the old ones instead of adding to them.
void use_test_sections(Timeline* t) {
    t->section_count = 0;
    for (const ShowSection& s : kTestSections) t->sections[t->section_count++] = s;
}

}  // namespace

TEST(ClearRule, SectionsClearInsideOrOnToTheNextStart) {
    Timeline t;
    use_test_sections(&t);
    // A section stays current until the next one starts, gaps included. std::nextafter gives the
    // neighbouring double, which tests each bound to the last bit.
    const struct {
        double p;
        bool cleared;
        int section;
    } cases[] = {
        {0.0, false, 0},
        {std::nextafter(0.1, 0.0), false, 0},
        {0.1, true, 1},
        {0.2, true, 1},
        {std::nextafter(0.2, 1.0), false, 1},  // the gap after a CLEAR_SECTION keeps the frame
        {0.25, false, 2},
        {std::nextafter(0.35, 0.0), false, 2},
        {0.35, true, 3},
        {0.42, true, 3},                        // the gap after a CLEAR_TO_NEXT is cleared
        {std::nextafter(0.45, 0.0), true, 3},
        {0.45, false, 4},
        {0.6, true, 5},
        {1.0, true, 5},
        {1.5, true, 5},                         // the last one clears on past the end
    };
    for (const auto& c : cases) {
        EXPECT_EQ(timeline_needs_clear(&t, c.p), c.cleared) << c.p;
        EXPECT_EQ(timeline_section_of(&t, c.p), c.section) << c.p;
    }
    Timeline empty;
    EXPECT_FALSE(timeline_needs_clear(&empty, 0.5));
    // With no sections the index is still 0, so 0 alone does not prove that a section exists.
    EXPECT_EQ(timeline_section_of(&empty, 0.5), 0);
}

TEST(Timer, FrameRateAfterTheWholeShow) {
    DemoTimer t;
    t.set_length(243.0);
    t.frames = 9720;
    t.elapsed_ms = 243000.0;
    // 9720 frames over 243 s is 40 a second.
    EXPECT_DOUBLE_EQ(t.frame_rate(), 40.0);
    EXPECT_DOUBLE_EQ(t.seconds(), 243.0);
}

class RenderFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        display_init_offscreen(320, 240);
        clock_ = FixedStepClock{1000, 100};
        // Must come before g_timer.start(), which takes its first reading from this clock.
        set_tick_source(fixed_step_ticks, &clock_);
        g_timeline.count = 0;
        use_test_sections(&g_timeline);
        g_position = 0.0;
        g_timer.set_length(243.0);
        g_timer.start();  // reads 1000
    }
    void TearDown() override {
        // The tick source points at a member of the fixture, so it is unhooked before the fixture
        // goes away.
        set_tick_source(nullptr, nullptr);
        g_timeline.count = 0;
        g_position = 0.0;
    }
    FixedStepClock clock_;
};

TEST_F(RenderFrameTest, FirstFrameSeesZeroThenPFollowsTheClock) {
    RecordingEffect e("e");
    timeline_add(&g_timeline, &e);
    g_calls.clear();
    render_frame();  // timer update reads 1100
    render_frame();  // reads 1200
    ASSERT_EQ(g_calls.size(), 2u);
    // A frame draws at the position left by the one before and only then reads the clock, so the
    // first sees 0 although 100 ms have passed by its end.
    EXPECT_EQ(g_calls[0], "e@0.000000");
    EXPECT_EQ(g_timer.frames, 2);
    EXPECT_DOUBLE_EQ(g_timer.elapsed_ms, 200.0);
    EXPECT_DOUBLE_EQ(g_position, 200.0 * 0.001 / 243.0);
}

TEST_F(RenderFrameTest, ClearsOnlyWhereTheRuleSays) {
    Canvas* fb = g_display.frame_buffer;
    canvas_clear(fb, 0x80);
    // Set by hand before each frame, because render_frame moves the position to the clock's time
    // afterwards. No effects are listed, so a changed pixel can only come from clearing.
    g_position = 0.3;  // a section that keeps the last frame
    render_frame();
    EXPECT_EQ(fb->pixels[0], 0x808080u);
    g_position = 0.38;
    render_frame();
    EXPECT_EQ(fb->pixels[0], 0u);
}

TEST_F(RenderFrameTest, TickCounterWrapDuringTheShowKeepsCounting) {
    // Assigning to clock_ changes the source already installed. 0xFFFFFF00 + 0x200 wraps to 0x100
    // in 32 bits, and the unsigned difference is still 0x200, or 512 ms.
    clock_ = FixedStepClock{0xFFFFFF00u, 0x200};
    g_timer.start();  // reads 0xFFFFFF00
    render_frame();   // reads 0x00000100 after the wrap
    EXPECT_DOUBLE_EQ(g_timer.elapsed_ms, 512.0);
}
