/*
 * Plays effects and one looping music track through SDL_mixer, which is loaded only when a sound
 * is first wanted. Sound::open sets up the device and the channels; play and loop go through
 * start, which fetches a cached chunk, finds a free effects channel and returns it with its
 * generation number. SoundChannel compares that number with the channel's current one to know
 * whether its own playback is still there. All state sits in one Mixer and the generations array,
 * and SDL_mixer may be called only while audible is true.
 */
#include "platform/media/Sound.h"

#include "platform/core/SharedLibrary.h"
#include "platform/media/Library.h"
#include "platform/media/SoundSynth.h"
#include "platform/sdl/Sdl.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <memory>

#include <SDL_mixer.h>

namespace rt {

namespace {

// SDL_mixer and its codecs are opened with the first sound, not at start: a scripted or
// silent run never plays one.
struct MixApi {
    // Each pointer takes its type from the header's declaration, so the signatures cannot drift
    // apart. The leading :: is needed because the member has the same name as the function.
    decltype(&::Mix_OpenAudio) Mix_OpenAudio;
    decltype(&::Mix_CloseAudio) Mix_CloseAudio;
    decltype(&::Mix_AllocateChannels) Mix_AllocateChannels;
    decltype(&::Mix_ReserveChannels) Mix_ReserveChannels;
    decltype(&::Mix_GroupChannels) Mix_GroupChannels;
    decltype(&::Mix_GroupAvailable) Mix_GroupAvailable;
    decltype(&::Mix_ChannelFinished) Mix_ChannelFinished;
    decltype(&::Mix_LoadWAV_RW) Mix_LoadWAV_RW;
    decltype(&::Mix_FreeChunk) Mix_FreeChunk;
    decltype(&::Mix_Volume) Mix_Volume;
    decltype(&::Mix_SetPanning) Mix_SetPanning;
    decltype(&::Mix_PlayChannel) Mix_PlayChannel;
    decltype(&::Mix_HaltChannel) Mix_HaltChannel;
    decltype(&::Mix_Playing) Mix_Playing;
};

// The static runs the load once, and a null result is remembered too. Sound::open tests for null
// before anything goes through mix().
const MixApi* mixLibrary() {
    static const MixApi* loaded =
        openApi<MixApi>("libSDL2_mixer-2.0.so.0", "the game stays silent", [](SharedLibrary& lib, MixApi& api) {
            lib.bind(api.Mix_OpenAudio, "Mix_OpenAudio");
            lib.bind(api.Mix_CloseAudio, "Mix_CloseAudio");
            lib.bind(api.Mix_AllocateChannels, "Mix_AllocateChannels");
            lib.bind(api.Mix_ReserveChannels, "Mix_ReserveChannels");
            lib.bind(api.Mix_GroupChannels, "Mix_GroupChannels");
            lib.bind(api.Mix_GroupAvailable, "Mix_GroupAvailable");
            lib.bind(api.Mix_ChannelFinished, "Mix_ChannelFinished");
            lib.bind(api.Mix_LoadWAV_RW, "Mix_LoadWAV_RW");
            lib.bind(api.Mix_FreeChunk, "Mix_FreeChunk");
            lib.bind(api.Mix_Volume, "Mix_Volume");
            lib.bind(api.Mix_SetPanning, "Mix_SetPanning");
            lib.bind(api.Mix_PlayChannel, "Mix_PlayChannel");
            lib.bind(api.Mix_HaltChannel, "Mix_HaltChannel");
            lib.bind(api.Mix_Playing, "Mix_Playing");
        });
    return loaded;
}

// Only once the device is open, which needed the library.
const MixApi& mix() { return *mixLibrary(); }

// Channel 0 is for music, which leaves 31 effects that can sound at once.
constexpr int channelCount = 32;
constexpr int musicChannel = 0; // reserved; effects use the rest
constexpr int effectsGroup = 1;

// Bumped by the mixer whenever a channel ends, so a handle can tell its own playback
// from a later one on the same channel.
std::atomic<std::uint64_t> generations[channelCount];

// Called by SDL_mixer, possibly from its audio thread, which is why the counters are atomic. It
// only counts, as mixer functions must not be called from this callback.
void channelFinished(int channel) {
    if (channel >= 0 && channel < channelCount) generations[channel].fetch_add(1);
}

// opened means that opening was tried, audible that it worked. A chunk's entry also holds its
// SoundData, so the address used as key cannot pass to another sound while the entry exists.
// Chunks stay until shutdown.
struct Mixer {
    bool opened = false;
    bool audible = false;
    std::map<const SoundData*, std::pair<std::shared_ptr<const SoundData>, Mix_Chunk*>> chunks;
    std::shared_ptr<const SoundData> music;
    std::string musicName;
    double musicVolume = 1;
};

Mixer& mixer() {
    static Mixer m;
    return m;
}

// NaN is caught first because clamp would let it through, and converting it to an integer is
// undefined.
double clamp01(double v) { return std::isnan(v) ? 0 : std::clamp(v, 0.0, 1.0); }

int mixVolume(double volume) { return int(std::floor(clamp01(volume) * MIX_MAX_VOLUME + 0.5)); }

// SDL_mixer converts a WAV image to the device's format for us.
Mix_Chunk* makeChunk(const SoundData& data) {
    // Two bytes a sample. 100 samples make 200 bytes of data after a 44-byte header, and the RIFF
    // size field holds 236, the 244 in all less its first 8.
    std::uint32_t bytes = std::uint32_t(data.samples.size() * 2);
    std::vector<std::uint8_t> wav;
    wav.reserve(44 + bytes);
    auto text = [&](const char* t) { wav.insert(wav.end(), t, t + 4); };
    // Writes the low byte first, as WAV requires, whatever the machine's own byte order.
    auto put = [&](std::uint32_t v, int size) {
        for (int i = 0; i < size; ++i) wav.push_back(std::uint8_t(v >> (8 * i)));
    };
    text("RIFF");
    put(36 + bytes, 4);
    text("WAVE");
    text("fmt ");
    put(16, 4);
    put(1, 2); // PCM
    put(1, 2); // mono
    put(SoundData::sampleRate, 4);
    put(SoundData::sampleRate * 2, 4);
    put(2, 2);
    put(16, 2);
    text("data");
    put(bytes, 4);
    for (std::int16_t v : data.samples) put(std::uint16_t(v), 2);
    // The final 1 has SDL_mixer close the stream. The chunk has its own converted samples, so wav
    // may go when this returns.
    return mix().Mix_LoadWAV_RW(sdlApi().SDL_RWFromConstMem(wav.data(), int(wav.size())), 1);
}

// Null for an unknown or empty sound, or when conversion fails; a failure is not cached, so the
// next call tries again. Call it only while audible, as makeChunk needs the library.
Mix_Chunk* chunkFor(const std::string& name) {
    Mixer& m = mixer();
    std::shared_ptr<const SoundData> data = Library::shared().sound(name);
    if (!data || data->samples.empty()) return nullptr;
    auto it = m.chunks.find(data.get());
    if (it == m.chunks.end()) {
        Mix_Chunk* chunk = makeChunk(*data);
        if (!chunk) return nullptr;
        it = m.chunks.emplace(data.get(), std::make_pair(data, chunk)).first;
    }
    return it->second.second;
}

void setVolumePan(int channel, double volume, double pan) {
    mix().Mix_Volume(channel, mixVolume(volume));
    double p = std::isnan(pan) ? 0 : std::clamp(pan, -1.0, 1.0);
    // Panning only lowers the far side: pan 0 gives 255 and 255, and pan 0.5 gives 128 on the left
    // and 255 on the right.
    mix().Mix_SetPanning(channel, std::uint8_t(std::floor(std::min(1.0, 1 - p) * 255 + 0.5)),
                         std::uint8_t(std::floor(std::min(1.0, 1 + p) * 255 + 0.5)));
}

// The channel and its playback's generation; channel -1 when nothing plays.
std::pair<int, std::uint64_t> start(const std::string& name, double volume, double pan, bool looping) {
    const std::pair<int, std::uint64_t> none{-1, 0};
    Sound::open();
    if (!mixer().audible) return none;
    Mix_Chunk* chunk = chunkFor(name);
    if (!chunk) return none;
    int channel = mix().Mix_GroupAvailable(effectsGroup);
    if (channel < 0) return none; // every channel busy: the sound is dropped
    // Volume and pan go on before the first sample plays.
    setVolumePan(channel, volume, pan);
    // -1 repeats without end, 0 plays once.
    if (mix().Mix_PlayChannel(channel, chunk, looping ? -1 : 0) < 0) return none;
    return {channel, generations[channel].load()};
}

} // namespace

// Halting makes the mixer call channelFinished, so the generation moves on and every copy of the
// handle goes dead.
void SoundChannel::stop() {
    if (playing()) mix().Mix_HaltChannel(channel_);
}

bool SoundChannel::playing() const {
    // The order guards the calls: a default handle must not index the array, and without a device
    // there may be no library to ask. The generation then rules out a later sound on the same
    // channel.
    return channel_ >= 0 && mixer().audible && generations[channel_].load() == generation_ &&
           mix().Mix_Playing(channel_);
}

void SoundChannel::setVolumeAndPan(double volume, double pan) {
    if (playing()) setVolumePan(channel_, volume, pan);
}

SoundChannel Sound::play(const std::string& name, double volume, double pan) {
    auto [channel, generation] = start(name, volume, pan, false);
    return channel < 0 ? SoundChannel() : SoundChannel(channel, generation);
}

SoundChannel Sound::loop(const std::string& name, double volume, double pan) {
    auto [channel, generation] = start(name, volume, pan, true);
    return channel < 0 ? SoundChannel() : SoundChannel(channel, generation);
}

void Sound::playMusic(const std::string& name, double volume) {
    open();
    Mixer& m = mixer();
    // The same name alone is not enough: a track that is no longer playing is started again.
    if (name == m.musicName && musicPlaying()) {
        setMusicVolume(volume);
        return;
    }
    // The old track is forgotten before the new one is looked up, so an unknown name or a failed
    // start leaves no music, and musicPlaying says false.
    stopMusic();
    m.musicVolume = clamp01(volume);
    std::shared_ptr<const SoundData> data = Library::shared().sound(name);
    if (!data || data->samples.empty()) return;
    if (m.audible) {
        Mix_Chunk* chunk = chunkFor(name);
        // Set before playing, so the track does not begin at the previous track's volume.
        mix().Mix_Volume(musicChannel, mixVolume(m.musicVolume));
        if (!chunk || mix().Mix_PlayChannel(musicChannel, chunk, -1) < 0) return;
    }
    m.musicName = name;
    m.music = data;
}

void Sound::setMusicVolume(double volume) {
    Mixer& m = mixer();
    // Kept even without a device, so musicVolume reports what was last asked for.
    m.musicVolume = clamp01(volume);
    if (m.audible) mix().Mix_Volume(musicChannel, mixVolume(m.musicVolume));
}

double Sound::musicVolume() { return mixer().musicVolume; }

void Sound::stopMusic() {
    Mixer& m = mixer();
    if (m.audible) mix().Mix_HaltChannel(musicChannel);
    m.music.reset();
    m.musicName.clear();
}

// Without audio the track counts as playing from playMusic to stopMusic, so the game's
// fades and switches behave the same on a machine without sound.
bool Sound::musicPlaying() {
    Mixer& m = mixer();
    return m.music && (!m.audible || mix().Mix_Playing(musicChannel));
}

void Sound::open(bool silent) {
    Mixer& m = mixer();
    if (m.opened) return;
    // Set before anything can fail, so a failed or silent opening is not tried again until
    // shutdown. To keep a run silent, open(true) must therefore come before the first sound.
    m.opened = true;
    // Tested left to right: silent loads no library, and sdlApi is used only once SDL is known to
    // be there.
    if (silent || !sdlLibrary() || !mixLibrary() || sdlApi().SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    if (mix().Mix_OpenAudio(SoundData::sampleRate, AUDIO_S16SYS, 2, 1024) != 0) {
        sdlApi().SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    mix().Mix_AllocateChannels(channelCount);
    mix().Mix_ReserveChannels(1);
    // Channels 1 to 31 form the group that start searches, so an effect never takes the music's
    // channel.
    mix().Mix_GroupChannels(1, channelCount - 1, effectsGroup);
    mix().Mix_ChannelFinished(channelFinished);
    m.audible = true;
}

bool Sound::audible() { return mixer().audible; }

void Sound::shutdown() {
    Mixer& m = mixer();
    if (m.audible) {
        // Everything is halted before the chunks are freed, since a playing channel still reads
        // its chunk, and the chunks go before the device closes.
        mix().Mix_HaltChannel(-1);
        mix().Mix_ChannelFinished(nullptr);
        for (auto& [key, entry] : m.chunks) mix().Mix_FreeChunk(entry.second);
        mix().Mix_CloseAudio();
        sdlApi().SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    // Handles from before must never reach a channel of the next device.
    for (auto& g : generations) g.fetch_add(1);
    // Clears opened, so the next sound opens the device afresh, and puts the music volume back to
    // 1. The generations are not reset, as old handles still compare against them.
    m = Mixer();
}

} // namespace rt
