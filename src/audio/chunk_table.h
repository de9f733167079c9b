// The chunks playing on the mixer's channels. The mixer tells of a channel
// that stopped from its own audio thread (or from inside a halt), where no
// mixer call is allowed: the hook only moves that channel's record onto a
// lock-free list, and the game thread frees what the list holds at its next
// sound request and at shutdown.
#pragma once

#include <SDL_mixer.h>

#include <atomic>
#include <cstddef>
#include <vector>

class Chunk_table {
public:
    // A chunk handed to the mixer and the samples it plays from when they
    // are the engine's (empty when the chunk owns its own).
    struct Record {
        Mix_Chunk *chunk = nullptr;
        std::vector<unsigned char> samples;
        Record *next = nullptr;
    };

    // Records for `channels` channels; the first table made is the one the
    // mixer's hook reaches until it is destroyed.
    explicit Chunk_table(int channels);
    ~Chunk_table();
    Chunk_table(const Chunk_table &) = delete;
    Chunk_table &operator=(const Chunk_table &) = delete;

    // Registers the finished hook with the mixer.
    void hook_mixer();
    // Plays the chunk once plus `repeat` times (-1 endless) on a free
    // channel at the volume and angle; the channel, or -1 when none was
    // free (the chunk and its samples are then freed).
    int play(Mix_Chunk *chunk, std::vector<unsigned char> samples, int repeat, int volume,
             int angle);
    // The mixer's hook: the channel stopped. Constant work, no allocation,
    // lock or mixer call.
    void channel_finished(int channel);
    // Frees the records of stopped channels (game thread).
    void reap();
    // Records not yet freed: playing or waiting on the list.
    int live() const { return live_count; }

    // For a record made outside play (benchmarks): puts it on a channel.
    void attach(int channel, Record *rec);

private:
    static void finished_hook(int channel);
    void free_record(Record *rec);

    static inline std::atomic<Chunk_table *> hooked{nullptr};
    std::vector<Record *> playing;
    std::atomic<Record *> finished{nullptr};
    int live_count = 0;
};
