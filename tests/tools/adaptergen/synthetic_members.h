// Small classes for the generated member entries' tests: each member records
// the object it ran on and the words it was given, so a test sees whether an
// entry reached the right object with its arguments in order.
#pragma once

#include "hosting/types.h"

struct MemberTrace {
    const void* object = nullptr;
    u32 words[6] = {};
    int count = 0;  // members run
    int destroyed = 0;
    int constructed = 0;
};
MemberTrace& member_trace();

struct TestBase {
    u32 seat;
    u32 tag;
};

// A class whose second base does not start at the object's first byte.
struct TestWidget {
    u32 seat;
    u32 pad[3];
    TestBase second;  // at byte 16
    s32 value;

    void Reset();
    s32 Behavior();
    s32 TakeOne(u32 a);
    s32 TakeTwo(u32 a, u32 b);
    s32 TakeThree(u32 a, u32 b, u32 c);
    s32 TakeFour(u32 a, u32 b, u32 c, u32 d);
    s32 TakeFive(u32 a, u32 b, u32 c, u32 d, u32 e);
    s32 TakeSix(u32 a, u32 b, u32 c, u32 d, u32 e, u32 f);
    u64 Wide() const;
    float Ratio() const;
    u8 IsReady();
    u8 IsInState(u32 state);
    u8 Matches(u32 a, u32 b, u32 c);
    u16 Angle();
    s32 ValueFromSecond();
    // Members written as static functions of the object, as the game classes
    // write their constructors.
    static s32 Configure(TestWidget* widget, u32 a, u32 b);
    static void Construct(TestWidget* widget);
    // Members known only by their cartridge names (the build table's rows).
    s32 func_0201c3a8(u32 a, u32 b);
    u8 func_0201c3f0();
    // Reverse members: their bodies are the free functions below.
    s32 Render();
    s32 SetBackwardTime(u32 frames);
    // Reverse members whose bodies take the second base's pointer.
    s32 RenderSecond();
    s32 StepSecond(u32 frames);
    // A truth value handed back in a whole word: only its low byte counts.
    u32 ReadyWord();
    TestWidget();
    ~TestWidget();
};

// Bodies of the reverse members (the object first).
s32 test_widget_render(TestWidget* widget);
s32 test_widget_set_backward_time(TestWidget* widget, u32 frames);
s32 test_base_render(TestBase* second);
s32 test_base_step(TestBase* second, u32 frames);
// A destructor that is a free function.
void test_widget_destroy(TestWidget* widget);
