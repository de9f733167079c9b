// The small buttons of the inventory windows: close, statistics, game menu,
// combat, protection halo, attack mode and combat statistics.
#pragma once

#include "gumps/gump_widget.h"

class Actor;

class Checkmark_button : public Gump_button {
public:
    Checkmark_button(Gump *p, int px, int py);
    void activate() override; // closes the parent
};

class Heart_button : public Gump_button {
public:
    Heart_button(Gump *p, int px, int py);
    void activate() override;
};

class Disk_button : public Gump_button {
public:
    Disk_button(Gump *p, int px, int py);
    void activate() override;
};

class Combat_button : public Gump_button {
public:
    Combat_button(Gump *p, int px, int py);
    void activate() override;
    void paint() override; // shows the game window's combat flag
};

class Halo_button : public Gump_button {
public:
    Halo_button(Gump *p, int px, int py, Actor *a);
    void activate() override;

private:
    Actor *actor;
};

class Combat_mode_button : public Gump_button {
public:
    Combat_mode_button(Gump *p, int px, int py, Actor *a);
    void activate() override;

private:
    Actor *actor;
};

class Cstats_button : public Gump_button {
public:
    Cstats_button(Gump *p, int px, int py);
    void activate() override;
};
