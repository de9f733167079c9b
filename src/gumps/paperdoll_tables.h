// The paperdoll tables: which picture shows a worn object, and which body,
// head and arms draw a character. One table of each per game part.
#pragma once

#include <vector>

// One row of an item table. A world shape of 0 ends a table.
struct Paperdoll_item_record {
    int world_shape;
    int world_frame; // -1: any frame
    int slot;        // the drawing slot the row serves
    int type;        // 7 headgear; in spot 3 the grip
    int gender;      // non-zero: one frame higher on a man
    int file;        // shape file of the picture
    int shape;       // -1: no picture
    int frame;
    int frame2; // variants 1 to 3
    int frame3;
    int frame4;
};

// One row of a character table. An actor shape of 0 ends a table.
struct Paperdoll_character_record {
    int actor_shape;
    int is_female;
    int head_file;
    int body_shape;
    int body_frame;
    int head_shape;
    int head_frame;
    int head_frame_helm; // under headgear of type 7
    int arms_shape;
    int arms_frame;
    int arms_frame_2h;    // grip 2
    int arms_frame_staff; // grip 3
};

class Paperdoll_tables {
public:
    // The running game part's tables, each ended by its zero row.
    static const Paperdoll_item_record *items();
    static const Paperdoll_character_record *characters();

    // Tables of a test in place of the game part's while it lives, empty
    // until rows are added.
    class Override {
    public:
        Override();
        ~Override();
        Override(const Override &) = delete;
        Override &operator=(const Override &) = delete;
        void add(const Paperdoll_item_record &row);
        void add(const Paperdoll_character_record &row);
        // A row that only tells that a picture exists.
        void add_item(int shape, int frame, int slot);
        void add_character(int shape, bool female);
        // Back to empty tables.
        void clear();

    private:
        std::vector<Paperdoll_item_record> item_rows;
        std::vector<Paperdoll_character_record> character_rows;
        Override *previous;
        friend class Paperdoll_tables;
    };

private:
    static inline Override *active = nullptr;
};
