/*
 * Runs the special effects and the floating texts, held in two linked lists with the newest at the
 * head. The manager owns what is added to it: removal takes an entry out of the time queue,
 * unlinks it and deletes it. A text queues itself when constructed, follows its object on each
 * event, and finally asks the manager to remove it. Painting only walks the lists, so changes on
 * screen depend on dirty areas being marked when something is added, moved or removed.
 */
#include "effects/effects.h"

#include "actors/actors.h"
#include "effects/weather.h"
#include "engine/gamewin.h"
#include "engine/ticks.h"
#include "objects/gameobj.h"
#include "shapes/shapeman.h"
#include "shapes/shapes.h"
#include "video/ibuf8.h"

namespace {
// Counted in events, which are one frame delay apart, not in units of time.
const int text_steps = 10;
}

Text_effect::Text_effect(const std::string &m, int tx, int ty) : msg(m), pos(tx, ty, 0) {
    init();
}

Text_effect::Text_effect(const std::string &m, Game_object *it)
    : msg(m), item(it), pos(text_tile(it)) {
    init();
}

Tile_position Text_effect::text_tile(Game_object *obj) {
    // Objects shown in a container's window take their place there once
    // gumps report object rectangles.
    Rectangle r = gwin->get_shape_rect(obj->get_outermost());
    return Tile_position(gwin->get_scrolltx() + r.x / c_tilesize,
                         gwin->get_scrollty() + r.y / c_tilesize, 0);
}

void Text_effect::init() {
    set_always(true);
    width = static_cast<int16_t>((sman ? sman->get_text_width(0, msg.c_str()) : 0) + 8);
    height = static_cast<int16_t>((sman ? sman->get_text_height(0) : 0) + 8);
    // Must follow the two size lines, because the dirty area is computed from width and height.
    add_dirty();
    gwin->get_tqueue()->add(Ticks::now(), this, 0);
    // A message between two at signs is shown between quotes.
    if (!msg.empty() && msg.front() == '@')
        msg.front() = '"';
    // Each end is tested separately, so "@Hi" gets only an opening quote.
    if (!msg.empty() && msg.back() == '@')
        msg.back() = '"';
}

// Leaves a margin of 8 pixels on every side: a text at x = 40 with width 50 marks 32 up to 98. It
// works from the current pos, so a move needs one call before and one after.
void Text_effect::add_dirty() {
    int x = (pos.tx - gwin->get_scrolltx()) * c_tilesize - 8;
    int y = (pos.ty - gwin->get_scrollty()) * c_tilesize - 8;
    gwin->add_dirty(Rectangle(x, y, width + 16, height + 16));
}

void Text_effect::handle_event(uint32_t, intptr_t) {
    if (++num_ticks == text_steps) {
        // remove_text marks nothing dirty, so the area is marked while the text still exists.
        add_dirty();
        eman->remove_text(this); // deletes this
        return;
    }
    gwin->get_tqueue()->add(Ticks::now() + gwin->get_frame_delay(), this, 0);
    if (item) {
        Tile_position t = text_tile(item);
        if (t != pos) {
            add_dirty();
            pos = t;
            add_dirty();
        }
    }
}

void Text_effect::paint() {
    if (sman)
        sman->paint_text_len(0, msg.c_str(), static_cast<int>(msg.size()),
                             (pos.tx - gwin->get_scrolltx()) * c_tilesize,
                             (pos.ty - gwin->get_scrollty()) * c_tilesize);
}

void Special_effect::add_dirty_clipped(int x, int y, int w, int h) {
    // Parts outside the window are cut off, and an effect wholly outside marks nothing.
    Rectangle r = Rectangle(x, y, w, h).intersect(gwin->get_win_rect());
    if (r.w > 0 && r.h > 0)
        gwin->add_dirty(r);
}

void Special_effect::add_dirty_frame(Shape_frame *shape, int x, int y) {
    // The shape's origin lies inside the frame, so the left and upper extents lead to its corner.
    // The 8 added to each size gives 4 pixels of margin per side.
    add_dirty_clipped(x - shape->get_xleft() - 4, y - shape->get_yabove() - 4,
                      shape->get_width() + 8, shape->get_height() + 8);
}

Effects_manager::~Effects_manager() {
    // No repaint is requested, so owner is not used here. The time queue must still exist if an
    // entry is queued.
    remove_all_effects(false);
}

// Takes ownership. The effect must not be in the list already, since its links are overwritten.
void Effects_manager::add_effect(Special_effect *effect) {
    effect->prev = nullptr;
    effect->next = effects;
    if (effects)
        effects->prev = effect;
    effects = effect;
}

void Effects_manager::remove_effect(Special_effect *effect) {
    // Taken off the queue first, or the queue would keep a pointer to a deleted object.
    if (effect->in_queue())
        gwin->get_tqueue()->remove(effect);
    // One that was never handed over belongs to whoever made it.
    if (effect != effects && !effect->prev)
        return;
    if (effect->next)
        effect->next->prev = effect->prev;
    // A linked effect without a predecessor is the head, so the list start moves on instead.
    if (effect->prev)
        effect->prev->next = effect->next;
    else
        effects = effect->next;
    delete effect;
}

void Effects_manager::remove_weather_effects(int dist) {
    Actor *av = owner->get_main_actor();
    Tile_position apos = av ? av->get_tile() : Tile_position(-1, -1, -1);
    // A distance of 0 removes all weather; otherwise only weather out of range of the main actor
    // goes.
    for (Special_effect *each = effects; each;) {
        // Fetched in advance because remove_effect may delete the current entry.
        Special_effect *next = each->next;
        if (each->is_weather() &&
            (!dist || static_cast<Weather_effect *>(each)->out_of_range(apos, dist)))
            remove_effect(each);
        each = next;
    }
    owner->set_all_dirty();
}

// The newest weather with a number of 0 or more decides: entries with -1 and then 2 give 2.
// Without one the result is 0.
int Effects_manager::get_weather() {
    for (Special_effect *each = effects; each; each = each->next)
        if (each->is_weather()) {
            int num = static_cast<Weather_effect *>(each)->get_num();
            if (num >= 0)
                return num;
        }
    return 0;
}

// An effect must not delete itself when told, because the loop reads its next link afterwards.
void Effects_manager::object_gone(Game_object *obj) {
    // Monsters are deleted at once, not kept by the deferred deletion, so
    // effects that point at one must let it go before it goes.
    for (Special_effect *each = effects; each; each = each->next)
        each->object_gone(obj);
    for (Text_effect *t = texts; t;) {
        Text_effect *next = t->next;
        if (t->item == obj) {
            // Marked before removal, as the text's position and size are gone after it.
            t->add_dirty();
            remove_text(t);
        }
        t = next;
    }
}

void Effects_manager::paint() {
    for (Special_effect *each = effects; each; each = each->next)
        each->paint();
}

void Effects_manager::add_text(Text_effect *txt) {
    txt->prev = nullptr;
    txt->next = texts;
    if (texts)
        texts->prev = txt;
    texts = txt;
}

void Effects_manager::add_text(const char *msg, int x, int y) {
    if (!msg)
        return;
    // Window pixels become map tiles, so the text stays at its place on the map when the view
    // scrolls.
    add_text(new Text_effect(msg, gwin->get_scrolltx() + x / c_tilesize,
                             gwin->get_scrollty() + y / c_tilesize));
}

void Effects_manager::center_text(const char *msg) {
    if (!msg)
        return;
    // Clears every text, including those over objects.
    remove_all_text();
    Image_buffer8 *ib = gwin->get_win_ib8();
    Shape_manager *sm = Shape_manager::get_instance();
    const int w = sm ? sm->get_text_width(0, msg) : 0;
    // Only the width is centred: 640 pixels and a text of 100 give x = 270, while the text's
    // position starts at half the height.
    add_text(msg, (ib->get_width() - w) / 2, ib->get_height() / 2);
}

void Effects_manager::add_item_text(const char *msg, Game_object *item) {
    // While an object shows a text, further messages for it are dropped, not queued.
    if (!msg || !item || find_item_text(item))
        return;
    add_text(new Text_effect(msg, item));
}

// The text must be in the list: unlike remove_effect, this has no test for an unlinked one, and a
// null prev is taken to mean the head. Marking the screen dirty is left to the caller.
void Effects_manager::remove_text(Text_effect *txt) {
    if (txt->in_queue())
        gwin->get_tqueue()->remove(txt);
    if (txt->next)
        txt->next->prev = txt->prev;
    if (txt->prev)
        txt->prev->next = txt->next;
    else
        texts = txt->next;
    delete txt;
}

void Effects_manager::remove_item_text(Game_object *item) {
    Text_effect *txt = find_item_text(item);
    if (!txt)
        return;
    remove_text(txt);
    owner->set_all_dirty(); // the world painter repaints it at once, when it paints
}

void Effects_manager::remove_all_text() {
    // Ends because each removal of the head moves texts to the next entry.
    while (texts)
        remove_text(texts);
    owner->set_all_dirty();
}

void Effects_manager::remove_all_effects(bool repaint) {
    // Noted before the loops empty both lists, so that a repaint is requested only if something
    // was removed.
    bool any = effects != nullptr || texts != nullptr;
    while (effects)
        remove_effect(effects);
    while (texts)
        remove_text(texts);
    if (repaint && any)
        owner->set_all_dirty();
}

Text_effect *Effects_manager::find_item_text(Game_object *item) const {
    for (Text_effect *t = texts; t; t = t->next)
        if (t->item == item)
            return t;
    return nullptr;
}

void Effects_manager::paint_text() {
    // The newest is painted first, so an older text covers it where they overlap.
    for (Text_effect *t = texts; t; t = t->next)
        t->paint();
}
