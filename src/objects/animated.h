// World objects of animated or sounding shapes. Each owns an animator,
// started by its first paint.
#pragma once

#include <memory>

#include "objects/animate.h"
#include "objects/ifixobj.h"
#include "objects/iregobj.h"
#include "objects/terrobj.h"

class Animated_object : public Terrain_game_object {
public:
    Animated_object(int shapenum, int framenum, unsigned tilex, unsigned tiley, unsigned lft = 0);
    void paint() override;
    Tile_position get_original_tile_position() override;
    Animator *get_animator() const { return animator.get(); }

protected:
    std::unique_ptr<Animator> animator;
};

class Animated_ifix_object : public Ifix_game_object {
public:
    Animated_ifix_object(int shapenum, int framenum, unsigned tilex, unsigned tiley,
                         unsigned lft = 0);
    void paint() override;
    // Silent and out of the time queue once off the map.
    void remove_this(bool keep = false) override;
    // Written with the frame of the present time.
    void write_ifix(DataSource *out) override;
    Tile_position get_original_tile_position() override;
    Animator *get_animator() const { return animator.get(); }

protected:
    std::unique_ptr<Animator> animator;
};

class Animated_ireg_object : public Ireg_game_object {
public:
    Animated_ireg_object(int shapenum, int framenum, unsigned tilex, unsigned tiley,
                         unsigned lft = 0);
    void paint() override;
    void remove_this(bool keep = false) override;
    void write_ireg(DataSource *out) override;
    Tile_position get_original_tile_position() override;
    Animator *get_animator() const { return animator.get(); }

protected:
    std::unique_ptr<Animator> animator;
};
