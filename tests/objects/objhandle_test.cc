#include "objects/objhandle.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "objects/iregobj.h"

namespace {

std::unique_ptr<Ireg_game_object> make_object() {
    return std::make_unique<Ireg_game_object>(100, 0, 0, 0, 0);
}

TEST(Object_handle, EveryCopyLearnsOfTheDeletion) {
    auto obj = make_object();
    Object_handle<Ireg_game_object> a(obj.get());
    Object_handle<Ireg_game_object> b = a;
    Object_handle<> c;
    c = obj.get();
    Object_handle<Ireg_game_object> moved(std::move(b));
    EXPECT_EQ(a.get(), obj.get());
    EXPECT_EQ(c.get(), obj.get());
    EXPECT_EQ(moved.get(), obj.get());
    EXPECT_FALSE(b);

    obj.reset(); // deleted at once, as a monster is
    EXPECT_FALSE(a);
    EXPECT_EQ(c.get(), nullptr);
    EXPECT_EQ(moved.get(), nullptr);
}

TEST(Object_handle, HandlesDroppedBeforeTheObjectLeaveNothingBehind) {
    auto obj = make_object();
    {
        Object_handle<> a(obj.get());
        Object_handle<> b(obj.get());
        const Object_handle<> &same = a;
        a = same; // assigning a handle to itself keeps the reference
        EXPECT_EQ(a.get(), obj.get());
        b.reset();
        EXPECT_FALSE(b);
    }
    // A fresh handle after all were gone still works, and the leak checker
    // sees no cell left behind.
    Object_handle<> again(obj.get());
    EXPECT_EQ(again.get(), obj.get());
    obj.reset();
    EXPECT_FALSE(again);
    Object_handle<> none(nullptr);
    EXPECT_FALSE(none);
}

} // namespace
