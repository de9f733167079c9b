// The names under which objects are shown: which item text an object uses
// and how a stored name becomes a singular or a counted plural.
#include <cstdio>
#include <cstring>

#include "actors/actors.h"
#include "engine/game.h"
#include "engine/gamewin.h"
#include "objects/gameobj.h"
#include "shapes/items.h"
#include "shapes/shapenums.h"

namespace {

// Works out the text an object is shown under. get_name turns shape and frame, and for a few
// shapes quality, into an index into item_names, using a separate table for each of the two game
// parts; for any other game the shape number is the index. In the second part, names joined from
// pieces are tried first and bypass that index, which is otherwise lowered when no add-on is
// present. The text found is used as it stands, or, when it holds slashes, taken apart by
// make_singular_name or make_plural_name according to the count. Where no text is found, the name
// is empty.
const int no_name = -1;

// The item text at an index, null when there is none.
const char *item_text(int index) {
    // Negative indices are refused here, so no_name needs no test of its own: it gives null, and
    // get_name turns that into an empty string.
    if (index < 0 || index >= num_item_names || !item_names)
        return nullptr;
    return item_names[index];
}

// Shapes whose frames are different things have a run of texts, and the frame is the offset into
// it: shape 377 in frame 2 gives 1293. Shapes not listed use their own number as the index.
int first_part_index(int sh, int f) {
    switch (sh) {
        case 377:
            return 1291 + f;
        case 650:
            // This run is stored backwards, so the frame is subtracted: frame 0 gives 1324 and
            // frame 3 gives 1321.
            return 1324 - f;
        case 675:
            return 1325 + f;
        case 842:
            return 1280 + f;
        case 955:
            return f >= 0 && f <= 2 ? 1288 + f : sh;
        case 912:
            // Beyond frame 3 this shape has no name at all, rather than falling back to the text
            // of the shape.
            return f >= 0 && f <= 3 ? sh : no_name;
        default:
            return sh;
    }
}

bool in(int f, int lo, int hi) {
    return f >= lo && f <= hi;
}

// The second part's index before the lowering for games without add-on.
int second_part_index(int sh, int f, int q) {
    // Falling back to sh means the frame has no text of its own and the shape's general text
    // serves. Results above 1408 count the add-on texts, so get_name must pass them through
    // lower_index when there is no add-on.
    switch (sh) {
        case 151:
            return f == 17 ? 1665 : sh;
        case 152:
            return f == 22 ? 1665 : sh;
        case 178:
            // Frames from 5 up have their own texts only with an add-on; without one they share
            // the shape's text.
            return f < 5 || addon_present ? 1430 + f : sh;
        case 209:
            return 1472 + f;
        case 210:
            return f == 4 ? 1664 : sh;
        case 227:
            return f < 5 ? 1535 + f : sh;
        case 243:
            return f >= 7 ? 1541 : sh;
        case 244:
            return f < 2 ? 1496 + f : sh;
        case 262:
            return f < 4 ? 1426 + f : sh;
        case 282:
            return in(f, 6, 10) ? 1548 : sh;
        case 285:
            return f == 6 ? 1530 : sh;
        case 286:
            return in(f, 1, 2) ? 1641 : sh;
        case 292:
            return f == 22 || in(f, 17, 19) ? 1532 : sh;
        case 296:
            return 1464 + f;
        case 300:
            // Three layouts share this shape. Frames 0-7 go in pairs, so frame 5 gives 1592;
            // frames 8-23 repeat every four, so frame 10 gives 1596; from 24 on they alternate, so
            // frame 25 gives 1599.
            if (f < 8)
                return 1590 + f / 2;
            if (f < 24)
                return 1594 + f % 4;
            return 1598 + f % 2;
        case 303:
        case 876:
            return in(f, 10, 14) ? 1547 : sh;
        case 309:
            return f == 2 ? 1589 : sh;
        case 321:
            return f == 11 ? 1564 : sh;
        case 330:
            return f < 8 ? 1543 : sh;
        case 336:
            return 1606 + f;
        case 370:
            return f == 19 ? 1550 : sh;
        case 377:
            return 1296 + f;
        case 378:
        case 538:
            return f == 3 || in(f, 8, 11) ? 1550 : sh;
        case 383:
            return f == 1 ? 1556 : sh;
        case 404:
            return 1600 + f;
        case 415:
            return in(f, 21, 23) ? 1551 : sh;
        case 442:
            return f == 2 ? 1568 : sh;
        case 445:
            return 1387 + f;
        case 450:
            return 1413 + f;
        case 467:
            // Two neighbouring frames share a text: frames 0 and 1 give 1409, frames 2 and 3 give
            // 1410.
            return 1409 + f / 2;
        case 475:
            return f == 10 ? 1667 : sh;
        case 479:
            return 1528 + f / 2;
        case 483:
            return f >= 2 ? 1544 : sh;
        case 505:
            return f == 2 ? 1557 : sh;
        case 513:
            return f == 5 ? 1549 : sh;
        case 518:
            return f == 26 ? 1666 : sh;
        case 519:
            return f == 1 ? 1558 : sh;
        case 542:
            return 1443 + f;
        case 544:
            return f == 14 ? 1553 : sh;
        case 577:
            // Three frames share a text here: 0-2 give 1451 and 3-5 give 1452.
            return f < 6 ? 1451 + f / 3 : sh;
        case 587:
            return 1436 + f;
        case 616:
            switch (f) {
                case 1:
                    return 1522;
                case 9:
                    return 1523;
                case 16:
                    return 1524;
                case 17:
                    return 1525;
                case 18:
                    return 1526;
                case 20:
                    return 1527;
                default:
                    return sh;
            }
        case 641:
            switch (f) {
                case 21:
                    return 1584;
                case 22:
                    return 1585;
                case 23:
                    return 1583;
                default:
                    return sh;
            }
        case 648:
            // The base already allows for the two frames that keep the shape's text: the first
            // special one, frame 2, gives 1628.
            return f >= 2 ? 1626 + f : sh;
        case 649:
            return 1395 + f;
        case 650:
            return 1329 - f;
        case 656:
            return f == 1 ? 1588 : sh;
        case 673:
            return f >= 9 ? 1580 : sh;
        case 675:
            return 1330 + f;
        case 677:
            return f < 2 ? 1578 + f : sh;
        case 687:
            return f == 11 ? 1553 : sh;
        case 688:
            return f >= 2 ? 1568 + f / 2 : sh;
        case 692:
            return f == 2 ? 1470 : sh;
        case 693:
            if (f == 1)
                return 1559;
            return in(f, 4, 5) ? 1560 : sh;
        case 696:
        case 1011:
            switch (f) {
                case 1:
                    return 1498;
                case 2:
                    return 1499;
                case 4:
                    return 1500;
                case 5:
                    return 1501;
                default:
                    return sh;
            }
        case 717:
            return f == 9 ? 1562 : sh;
        case 718:
            return f == 8 ? 1561 : sh;
        case 727:
            if (f <= 1)
                return 1625;
            return f == 2 ? 1626 : 1627;
        case 728:
            return f >= 1 ? 1667 : sh;
        case 756:
            return in(f, 2, 3) ? 1531 : sh;
        case 787:
            return in(f, 8, 9) ? 1555 : sh;
        case 788:
            return in(f, 6, 9) ? 1555 : sh;
        case 799:
            return 1503 + f;
        case 800:
            if (in(f, 4, 5))
                return 1533;
            return in(f, 6, 7) ? 1534 : sh;
        case 810:
            // For these pairs of frame and quality the quality picks the text instead of the
            // frame: frame 1 with quality 12 gives 1383, while frame 1 with quality 3 gives 1372.
            if ((f == 1 && in(q, 10, 15)) || (f == 2 && q == 9))
                return 1371 + q;
            return 1371 + f;
        case 839:
            return f == 1 ? 1471 : sh;
        case 842:
            return 1280 + f;
        case 863:
            return 1643 + f;
        case 869:
            return f == 11 ? 1552 : sh;
        case 887:
            return 1468 + f;
        case 890:
            return f == 6 ? 1582 : sh;
        case 912:
            // Frame 24 has to be tested first, since the range test below would leave it without a
            // name.
            if (f == 24)
                return 1502;
            return in(f, 0, 3) ? sh : no_name;
        case 914:
            // Frames 0-1 with a known NPC are composed before this.
            if (in(f, 0, 1))
                return 1586;
            return f == 2 ? 1587 : sh;
        case 919:
            return f == 6 ? 1546 : sh;
        case 927:
            return in(f, 4, 7) ? 1566 : sh;
        case 935:
        case 936:
            return f == 2 ? 1547 : sh;
        case 944:
            return f == 5 ? 1563 : sh;
        case 955:
            return 1454 + f;
        case 977:
            return f == 0 || f == 8 ? 1567 : sh;
        case 998:
            return f < 4 ? 1576 + f / 2 : sh;
        case 999:
            return 1631 + f;
        case 1002:
            return f == 1 ? 1581 : sh;
        case 1004:
            return 1446 + f;
        case 1016:
            if (in(f, 20, 21))
                return 1571;
            if (f == 22)
                return 1572;
            return f == 23 ? 1573 : sh;
        default:
            return sh;
    }
}

// The texts added by the add-ons shift the later ones; without an add-on
// the index comes down to where the texts really are.
int lower_index(int index) {
    // This range also lets no_name and low shape numbers through unchanged. Above it the amount
    // taken off grows in steps from 2 to 11, so 1430 becomes 1423 and 1548 becomes 1537.
    if (index <= 1408)
        return index;
    if (index <= 1425)
        return index - 2;
    if (index <= 1435)
        return index - 7;
    if (index <= 1463)
        return index - 8;
    if (index <= 1467)
        return index - 9;
    if (index <= 1540)
        return index - 10;
    return index - 11;
}

// Two texts joined directly; empty when the second is missing.
std::string compose(int first, int second) {
    // A missing first text counts as empty, so the second can still stand alone.
    const char *a = item_text(first), *b = item_text(second);
    if (!b)
        return std::string();
    return std::string(a ? a : "") + b;
}

// The second part's composed names (shapes 338 and 997, and 914 naming a
// known NPC); false when the object's name is not composed.
bool second_part_composed(int sh, int f, int q, std::string &name) {
    switch (sh) {
        case 338:
            // True is returned even when the texts are too few, so get_name gives an empty name
            // instead of going on to the shape's own text. The indices used here do not pass
            // through lower_index.
            name = num_item_names < 1624 ? std::string() : compose(1623, 1606 + f);
            return true;
        case 997:
            name = num_item_names < 1625 ? std::string() : compose(1624, 1606 + f);
            return true;
        case c_shape_npc_token: {
            // The window is tested before it is asked for the number of NPCs. Quality is the NPC
            // number, and 0 does not count as a known NPC. Each false return in this case sends
            // get_name on to second_part_index, where frames 0 and 1 get the general text 1586.
            if (f < 0 || f > 1 || q <= 0 || !Game_singletons::gwin ||
                q >= Game_singletons::gwin->get_num_npcs())
                return false;
            Actor *npc = Game_singletons::gwin->get_npc(q);
            // The suffix is text 1630, so the list must hold at least 1631 entries.
            if (!npc || npc->is_unused() || num_item_names <= 1630)
                return false;
            std::string npc_name = npc->get_npc_name();
            if (npc_name.empty())
                return false;
            const char *suffix = item_text(1630);
            name = npc_name + (suffix ? suffix : "");
            return true;
        }
        default:
            return false;
    }
}

// The first slash from p on, null when the text ends before one.
const char *find_slash(const char *p) {
    while (*p && *p != '/')
        p++;
    return *p ? p : nullptr;
}

} // namespace

// A slashed text reads article/stem/singular ending/plural ending, and the article may be empty.
// "a/loa/f/ves" gives "a loaf" and "/loa/f/ves" gives "loaf". The parts are appended, so output
// must be empty on entry; a text with too few slashes replaces whatever was gathered with "?".
void make_singular_name(const char *name, std::string &output) {
    const char *p = name;
    if (*p != '/') {
        const char *end = find_slash(p);
        if (!end) {
            output = "?";
            return;
        }
        output.append(p, end);
        output += ' ';
        p = end;
    }
    // p is at the slash after the article: the name's two parts follow,
    // each ended by a slash.
    for (int part = 0; part < 2; part++) {
        // The first round copies the stem and the second the singular ending. The third slash is
        // required even though the plural ending after it is not used.
        const char *start = p + 1;
        p = find_slash(start);
        if (!p) {
            output = "?";
            return;
        }
        output.append(start, p);
    }
}

// Drops the article and the singular ending and puts the number in front: "a/loa/f/ves" with 3
// gives "3 loaves". Unlike the singular form, this overwrites output.
void make_plural_name(const char *name, int quantity, std::string &output) {
    char buf[20];
    std::snprintf(buf, sizeof(buf), "%d ", quantity);
    output = buf;
    // Each search starts just past the slash found before, and a failed one makes the later ones
    // null, so the single test of the last pointer covers all three.
    const char *article = find_slash(name);
    const char *stem = article ? find_slash(article + 1) : nullptr;
    const char *singular = stem ? find_slash(stem + 1) : nullptr;
    if (!singular) {
        output = "?";
        return;
    }
    output.append(article + 1, stem);
    output += singular + 1;
}

std::string Game_object::get_name() {
    int sh = get_shapenum(), f = get_framenum();
    int index;
    if (Quarn_Game == FIRST_GAME_PART) {
        index = first_part_index(sh, f);
    } else if (Quarn_Game == SECOND_GAME_PART) {
        std::string composed;
        // This must come before the index lookup, which knows only the general text for shape 914
        // in frames 0 and 1.
        if (second_part_composed(sh, f, quality, composed))
            return composed;
        index = second_part_index(sh, f, quality);
        if (!addon_present)
            index = lower_index(index);
    } else {
        index = sh;
    }
    const char *text = item_text(index);
    if (!text)
        return std::string();
    // Only the low seven bits of quality are the count, so 0x85 means 5. For shapes without a
    // quantity, quality has other uses and the object counts as one.
    int count = shape_has_quantity(sh) ? (quality & 0x7f) : 1;
    std::string name;
    if (std::strchr(text, '/')) {
        // A count of 0 is shown like a single object, without a number.
        if (count <= 1)
            make_singular_name(text, name);
        else
            make_plural_name(text, count, name);
    } else if (count <= 1) {
        name = text;
    } else {
        // A plain text has no plural form, so the number is simply put before it; the buffer
        // limits the whole to 49 characters.
        char buf[50];
        std::snprintf(buf, sizeof(buf), "%d %s", count, text);
        name = buf;
    }
    return name;
}
