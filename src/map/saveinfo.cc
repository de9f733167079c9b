// The save information: when and how often a game was saved, the game's
// clock, the party and a thumbnail, written into <GAMEDAT> with the live
// game and read back from there or from a saved game for the slot list.
#include <cstring>
#include <ctime>
#include <sstream>

#include "actors/actors.h"
#include "engine/gameclk.h"
#include "engine/gamewin.h"
#include "engine/startup.h"
#include "files/atomic_file.h"
#include "files/databuf.h"
#include "files/exceptions.h"
#include "files/utils.h"
#include "map/savegame.h"
#include "shapes/shapes.h"

namespace {

const char *const saveinfo_file = "<GAMEDAT>/saveinfo.dat";
const char *const thumbnail_file = "<GAMEDAT>/scrnshot.shp";

// A failed parse becomes a null pointer, so a damaged thumbnail costs the caller only the picture
// and the title, details and party can still be shown.
std::unique_ptr<Shape_file> shape_from_bytes(const std::vector<unsigned char> &bytes) {
    try {
        BufferDataSource in(bytes.data(), static_cast<uint32_t>(bytes.size()));
        return std::unique_ptr<Shape_file>(new Shape_file(&in));
    } catch (const quarn_exception &) {
        return nullptr;
    }
}

} // namespace

// Both readers below share this parser. The results are built in local pointers and handed over
// only at the end, so a return of false leaves the caller's details and party as they were.
bool read_saveinfo_records(const unsigned char *data, std::size_t len,
                           std::unique_ptr<Savegame_details> &details,
                           std::unique_ptr<Savegame_party[]> &party) {
    if (len < sizeof(Savegame_details))
        return false;
    BufferDataSource in(data, static_cast<uint32_t>(len));
    std::unique_ptr<Savegame_details> d(new Savegame_details());
    d->real_minute = in.read_u8();
    d->real_hour = in.read_u8();
    d->real_day = in.read_u8();
    d->real_month = in.read_u8();
    d->real_year = in.read_u16le();
    d->game_minute = in.read_u8();
    d->game_hour = in.read_u8();
    d->game_day = in.read_u16le();
    d->save_count = in.read_u16le();
    d->party_size = in.read_u8();
    d->unused = in.read_u8();
    d->real_second = in.read_u8();
    // The fields above take 15 bytes, and the 49 reserved ones complete the 64-byte header. The
    // first party record must start exactly here.
    in.skip(49);
    // Every record is zeroed; those the data holds are read, however many
    // the header counts.
    std::unique_ptr<Savegame_party[]> p(new Savegame_party[d->party_size ? d->party_size : 1]());
    // The loop stops at the header's count or when less than a whole record remains, whichever
    // comes first. With party_size 3 and 192 bytes of data, 128 follow the header, so two records
    // are read and the third stays zero.
    for (int i = 0; i < d->party_size && in.remaining() >= sizeof(Savegame_party); i++) {
        Savegame_party &m = p[i];
        in.read_bytes(m.name, sizeof(m.name));
        m.shape = static_cast<uint16_t>(in.read_u16le());
        m.exp = in.read_u32le();
        m.flags = in.read_u32le();
        m.flags2 = in.read_u32le();
        m.food = in.read_u8();
        m.str = in.read_u8();
        m.combat = in.read_u8();
        m.dext = in.read_u8();
        m.intel = in.read_u8();
        m.magic = in.read_u8();
        m.mana = in.read_u8();
        m.training = in.read_u8();
        m.health = static_cast<uint16_t>(in.read_u16le());
        m.shape_file = static_cast<uint16_t>(in.read_u16le());
        // 44 bytes of the record have been read. Skipping the reserved 20 puts the next pass on a
        // 64-byte boundary.
        in.skip(20);
    }
    details = std::move(d);
    party = std::move(p);
    return true;
}

// The old save count has to be read before saveinfo.dat is replaced, because the new count is
// derived from it. The field order and widths written here must match read_saveinfo_records byte
// for byte.
void Game_window::write_saveinfo() {
    int save_count = 1;
    try {
        std::size_t len = 0;
        std::unique_ptr<unsigned char[]> old = read_game_file(saveinfo_file, len, 1 << 20);
        // Bytes 10 and 11 are save_count, low byte first: FF 00 is 255 and becomes 256, while
        // 65535 wraps to 0. A missing file or one under 12 bytes leaves the count at 1.
        if (len >= 12)
            save_count = ((old[10] | (old[11] << 8)) + 1) & 0xffff;
    } catch (const file_exception &) {
    }

    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    Actor *members[9] = {};
    int count = get_party(members, true);

    // The whole file is gathered in memory and passed on in one call. The inner block ends the
    // writer's life before the text is taken from the stream.
    std::ostringstream bytes;
    {
        StreamDataSource out(&bytes);
        out.write_u8(static_cast<uint32_t>(local.tm_min));
        out.write_u8(static_cast<uint32_t>(local.tm_hour));
        out.write_u8(static_cast<uint32_t>(local.tm_mday));
        // The C library counts months from 0 and years from 1900, so March 2024 arrives as 2 and
        // 124 and is stored as 3 and 2024.
        out.write_u8(static_cast<uint32_t>(local.tm_mon + 1));
        out.write_u16le(static_cast<uint32_t>(local.tm_year + 1900));
        Game_clock *clk = get_clock();
        // Without a clock zeros are written in place of the time, which keeps the later fields at
        // their offsets.
        out.write_u8(clk ? static_cast<uint32_t>(clk->get_minute()) : 0);
        out.write_u8(clk ? static_cast<uint32_t>(clk->get_hour()) : 0);
        out.write_u16le(clk ? static_cast<uint32_t>(clk->get_day()) & 0xffff : 0);
        out.write_u16le(static_cast<uint32_t>(save_count));
        out.write_u8(static_cast<uint32_t>(count));
        out.write_u8(0);
        out.write_u8(static_cast<uint32_t>(local.tm_sec));
        for (int i = 0; i < 49; i++)
            out.write_u8(0);
        for (int i = 0; i < count; i++) {
            Actor *a = members[i];
            char name[18] = {};
            std::string n = a->get_npc_name();
            // A longer name is cut at 18 bytes and a shorter one is padded by the zeroed array. A
            // name of exactly 18 has no terminator, so code that uses the field must limit its
            // length itself.
            std::memcpy(name, n.data(), std::min(n.size(), sizeof(name)));
            out.write_bytes(name, sizeof(name));
            out.write_u16le(static_cast<uint32_t>(a->get_shapenum()));
            out.write_u32le(static_cast<uint32_t>(a->get_property(Actor::exp)));
            out.write_u32le(a->get_flags_low());
            out.write_u32le(a->get_flags_high());
            // The order of this list is the record's order, from food to training. One byte is
            // kept of each value, so -1 is stored as 255.
            for (int p : {Actor::food_level, Actor::strength, Actor::combat, Actor::dexterity,
                          Actor::intelligence, Actor::magic, Actor::mana, Actor::training})
                out.write_u8(static_cast<uint32_t>(a->get_property(p)) & 0xff);
            // Health is stored as the low 16 bits: -3 becomes 0xFFFD, which the reader's unsigned
            // field holds as 65533.
            out.write_u16le(static_cast<uint32_t>(a->get_property(Actor::health)) & 0xffff);
            out.write_u16le(static_cast<uint32_t>(a->get_shapefile()));
            for (int z = 0; z < 20; z++)
                out.write_u8(0);
        }
    }
    replace_game_file(saveinfo_file, bytes.str());

    // When no picture could be made, a thumbnail already in the work directory is left in place.
    if (std::unique_ptr<Shape_file> map = create_mini_screenshot()) {
        std::ostringstream shape;
        {
            StreamDataSource out(&shape);
            map->write_to_datasource(&out);
        }
        replace_game_file(thumbnail_file, shape.str());
    }

    std::ostringstream version;
    print_version_info(version);
    replace_game_file("<GAMEDAT>/quarn.ver", version.str());
    // Written only when absent, so an existing newgame.ver survives later saves, unlike quarn.ver,
    // which is replaced each time.
    if (!game_path_exists("<GAMEDAT>/newgame.ver"))
        replace_game_file("<GAMEDAT>/newgame.ver", std::string("Unknown\n"));
}

// The results are cleared first, so null tells the caller which part is missing. Each file has its
// own try block, so a missing saveinfo.dat does not stop the thumbnail from being read.
void Game_window::read_gamedat_saveinfo(std::unique_ptr<Shape_file> &map,
                                        std::unique_ptr<Savegame_details> &details,
                                        std::unique_ptr<Savegame_party[]> &party) {
    details.reset();
    party.reset();
    map.reset();
    try {
        std::size_t len = 0;
        std::unique_ptr<unsigned char[]> data = read_game_file(saveinfo_file, len, 1 << 20);
        read_saveinfo_records(data.get(), len, details, party);
    } catch (const file_exception &) {
    }
    try {
        std::size_t len = 0;
        std::unique_ptr<unsigned char[]> data =
            read_game_file(thumbnail_file, len, Savegame::max_file_size);
        map = shape_from_bytes(std::vector<unsigned char>(data.get(), data.get() + len));
    } catch (const file_exception &) {
    }
}

// Unlike read_gamedat_saveinfo, this does not clear map, details or party: a part the archive
// lacks keeps what the caller passed in. True means only that a title was found. A slot that
// cannot be opened throws from archive_form.
bool Game_window::read_saveinfo(int slot, std::unique_ptr<char[]> &name,
                                std::unique_ptr<Shape_file> &map,
                                std::unique_ptr<Savegame_details> &details,
                                std::unique_ptr<Savegame_party[]> &party) {
    const std::string fname = Savegame::slot_file_name(slot);
    Savegame::Form form = Savegame::archive_form(fname);
    std::string title;
    if (form == Savegame::Form::zip) {
        // A zip's title comes from its global comment, with a fixed text when there is none; a
        // Flex takes it from the start of the file.
        if (!Savegame::read_zip_comment(fname, title))
            title = "UNNAMED";
    } else if (!Savegame::read_title(fname, title) || form != Savegame::Form::flex) {
        // This return comes before the first output is set, so the caller's pointers are
        // unchanged.
        return false;
    }
    name.reset(new char[title.size() + 1]);
    std::memcpy(name.get(), title.c_str(), title.size() + 1);
    // A Flex carries the two in its first two objects.
    std::size_t flex_entries = 2;
    std::vector<unsigned char> bytes;
    if (Savegame::read_entry(fname, "scrnshot.shp", bytes, flex_entries))
        if (std::unique_ptr<Shape_file> shape = shape_from_bytes(bytes))
            map = std::move(shape);
    // The save information is limited to 1 MiB (1 << 20), the same limit as for the file in the
    // work directory, while the picture above may reach max_file_size.
    if (Savegame::read_entry(fname, "saveinfo.dat", bytes, flex_entries, 1 << 20))
        read_saveinfo_records(bytes.data(), bytes.size(), details, party);
    return true;
}
