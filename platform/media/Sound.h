#pragma once

#include <cstdint>
#include <string>

namespace rt {

// A playing sound. Copies refer to the same playback; once it has ended (or was
// stopped) the handle is dead and stop() does nothing, even if its mixer channel plays
// another sound by then. A default handle is dead.
class SoundChannel {
public:
    SoundChannel() = default;
    void stop();
    bool playing() const;
    // Replaces the volume (0..1) and pan (-1..1) of a sound still playing; clamped as in play.
    void setVolumeAndPan(double volume, double pan);

private:
    friend class Sound;
    SoundChannel(int channel, std::uint64_t generation) : channel_(channel), generation_(generation) {}
    int channel_ = -1;
    std::uint64_t generation_ = 0;
};

// Sound effects and one music track, from the library's sounds (Library::sound).
// The device opens on first use. Without audio (no device, or it fails to open) the
// sound is silent: every call succeeds and does nothing, and handles are dead.
class Sound {
public:
    // Plays once. volume 0..1, pan -1 (left) .. 1 (right); values outside are clamped.
    // An unknown sound plays nothing and gives a dead handle.
    static SoundChannel play(const std::string& name, double volume = 1, double pan = 0);
    // Plays over and over until stopped.
    static SoundChannel loop(const std::string& name, double volume = 1, double pan = 0);

    // The music track loops until stopped or replaced; playing the track that already
    // plays only sets its volume.
    static void playMusic(const std::string& name, double volume = 1);
    static void setMusicVolume(double volume);
    static double musicVolume();
    static void stopMusic();
    static bool musicPlaying();

    // Opens the device now; with silent set, stays silent. Does nothing when already open.
    static void open(bool silent = false);
    // True while a real device is open.
    static bool audible();
    // Stops everything, frees the sounds and closes the device (the next call reopens it).
    static void shutdown();
};

} // namespace rt
