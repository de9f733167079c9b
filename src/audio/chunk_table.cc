/*
 * Keeps each sound's chunk and samples alive until the mixer is done with them. A channel that
 * ends on the audio thread only moves its record from playing to the finished list; reap, called
 * from the engine's side, does the freeing. The static hooked pointer leads the mixer's callback
 * to one table at a time.
 */
#include "audio/chunk_table.h"

#include <SDL.h>

#include <utility>

Chunk_table::Chunk_table(int channels) : playing(static_cast<std::size_t>(channels), nullptr) {
    Chunk_table *none = nullptr;
    hooked.compare_exchange_strong(none, this);
}

Chunk_table::~Chunk_table() {
    Chunk_table *me = this;
    // Unhooking comes first, so that no channel ending later can add to the list once it has been
    // emptied.
    if (hooked.compare_exchange_strong(me, nullptr))
        Mix_ChannelFinished(nullptr);
    reap();
    for (Record *&rec : playing)
        if (rec) {
            free_record(rec);
            rec = nullptr;
        }
}

void Chunk_table::hook_mixer() {
    if (hooked.load() == this)
        Mix_ChannelFinished(&Chunk_table::finished_hook);
}

void Chunk_table::finished_hook(int channel) {
    if (Chunk_table *table = hooked.load(std::memory_order_acquire))
        table->channel_finished(channel);
}

void Chunk_table::attach(int channel, Record *rec) {
    playing[static_cast<std::size_t>(channel)] = rec;
    ++live_count;
}

int Chunk_table::play(Mix_Chunk *chunk, std::vector<unsigned char> samples, int repeat, int volume,
                      int angle) {
    reap();
    auto *rec = new Record{chunk, std::move(samples), nullptr};
    ++live_count;
    // The hook of this channel may run on the audio thread the moment the
    // chunk starts: the record is in place before the mixer moves on.
    SDL_LockAudio();
    const int channel = Mix_PlayChannelTimed(-1, chunk, repeat, -1);
    // A mixer with more channels than the table may pick one without a slot, such as channel 8 for
    // a table of 8. That channel is halted below before its samples are freed.
    const bool known = channel >= 0 && static_cast<std::size_t>(channel) < playing.size();
    if (known) {
        playing[static_cast<std::size_t>(channel)] = rec;
        Mix_Volume(channel, volume);
        Mix_SetPosition(channel, static_cast<Sint16>(angle), 0);
    }
    SDL_UnlockAudio();
    if (channel >= 0 && !known)
        Mix_HaltChannel(channel);
    if (!known) {
        free_record(rec);
        return -1;
    }
    return channel;
}

void Chunk_table::channel_finished(int channel) {
    if (channel < 0 || static_cast<std::size_t>(channel) >= playing.size())
        return;
    Record *rec = playing[static_cast<std::size_t>(channel)];
    if (!rec)
        return;
    playing[static_cast<std::size_t>(channel)] = nullptr;
    rec->next = finished.load(std::memory_order_relaxed);
    // A failed exchange reloads rec->next with the current head, so the loop needs no body.
    while (!finished.compare_exchange_weak(rec->next, rec, std::memory_order_release,
                                           std::memory_order_relaxed)) {
    }
}

void Chunk_table::reap() {
    // Takes the whole list in one step; records finished meanwhile start a new one.
    Record *rec = finished.exchange(nullptr, std::memory_order_acquire);
    while (rec) {
        Record *next = rec->next;
        free_record(rec);
        rec = next;
    }
}

void Chunk_table::free_record(Record *rec) {
    // A chunk over the engine's samples leaves them alone; they go with the
    // record, after the chunk.
    Mix_FreeChunk(rec->chunk);
    delete rec;
    --live_count;
}
