/*
 * Paints a few lines of text centred on a sign picture. The constructor settles the shape and,
 * from it, the area the text may fill; set_line then stores the lines and paint spreads them over
 * that area. Whether a line is spelled out in capitals is decided when it is set, so a later
 * change of the avatar's reading flag leaves stored lines as they are.
 */
#include "gumps/sign_gump.h"

#include "actors/actors.h"
#include "engine/game.h"
#include "engine/gamewin.h"
#include "shapes/shapeman.h"

namespace {
int shape_named(const char *name) {
    Game *game = Game::get_current();
    return game ? game->get_shape_by_name(name) : -1;
}

bool avatar_reads() {
    Game_window *gw = Game_singletons::gwin;
    Actor *av = gw ? gw->get_main_actor() : nullptr;
    return av && av->get_flag(Actor::read);
}
} // namespace

Sign_gump::Sign_gump(int shnum, int nlines)
    : Gump(nullptr, shnum), lines(static_cast<size_t>(nlines > 0 ? nlines : 0)) {
    // The shape is swapped before the area lookup below, which goes by the final shape number.
    // Legibility is settled once, from the reading flag at this moment.
    if (Quarn_Game == SECOND_GAME_PART && shnum == 49) {
        illegible = !avatar_reads();
        set_shape(shape_named("gumps/goldsign"));
        center_in_window();
    }
    const int sh = get_shapenum();
    struct Area {
        const char *name;
        int part; // 0 both
        Rectangle area;
    };
    const Area areas[] = {
        {"gumps/woodsign", 0, Rectangle(0, 4, 196, 92)},
        {"gumps/tombstone", 0, Rectangle(0, 8, 200, 112)},
        {"gumps/goldsign", FIRST_GAME_PART, Rectangle(0, 4, 232, 96)},
        {"gumps/goldsign", SECOND_GAME_PART, Rectangle(4, 4, 312, 96)},
        {"gumps/scroll", 0, Rectangle(48, 30, 146, 118)},
    };
    // The gold sign has one row per game part, so the part must match as well as the shape.
    for (const Area &a : areas)
        if ((a.part == 0 || a.part == Quarn_Game) && shape_named(a.name) == sh) {
            set_object_area(a.area, 8, 64);
            return;
        }
    // A shape of no known kind: its lines go over the whole shape.
    Rectangle r = get_rect();
    set_object_area(Rectangle(r.x - x, r.y - y, r.w, r.h), 8, 64);
}

std::string Sign_gump::transliterate(const char *txt) {
    std::string out;
    for (const char *p = txt; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        switch (c) {
            case '(':
                out += "TH";
                break;
            case ')':
                out += "EE";
                break;
            case '*':
                out += "NG";
                break;
            case '+':
                out += "EA";
                break;
            case ',':
                out += "ST";
                break;
            case '|':
                out += ' ';
                break;
            default:
                // Codes above 96 drop by 32: 'a' (97) becomes 'A' (65), so the text "(e" comes out
                // as "THE".
                out += static_cast<char>(c > 96 ? c - 32 : c);
        }
    }
    return out;
}

void Sign_gump::set_line(int i, const char *txt) {
    if (i < 0 || i >= get_num_lines())
        return;
    // A sign built illegible keeps the raw text even if the avatar can read by now.
    lines[static_cast<size_t>(i)] = illegible || !avatar_reads() ? txt : transliterate(txt);
}

int Sign_gump::font() const {
    if (get_shapenum() == shape_named("gumps/goldsign"))
        return illegible ? 10 : 6;
    return illegible ? 8 : 1;
}

void Sign_gump::paint() {
    paint_shape(x, y);
    if (sman && !lines.empty()) {
        const int f = font();
        const int lh = sman->get_text_height(f);
        const int n = get_num_lines();
        // n lines leave n + 1 equal gaps: a height of 92 with four lines of 10 gives (92 - 40) / 5
        // = 10. An empty line takes its gap but no line height.
        const int gap = (object_area.h - lh * n) / (n + 1);
        int ypos = y + object_area.y;
        for (const std::string &l : lines) {
            ypos += gap;
            if (l.empty())
                continue;
            const int w = sman->get_text_width(f, l.c_str());
            sman->paint_text(f, l.c_str(), x + object_area.x + (object_area.w - w) / 2, ypos);
            ypos += lh;
        }
    }
    if (gwin)
        gwin->set_painted();
}
