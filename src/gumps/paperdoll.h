// The paperdoll window as the actors see it: which spots have a picture
// of an object. TODO(gumps): the window and the reading of the game's
// paperdoll table; until a table is loaded no object has a record.
#pragma once

#include <map>
#include <set>
#include <tuple>

class Paperdoll_gump {
public:
    // Whether the paperdoll item table has a picture of the shape and frame
    // for the spot.
    static bool find_item_record(int shape, int frame, int spot) {
        return item_records.count({shape, frame, spot}) > 0 ||
               item_records.count({shape, -1, spot}) > 0;
    }
    // Records of the loaded table; frame -1 stands for every frame.
    static void add_item_record(int shape, int frame, int spot) {
        item_records.insert({shape, frame, spot});
    }
    static void clear_item_records() {
        item_records.clear();
        character_records.clear();
    }
    // Whether the character table has the shape; female tells its sex.
    static bool find_character_record(int shape, bool &female) {
        auto it = character_records.find(shape);
        if (it == character_records.end())
            return false;
        female = it->second;
        return true;
    }
    static void add_character_record(int shape, bool female) { character_records[shape] = female; }

private:
    static inline std::set<std::tuple<int, int, int>> item_records;
    static inline std::map<int, bool> character_records;
};
