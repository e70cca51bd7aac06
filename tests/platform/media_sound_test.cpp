#include "platform/media/Sound.h"

#include "platform/media/Library.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

namespace {

using rt::Sound;
using rt::SoundChannel;

// Plays the fixture sounds ("Blip", a 50 ms tone, and "Hum", a loop) on the dummy driver.
class MediaSound : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        rt::Library::setShared(std::make_shared<rt::Library>(
            (std::filesystem::path(Q2_ROOT_DIR) / "tests" / "fixtures" / "media").string(), ""));
        Sound::shutdown();
    }
    void TearDown() override {
        Sound::shutdown();
        rt::Library::setShared(nullptr);
    }
};

bool waitFor(const std::function<bool()>& condition) {
    for (int i = 0; i < 200 && !condition(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return condition();
}

TEST_F(MediaSound, EffectsPlayEndAndStop) {
    Sound::open();
    ASSERT_TRUE(Sound::audible());
    SoundChannel blip = Sound::play("Blip", 0.5, -0.5);
    EXPECT_TRUE(blip.playing());
    EXPECT_TRUE(waitFor([&] { return !blip.playing(); })); // a one-shot ends by itself

    SoundChannel hum = Sound::loop("Hum", 1, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // longer than the loop
    EXPECT_TRUE(hum.playing());
    SoundChannel copy = hum;
    copy.stop();
    EXPECT_FALSE(hum.playing());
    hum.stop(); // twice is harmless

    EXPECT_FALSE(Sound::play("Nothing").playing());
    EXPECT_FALSE(SoundChannel().playing());
    SoundChannel().stop();
}

TEST_F(MediaSound, AnOldHandleNeverStopsALaterSoundOnItsChannel) {
    SoundChannel old = Sound::play("Blip");
    ASSERT_TRUE(waitFor([&] { return !old.playing(); }));
    // The freed channel is the first free one, so the loop takes it.
    SoundChannel hum = Sound::loop("Hum");
    old.stop();
    EXPECT_FALSE(old.playing());
    EXPECT_TRUE(hum.playing());
    hum.stop();
}

TEST_F(MediaSound, MusicLoopsWithAVolumeThatChangesWhilePlaying) {
    Sound::playMusic("Hum", 0.25);
    EXPECT_TRUE(Sound::musicPlaying());
    EXPECT_DOUBLE_EQ(Sound::musicVolume(), 0.25);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(Sound::musicPlaying());
    Sound::setMusicVolume(0.75);
    EXPECT_DOUBLE_EQ(Sound::musicVolume(), 0.75);
    Sound::setMusicVolume(3);
    EXPECT_DOUBLE_EQ(Sound::musicVolume(), 1);

    // Effects do not take the music's channel, however many play.
    for (int i = 0; i < 40; ++i) Sound::play("Blip");
    EXPECT_TRUE(Sound::musicPlaying());
    Sound::stopMusic();
    EXPECT_FALSE(Sound::musicPlaying());

    Sound::playMusic("Nothing");
    EXPECT_FALSE(Sound::musicPlaying());
}

TEST_F(MediaSound, WithoutAudioEverythingSucceedsSilently) {
    Sound::open(true);
    EXPECT_FALSE(Sound::audible());
    SoundChannel c = Sound::loop("Hum");
    EXPECT_FALSE(c.playing());
    c.stop();
    Sound::playMusic("Hum", 0.5);
    EXPECT_TRUE(Sound::musicPlaying()); // so the game's fades carry on as usual
    Sound::setMusicVolume(0.1);
    EXPECT_DOUBLE_EQ(Sound::musicVolume(), 0.1);
    Sound::stopMusic();
    EXPECT_FALSE(Sound::musicPlaying());
}

} // namespace
