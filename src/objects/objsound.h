// Sounds that world objects make while they are on screen: the sound of
// each shape, and one looping sound per sound number, held by the nearest
// object that makes it.
#pragma once

class Game_object;

// The shape's sound-effect number, or -1. The table is made at the first
// call of the run, for the game type and effects file in force then.
int get_shape_sfx(int shapenum);
// Starts, moves or (with stop) stops the looping sound for the object.
void play_object_sfx(Game_object *obj, int sound, bool stop);

class Positional_sfx {
public:
    explicit Positional_sfx(int s) : sound(s) {}
    // Places the sound at the object unless a nearer one holds it, and
    // starts, adjusts or stops the channel.
    void update(Game_object *object);
    // Halts the channel when the object holds the sound.
    void stop(Game_object *object);

    int get_sound() const { return sound; }
    int get_channel() const { return channel; }
    Game_object *get_object() const { return obj; }
    int get_distance() const { return distance; }
    int get_direction() const { return direction; }

private:
    int sound;
    int channel = -1;
    Game_object *obj = nullptr; // not owned
    int distance = 0;
    int direction = 0;
};

// The positional sound of a number, null when none was asked for yet.
Positional_sfx *find_object_sfx(int sound);
// For tests: forgets the table and the positional sounds, so that the next
// call starts afresh.
void forget_object_sfx();
