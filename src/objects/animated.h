// World objects of animated or sounding shapes. Each owns an animator,
// which comes with the animation clients of the time queue.
#pragma once

#include "objects/ifixobj.h"
#include "objects/iregobj.h"
#include "objects/terrobj.h"

class Animator;

class Animated_object : public Terrain_game_object {
public:
    using Terrain_game_object::Terrain_game_object;

protected:
    Animator *animator = nullptr;
};

class Animated_ifix_object : public Ifix_game_object {
public:
    using Ifix_game_object::Ifix_game_object;

protected:
    Animator *animator = nullptr;
};

class Animated_ireg_object : public Ireg_game_object {
public:
    using Ireg_game_object::Ireg_game_object;

protected:
    Animator *animator = nullptr;
};
