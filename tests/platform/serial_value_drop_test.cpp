#include "platform/serial/ValueDrop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using rt::Value;

// Waits for the worker to give up its share; the wait is long, as a loaded machine may be
// slow to run it, and the test fails if the share is never given up.
bool heldOnlyHere(const Value& v) {
    for (int i = 0; i < 2000 && v.isSharedInstance(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return !v.isSharedInstance();
}

TEST(ValueDrop, TheWorkerLetsGoOfWhatItIsGivenInTurn) {
    Value first = Value::object();
    first.set("history", Value::array({1, 2, 3}));
    Value second = Value::array({Value::object(), "text", 4.5});
    Value share = first;
    rt::dropLater(std::move(share));
    EXPECT_TRUE(share.isUndefined());
    rt::dropLater(second);
    EXPECT_TRUE(heldOnlyHere(second)); // given later, so the first went before it
    EXPECT_FALSE(first.isSharedInstance());
    // What is left is whole.
    EXPECT_EQ(first.get("history").at(2).asInt(), 3);
    EXPECT_EQ(second.at(1).asString(), "text");
}

TEST(ValueDrop, ABigTreeGoesWithoutTheCallerWaiting) {
    Value tree = Value::array();
    for (int i = 0; i < 20000; ++i) {
        Value record = Value::object();
        record.set("aRatherLongMemberName", i);
        record.set("amount", i * 0.5);
        tree.push(record);
    }
    Value witness = tree.at(19999);
    rt::dropLater(std::move(tree));
    EXPECT_TRUE(heldOnlyHere(witness));
    EXPECT_EQ(witness.getInt("aRatherLongMemberName"), 19999);
}

} // namespace
