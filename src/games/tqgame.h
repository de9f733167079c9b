// The first game part's game-type class: its shape names, resources and
// fonts, its start view and the screens the main menu calls.
#pragma once

#include <memory>

#include "engine/game.h"

class TQ_Game : public Game {
public:
    // Registers the part's names; a missing "<STATIC>/endshape.flx" throws.
    TQ_Game();
    ~TQ_Game() override;

    void play_intro() override;
    void play_endgame(bool success) override;
    void draw_menu_backdrop() override;
    void show_credits() override;
    void show_quotes() override;
    bool create_character(Vga_file *menu_shapes) override;
    int start_view_tile_x() override { return 1024; }
    int start_view_tile_y() override { return 2176; }
    void show_no_saved_game() override;

    // Whether the first part's data and its engine archive are there; each
    // is reported on the standard output.
    static bool is_installed();

private:
    std::unique_ptr<Vga_file> sequence_shapes;
};
