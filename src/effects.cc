/*
 * Keeps the floating texts in a list, newest first, with at most one for each object, and asks the
 * window for a full repaint when an object's text is taken away.
 */
#include "effects.h"

#include <algorithm>

#include "gamewin.h"

void Effects_manager::add_item_text(const char *msg, Game_object *item) {
    if (!msg || find_item_text(item))
        return;
    texts.insert(texts.begin(), std::make_unique<Text_effect>(msg, item));
}

void Effects_manager::remove_item_text(Game_object *item) {
    auto it =
        std::find_if(texts.begin(), texts.end(), [item](const std::unique_ptr<Text_effect> &t) {
            return t->get_item() == item;
        });
    if (it == texts.end())
        return;
    // Erasing destroys the text, so pointers from find_item_text end here.
    texts.erase(it);
    if (owner)
        owner->set_all_dirty();
}

const Text_effect *Effects_manager::find_item_text(Game_object *item) const {
    for (const auto &t : texts)
        if (t->get_item() == item)
            return t.get();
    return nullptr;
}
