// A game named on the command line: built exactly as the second part.
#pragma once

#include "games/qmgame.h"

class DEV_Game : public QM_Game {
public:
    DEV_Game() = default;
    ~DEV_Game() override = default;
};
