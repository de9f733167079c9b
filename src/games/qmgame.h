// The second game part's game-type class: its shape names, resources and
// fonts, its start view and the screens the main menu calls.
#pragma once

#include "engine/game.h"

class QM_Game : public Game {
public:
    QM_Game();
    ~QM_Game() override = default;

    void play_intro() override;
    void play_endgame(bool success) override;
    void draw_menu_backdrop() override;
    void show_credits() override;
    void show_quotes() override;
    bool create_character(Vga_file *menu_shapes) override;
    int start_view_tile_x() override { return 400; }
    int start_view_tile_y() override { return 2480; }
    void show_no_saved_game() override;

    // Whether the second part's data and its engine archive are there; each
    // is reported on the standard output.
    static bool is_installed();
};
