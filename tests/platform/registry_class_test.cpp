/*
 * Checks a registry that makes objects from a name and a type. add() stores a factory under a
 * name, create() runs it only if the type asked for is the one registered, and remove() frees the
 * name again. The small types below differ in title or size, so a test can tell which factory ran.
 */
#include "platform/core/ClassRegistry.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace {

struct Story {
    virtual ~Story() = default;
    virtual std::string title() const { return "base"; }
};
struct DesertStory : Story {
    std::string title() const override { return "desert"; }
};
struct Obstacle {
    int size = 3;
};

TEST(ClassRegistry, MakesByExactNameAndTypeOnly) {
    rt::ClassRegistry reg;
    EXPECT_TRUE(reg.add<Obstacle>("Obstacle"));
    // Registered as Story though the factory makes a DesertStory, so create<Story> finds it and
    // the virtual title() shows the derived object.
    EXPECT_TRUE(reg.add<Story>("DesertStory", [] { return std::make_shared<DesertStory>(); }));

    auto story = reg.create<Story>("DesertStory");
    ASSERT_TRUE(story);
    EXPECT_EQ(story->title(), "desert");
    EXPECT_NE(reg.create<Story>("DesertStory"), story); // a new instance each time
    EXPECT_EQ(reg.create<Obstacle>("Obstacle")->size, 3);
    EXPECT_TRUE(reg.createUntyped("Obstacle"));

    // Unknown names and mismatched types give nothing.
    for (const char* name : {"desertstory", "DesertStory ", "", "Obstac"})
        EXPECT_FALSE(reg.create<Story>(name)) << name;
    EXPECT_FALSE(reg.create<Obstacle>("DesertStory"));
    EXPECT_FALSE(reg.create<DesertStory>("DesertStory")); // registered as its base
    EXPECT_FALSE(reg.createUntyped("Nobody"));
}

TEST(ClassRegistry, FirstRegistrationStandsUntilRemoved) {
    rt::ClassRegistry reg;
    EXPECT_TRUE(reg.add<Story>("Main"));
    EXPECT_FALSE(reg.add<Story>("Main", [] { return std::make_shared<DesertStory>(); }));
    EXPECT_EQ(reg.create<Story>("Main")->title(), "base");
    EXPECT_FALSE(reg.add<Story>("", [] { return std::make_shared<Story>(); }));
    // An empty function is turned away at registration. Calling it later would throw.
    EXPECT_FALSE(reg.add<Story>("Empty", std::function<std::shared_ptr<Story>()>()));

    EXPECT_TRUE(reg.remove("Main"));
    EXPECT_FALSE(reg.has("Main"));
    EXPECT_FALSE(reg.remove("Main"));
    EXPECT_TRUE(reg.add<Story>("Main", [] { return std::make_shared<DesertStory>(); }));
    EXPECT_EQ(reg.create<Story>("Main")->title(), "desert");
}

} // namespace
