/*
 * Tests that saving, restoring and start-up repair of a game either finish completely or leave the
 * earlier state alone. The tests share a fixture that builds a small game tree in a temporary
 * directory, points the path keys at it and fills the work directory with known text. A typical
 * test takes a snapshot, saves or restores through the game window, and compares the directories
 * byte for byte. Failures come from damaged archives, from injected faults that hit the n-th file
 * operation, and from child processes killed at a chosen step. The fixture sets global state such
 * as the game part, compression level and editing mode, so it resets them around each test.
 */
#include "engine/startup.h"
#include "map/savegame.h"

#include <minizip/unzip.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/game.h"
#include "engine/gamewin.h"
#include "files/atomic_file.h"
#include "files/exceptions.h"
#include "files/flex.h"
#include "files/utils.h"
#include "gumps/yesno.h"
#include "map/gamemap.h"
#include "support/archive_builder.h"
#include "support/captured_output.h"
#include "support/dialog_answers.h"
#include "support/world/savegame_builder.h"
#include "support/world/world_fixture.h"

namespace {

Byte_vector text_bytes(const std::string &s) {
    return Byte_vector(s.begin(), s.end());
}

// Read by the dialog callback at the moment a question is asked, so a test can change the answer
// after SetUp has installed the callback.
bool answer_yes = false;

// A game tree in a temporary directory: static/ with an initial game,
// gamedat/ filled with every file a save packs, savegame/.
class Saved_games : public ::testing::Test {
protected:
    // The path keys must be registered before anything uses a name such as <GAMEDAT>/npc.dat, and
    // the game part must be set before fill_gamedat, because the list of files depends on it.
    void SetUp() override {
        make_dir(dir.file("static"));
        make_dir(dir.file("gamedat"));
        make_dir(dir.file("savegame"));
        add_path_key("<STATIC>", dir.file("static"));
        add_path_key("<GAMEDAT>", dir.file("gamedat"));
        add_path_key("<SAVEGAME>", dir.file("savegame"));
        // This is the identity a saved game is compared with. fill_gamedat writes the same bytes
        // into the work directory, so saves made by these tests restore without a question.
        write_flex_file(dir.file("static/initgame.dat"), {named("identity", "QUARN\x1a")});
        Quarn_Game = FIRST_GAME_PART;
        save_compression_level = 1;
        Game::set_editing(false);
        answer_yes = false;
        dialogs.answer = [] { return Dialog_answers::yes_no(answer_yes); };
        fill_gamedat("one");
        gw.reset(new Game_window(320, 200));
        mark_superchunks_read(gw->get_map()); // a question repaints the world
    }
    // The window goes first, while the directory and the settings are still in place. The rest is
    // process-wide and would otherwise carry over into the next test, above all a fault that was
    // armed but never reached.
    void TearDown() override {
        gw.reset();
        clear_file_faults();
        Savegame::fail_read(0);
        Quarn_Game = FIRST_GAME_PART;
        save_compression_level = 1;
        Game::set_editing(false);
    }
    // Builds one flex object: a 13-byte name field padded with zeros, then the contents. "npc.dat"
    // takes 7 bytes and leaves 6 zeros, while a 13-character name fills the field with no
    // terminator and a longer one is cut.
    static Byte_vector named(const std::string &name, const std::string &bytes) {
        Byte_vector b(13 + bytes.size(), 0);
        std::memcpy(b.data(), name.data(), std::min<size_t>(name.size(), 13));
        std::copy(bytes.begin(), bytes.end(), b.begin() + 13);
        return b;
    }
    // Every file of a save, each holding its name and the tag; larger
    // files in a few superchunks so that archives span several writes.
    void fill_gamedat(const std::string &tag) {
        // The list follows Quarn_Game, so a test that switches the game part has to call this
        // again to create the files of the new part.
        for (const std::string &f : Savegame::file_list()) {
            std::string base = Savegame::base_name(f);
            // The identity ignores the tag: a changed one would make a restore ask whether to go
            // on.
            std::string body = base == "identity" ? "QUARN\x1a" : base + ":" + tag;
            // The 20000 extra bytes depend on the length of the tag, not its text: with "one" they
            // start 3, 10, 17. Two tags of equal length still differ in the text at the head of
            // the file.
            if (base == "j4ireg05" || base == "j4ireg80")
                for (int i = 0; i < 20000; i++)
                    body += static_cast<char>((i * 7 + tag.size()) & 0xff);
            write_text_file(gamedat(base), body);
        }
    }
    std::string gamedat(const std::string &name) const { return dir.file("gamedat/" + name); }
    // slot_file_name gives a name that begins with <SAVEGAME>; the key is resolved here because
    // the file helpers and the zip library need a real path.
    std::string slot(int n) const { return resolve_path_key(Savegame::slot_file_name(n)); }

    Temp_dir dir;
    std::unique_ptr<Game_window> gw;
    Dialog_answers dialogs;
};

// The slot number is padded to two digits and the ending follows the game part. The second part
// has one more file, keyring.dat at index 12, where the first part has j4ireg00.
TEST_F(Saved_games, SlotNamesFollowTheGamePart) {
    EXPECT_EQ(Savegame::slot_file_name(3), "<SAVEGAME>/quarn03tq.sav");
    Quarn_Game = SECOND_GAME_PART;
    EXPECT_EQ(Savegame::slot_file_name(12), "<SAVEGAME>/quarn12qm.sav");
    EXPECT_EQ(Savegame::file_list().size(), 157u);
    EXPECT_EQ(Savegame::file_list()[12], "<GAMEDAT>/keyring.dat");
    Quarn_Game = FIRST_GAME_PART;
    EXPECT_EQ(Savegame::file_list().size(), 156u);
    EXPECT_EQ(Savegame::file_list()[12], "<GAMEDAT>/j4ireg00");
}

// Every form and both game parts give back the same work directory.
TEST_F(Saved_games, EveryFormRoundTrips) {
    for (int part : {FIRST_GAME_PART, SECOND_GAME_PART})
        for (int level : {0, 1, 2}) {
            SCOPED_TRACE("part " + std::to_string(part) + " level " + std::to_string(level));
            Quarn_Game = part;
            save_compression_level = level;
            fill_gamedat("part" + std::to_string(part));
            // Taken after the fill and before the save, so it is exactly what the restore has to
            // bring back.
            Dir_snapshot before = snapshot_dir(dir.file("gamedat"));
            gw->save_gamedat(4, "A saved game");
            // Overwrites the work directory, so that a restore which skipped a file would show up
            // in the comparison.
            fill_gamedat("changed");
            // The comparison covers this file too: its stale text must not outlive the restore.
            write_text_file(gamedat("j4nbuf.dat"), "stale");
            gw->restore_gamedat(4);
            EXPECT_EQ(snapshot_dir(dir.file("gamedat")), before);
            // The identities match, so the restore must not have asked anything.
            EXPECT_EQ(dialogs.questions, 0);
            EXPECT_EQ(gw->get_save_name(4), "A saved game");
        }
}

TEST_F(Saved_games, FlexFormHoldsOneNamedObjectPerFile) {
    save_compression_level = 0;
    Quarn_Game = SECOND_GAME_PART;
    // Filled again because SetUp wrote the files of the first part, which lack keyring.dat, and a
    // save outside editing mode fails on a missing file.
    fill_gamedat("x");
    gw->save_gamedat(0, "flex");
    Flex flex(slot(0));
    ASSERT_EQ(flex.object_count(), 157u);
    std::size_t len = 0;
    // Objects keep the order of file_list(), so index 12 is keyring.dat: 11 characters and two
    // zero bytes make up the 13-byte name field. The caller owns the returned buffer.
    std::unique_ptr<unsigned char[]> obj(flex.retrieve(12, len));
    EXPECT_EQ(std::string(reinterpret_cast<char *>(obj.get()), 13),
              std::string("keyring.dat\0\0", 13));
    EXPECT_STREQ(flex.get_title(), "flex");
}

// The zip forms open with the zip library's own reader.
TEST_F(Saved_games, ZipFormsOpenWithTheZipLibrary) {
    // Level 1 stores one entry per file, 156 for the first game part. Level 2 stores 4 entries,
    // the last being GAMEDAT, which bundles the remaining files as records.
    struct Case {
        int level;
        uLong entries;
        const char *first, *last;
    } cases[] = {{1, 156, "scrnshot.shp", "j4ireg8f"}, {2, 4, "scrnshot.shp", "GAMEDAT"}};
    for (const Case &c : cases) {
        save_compression_level = c.level;
        gw->save_gamedat(1, "zip name");
        unzFile zip = unzOpen64(slot(1).c_str());
        ASSERT_NE(zip, nullptr);
        unz_global_info64 info;
        ASSERT_EQ(unzGetGlobalInfo64(zip, &info), UNZ_OK);
        EXPECT_EQ(info.number_entry, c.entries);
        char comment[100] = {};
        unzGetGlobalComment(zip, comment, sizeof(comment));
        EXPECT_STREQ(comment, "zip name");
        char name[64];
        unz_file_info64 fi;
        ASSERT_EQ(unzGoToFirstFile(zip), UNZ_OK);
        unzGetCurrentFileInfo64(zip, &fi, name, sizeof(name), nullptr, 0, nullptr, 0);
        EXPECT_STREQ(name, c.first);
        EXPECT_EQ(fi.compression_method, static_cast<uLong>(Z_DEFLATED));
        // When there is no next entry the loop ends without touching the name, which therefore
        // still holds that of the last entry.
        while (unzGoToNextFile(zip) == UNZ_OK)
            unzGetCurrentFileInfo64(zip, &fi, name, sizeof(name), nullptr, 0, nullptr, 0);
        EXPECT_STREQ(name, c.last);
        // The 2 asks minizip for a comparison that ignores case, so the entry is found however its
        // name is written.
        ASSERT_EQ(unzLocateFile(zip, "SAVEINFO.DAT", 2), UNZ_OK);
        ASSERT_EQ(unzOpenCurrentFile(zip), UNZ_OK);
        char buf[64] = {};
        // "saveinfo.dat:one" is 12 + 1 + 3 = 16 bytes, the text SetUp wrote. The buffer is larger
        // and zeroed, so the text stays terminated.
        EXPECT_EQ(unzReadCurrentFile(zip, buf, sizeof(buf)), 16);
        EXPECT_STREQ(buf, "saveinfo.dat:one");
        // Closing an entry that was read to its end is where minizip reports a wrong checksum, so
        // this also checks the CRC that was stored.
        EXPECT_EQ(unzCloseCurrentFile(zip), UNZ_OK);
        unzClose(zip);
    }
}

// A title of 100 characters is read back as 79 in both forms, though the bytes in the file differ.
// In the flex form byte 79 is already the terminating zero; in the zip form it is still part of
// the title.
TEST_F(Saved_games, SaveNamesAreCutToTheirFields) {
    std::string longname(100, 'n');
    for (int level : {0, 1}) {
        save_compression_level = level;
        gw->save_gamedat(2, longname.c_str());
        Byte_vector bytes = read_bytes_file(slot(2));
        EXPECT_EQ(bytes[78], 'n');
        EXPECT_EQ(bytes[79], level ? 'n' : 0);
        gw->read_save_names();
        EXPECT_EQ(gw->get_save_name(2), std::string(79, 'n'));
        // No file exists for slot 5, and its name reads as empty rather than failing.
        EXPECT_EQ(gw->get_save_name(5), "");
    }
    // Slot 10 can be saved to, but its title must not turn up under any of the slots 0 to 9.
    gw->save_gamedat(10, "beyond the table");
    EXPECT_TRUE(file_exists(slot(10)));
    gw->read_save_names();
    for (int s = 0; s < 10; s++)
        EXPECT_NE(gw->get_save_name(s), "beyond the table");
}

TEST_F(Saved_games, IdentityRules) {
    // The cases show that the identity text ends before a 0x1a, a carriage return or a zero byte.
    // A difference in case alone counts as a mismatch, and a leading * matches without a question.
    // With no identity, a flex file gives null and asks, while a zip gives "*" and does not.
    struct Case {
        Byte_vector archive;
        const char *identity; // null: none
        bool asks;
    } cases[] = {
        {flex_bytes({named("identity", "QUARN\x1a")}), "QUARN", false},
        {flex_bytes({named("identity", "quarn\r\n")}), "quarn", true},
        {flex_bytes({named("identity", "*any")}), "*any", false},
        {flex_bytes({named("npc.dat", "x")}), nullptr, true},
        {zip_bytes({{"npc.dat", text_bytes("x")}}, "t"), "*", false},
        {zip_bytes({{"IDENTITY", text_bytes("QUARN")}}, "t"), "QUARN", false},
        {zip_bytes({{"identity", text_bytes(std::string("OTHER\0xx", 8))}}, "t"), "OTHER", true},
    };
    Dir_snapshot before = snapshot_dir(dir.file("gamedat"));
    for (const Case &c : cases) {
        write_bytes_file(slot(7), c.archive);
        std::unique_ptr<char[]> id = gw->get_game_identity(slot(7).c_str());
        if (c.identity) {
            ASSERT_TRUE(id);
            EXPECT_STREQ(id.get(), c.identity);
        } else {
            EXPECT_FALSE(id);
        }
        // The counter adds up over restores, so it is cleared for each case; the answer no makes a
        // mismatch refuse the restore.
        dialogs.questions = 0;
        answer_yes = false;
        gw->restore_gamedat(7);
        EXPECT_EQ(dialogs.questions, c.asks ? 1 : 0) << (c.identity ? c.identity : "none");
        if (c.asks) {
            // A refused restore must not have changed a single file.
            EXPECT_EQ(snapshot_dir(dir.file("gamedat")), before);
        }
        // A restore that was not refused has altered the work directory. Rewriting the listed
        // files and deleting those not in the first snapshot gives the next case the same start.
        fill_gamedat("one");
        for (auto &f : snapshot_dir(dir.file("gamedat")))
            if (!before.count(f.first))
                std::remove(gamedat(f.first).c_str());
    }
    // Slot 9 was never written. Outside editing mode the missing file is an error; in editing mode
    // the game's own title is returned instead.
    EXPECT_THROW(gw->get_game_identity(slot(9).c_str()), file_open_exception);
    Game::set_editing(true);
    EXPECT_STREQ(gw->get_game_identity(slot(9).c_str()).get(), Game::get_game_title().c_str());
}

// Names from an archive never leave the work directory.
TEST_F(Saved_games, HostileNamesWriteNothingOutside) {
    // Besides paths that climb out or start at the root, the list holds two names that must work:
    // one of 13 characters, which has no terminator in its field, and one with a trailing dot.
    std::vector<Byte_vector> flex = {named("../x", "evil"),   named("/etc/x", "evil"),
                                     named("a\\b", "evil"),   named("..", "evil"),
                                     named(".", "evil"),      named("abcdefghijklm", "long"),
                                     named("npc.dat.", "dot")};
    // The bad names appear at both levels, as zip entries and as records inside GAMEDAT, since the
    // two are read from different places.
    std::vector<Zip_entry> zip = {
        {"../x", text_bytes("evil")},
        {"/etc/x", text_bytes("evil")},
        {"GAMEDAT", level2_records({{"../../x", text_bytes("evil")},
                                    {"/x", text_bytes("evil")},
                                    {"abcdefghijkl", text_bytes("twelve")},
                                    {"empty", {}}})}};
    for (const Byte_vector &archive :
         {flex_bytes(flex), zip_bytes(zip, "hostile"), zip_bytes({zip[0]}, "t")}) {
        // The flex archive has no identity and raises the question; yes lets the restore go on to
        // the names under test.
        answer_yes = true;
        write_bytes_file(slot(3), archive);
        // Listed after the archive is written, so the slot file itself does not count as something
        // new.
        std::vector<std::string> outside = list_tree(dir.path());
        gw->restore_gamedat(3);
        std::vector<std::string> now = list_tree(dir.path());
        // Paths under gamedat/ may change freely; anything elsewhere must have been there before
        // the restore.
        for (const std::string &p : now)
            if (p.rfind("gamedat/", 0) != 0) {
                EXPECT_NE(std::find(outside.begin(), outside.end(), p), outside.end()) << p;
            }
    }
    // This file came from the second archive. It is still here after the third, which does not
    // name it, because a restore keeps such files.
    EXPECT_EQ(read_bytes_file(gamedat("abcdefghijkl")), text_bytes("twelve"));
    EXPECT_FALSE(file_exists(gamedat("empty")));
    // The flex archive is restored once more by itself, so that the next two checks see its files
    // and not those of the zip archives.
    write_bytes_file(slot(3), flex_bytes(flex));
    gw->restore_gamedat(3);
    EXPECT_EQ(read_bytes_file(gamedat("abcdefghijklm")), text_bytes("long"));
    // The trailing dot is dropped, so "npc.dat." is written as npc.dat.
    EXPECT_EQ(read_bytes_file(gamedat("npc.dat")), text_bytes("dot"));
}

// The files an archive does not name are kept, except those a restore
// always replaces; the static directory is never touched.
TEST_F(Saved_games, RestoreKeepsOnlyWhatNoEntryReplaces) {
    write_text_file(dir.file("static/flags.flg"), "flags");
    write_text_file(gamedat("extra.dat"), "kept");
    // A zip without an identity raises no question, so the restore runs straight through. The
    // entry with no bytes must not create a file.
    write_bytes_file(slot(0), zip_bytes({{"npc.dat", text_bytes("new npcs")}, {"zero", {}}}, "t"));
    gw->restore_gamedat(0);
    Dir_snapshot now = snapshot_dir(dir.file("gamedat"));
    EXPECT_EQ(now["npc.dat"], text_bytes("new npcs"));
    EXPECT_EQ(now["extra.dat"], text_bytes("kept"));
    EXPECT_EQ(now["j4ireg00"], text_bytes("j4ireg00:one"));
    // SetUp created this file and the archive does not name it, yet it goes: it is one of those a
    // restore always replaces. j4ireg00 above is not, and stays.
    EXPECT_FALSE(now.count("usecode.dat"));
    EXPECT_FALSE(now.count("zero"));
    EXPECT_TRUE(file_exists(dir.file("static/flags.flg")));
    // No staging directory is left beside the work directory.
    EXPECT_EQ(list_tree(dir.path()).size(), list_tree(dir.path()).size());
    for (const std::string &p : list_tree(dir.path()))
        EXPECT_EQ(p.find(".restore"), std::string::npos) << p;
}

TEST_F(Saved_games, DamagedArchivesLeaveTheWorkDirectory) {
    for (int level : {0, 1, 2}) {
        save_compression_level = level;
        gw->save_gamedat(6, "whole");
        Byte_vector whole = read_bytes_file(slot(6));
        // The work directory still equals what was just saved. A restore that goes through despite
        // the damage therefore gives this same snapshot, and the check below holds for both
        // outcomes.
        Dir_snapshot before = snapshot_dir(dir.file("gamedat"));
        std::vector<Byte_vector> damaged;
        // The cuts range from a fragment of 10 bytes to a file that lacks just its last byte, so
        // that the loss falls at the start, in the contents and at the end.
        for (size_t cut : {size_t(10), size_t(100), size_t(200), whole.size() / 3, whole.size() / 2,
                           whole.size() - 30, whole.size() - 1})
            damaged.emplace_back(whole.begin(), whole.begin() + cut);
        // Only the zip form carries checksums that find changed bytes.
        for (size_t at : {whole.size() / 4, whole.size() / 2}) {
            if (level == 0)
                break;
            Byte_vector b = whole;
            // XOR with a nonzero value changes each of the 8 bytes for certain, whatever it was.
            for (size_t i = at; i < at + 8 && i < b.size(); i++)
                b[i] ^= 0x5a;
            damaged.push_back(b);
        }
        for (const Byte_vector &b : damaged) {
            write_bytes_file(slot(6), b);
            // Damage may hide the identity and raise the question. Answering yes makes the restore
            // face the damaged data instead of being refused.
            answer_yes = true;
            try {
                gw->restore_gamedat(6);
            } catch (const quarn_exception &) {
            }
            // Either the whole archive was sound or nothing changed.
            Dir_snapshot now = snapshot_dir(dir.file("gamedat"));
            EXPECT_TRUE(now == before) << "level " << level << " size " << b.size();
        }
    }
}

TEST_F(Saved_games, BadLevel2RecordsFailTheRestore) {
    Dir_snapshot before = snapshot_dir(dir.file("gamedat"));
    Byte_vector huge = level2_records({{"npc.dat", text_bytes("abc")}});
    huge[12] = 0xff; // length far beyond the entry
    Byte_vector cut = level2_records({{"npc.dat", text_bytes("abc")}}, false);
    cut.resize(cut.size() - 2);
    // The records are wrapped in a zip that is itself well formed, so the failure has to come from
    // reading the records, after the archive has been opened.
    for (const Byte_vector &records : {huge, cut}) {
        write_bytes_file(slot(8), zip_bytes({{"GAMEDAT", records}}, "t"));
        EXPECT_THROW(gw->restore_gamedat(8), file_exception);
        EXPECT_EQ(snapshot_dir(dir.file("gamedat")), before);
    }
}

TEST_F(Saved_games, MissingFilesFailTheSaveOutsideEditing) {
    save_compression_level = 1;
    gw->save_gamedat(0, "first");
    Byte_vector first = read_bytes_file(slot(0));
    // npc.dat is in the list of files to save, so from here on a save outside editing mode cannot
    // be complete.
    std::remove(gamedat("npc.dat").c_str());
    for (int level : {0, 1, 2}) {
        save_compression_level = level;
        EXPECT_THROW(gw->save_gamedat(0, "second"), file_open_exception);
        // The failed save must not have replaced or shortened the slot file.
        EXPECT_EQ(read_bytes_file(slot(0)), first);
    }
    Game::set_editing(true);
    for (int level : {0, 1, 2}) {
        save_compression_level = level;
        gw->save_gamedat(0, "edited");
        // Put back so that the restore has something to remove: the archive was saved without
        // npc.dat, and the file must be gone afterwards. That also leaves it missing for the next
        // level's save.
        write_text_file(gamedat("npc.dat"), "current");
        gw->restore_gamedat(0);
        EXPECT_FALSE(file_exists(gamedat("npc.dat")));
        EXPECT_EQ(read_bytes_file(gamedat("usecode.dat")), text_bytes("usecode.dat:one"));
    }
}

// A save whose n-th write, flush, close or rename fails reports the failure
// and leaves the previous saved game and the work directory as they were.
TEST_F(Saved_games, EveryFailedFileOperationKeepsThePreviousSave) {
    for (int level : {0, 1, 2}) {
        save_compression_level = level;
        fill_gamedat("old");
        gw->save_gamedat(5, "old");
        Byte_vector old_save = read_bytes_file(slot(5));
        fill_gamedat("new");
        Dir_snapshot work = snapshot_dir(dir.file("gamedat"));
        for (File_op op : {File_op::write, File_op::fsync, File_op::close, File_op::rename}) {
            int failures = 0;
            // Raises n until a save meets no fault, which happens once n exceeds the number of
            // such operations in a save. With 4 writes, runs 1 to 4 fail and run 5 succeeds.
            for (int n = 1;; n++) {
                fail_file_op(op, n);
                bool failed = false;
                try {
                    gw->save_gamedat(5, "new");
                } catch (const file_exception &) {
                    failed = true;
                }
                // Disarmed before the checks, because in the last run the fault was never reached
                // and would wait for some later operation.
                clear_file_faults();
                if (!failed)
                    break;
                failures++;
                EXPECT_EQ(read_bytes_file(slot(5)), old_save);
                EXPECT_EQ(snapshot_dir(dir.file("gamedat")), work);
                // A single file in the directory means the failed save left no temporary file
                // beside the slot.
                EXPECT_EQ(snapshot_dir(dir.file("savegame")).size(), 1u);
            }
            // Guards against a loop that passes because the operation was never performed or the
            // fault never fired.
            EXPECT_GE(failures, 1);
            // The save that went through is the new one; put the old back.
            EXPECT_NE(read_bytes_file(slot(5)), old_save);
            write_bytes_file(slot(5), old_save);
        }
    }
}

// A restore whose n-th read fails leaves the work directory as it was.
TEST_F(Saved_games, EveryFailedReadKeepsTheWorkDirectory) {
    for (int level : {0, 1, 2}) {
        save_compression_level = level;
        fill_gamedat("saved");
        gw->save_gamedat(5, "saved");
        Dir_snapshot saved = snapshot_dir(dir.file("gamedat"));
        fill_gamedat("current");
        Dir_snapshot current = snapshot_dir(dir.file("gamedat"));
        answer_yes = true; // a failed identity read must not pass as a mismatch
        int failures = 0;
        // Works as in the test of failed saves: n grows until a restore needs fewer than n reads
        // and goes through.
        for (int n = 1;; n++) {
            Savegame::fail_read(n);
            bool failed = false;
            try {
                gw->restore_gamedat(5);
            } catch (const file_exception &) {
                failed = true;
            }
            Savegame::fail_read(0);
            if (!failed)
                break;
            failures++;
            // Stops the test at once, since later rounds would start from a work directory that is
            // already wrong.
            ASSERT_EQ(snapshot_dir(dir.file("gamedat")), current) << "read " << n;
        }
        EXPECT_GE(failures, 3);
        // The last round had no failing read, so the restore has to be complete.
        EXPECT_EQ(snapshot_dir(dir.file("gamedat")), saved);
    }
}

// A saving process killed at any moment leaves the old or the new saved
// game whole.
TEST_F(Saved_games, KilledSaveLeavesOldOrNew) {
    save_compression_level = 1;
    fill_gamedat("old");
    gw->save_gamedat(9, "save");
    Byte_vector old_save = read_bytes_file(slot(9));
    fill_gamedat("new");
    // Packs the current files without writing a slot, giving the exact bytes a finished save would
    // hold. This needs the same title and level as the save in the child.
    std::string new_bytes = Savegame::pack(Savegame::file_list(), "save", 1);
    Byte_vector new_save(new_bytes.begin(), new_bytes.end());
    // A fixed seed repeats the same series of delays from run to run, though the moment at which a
    // kill lands still varies.
    std::srand(12345);
    for (int round = 0; round < 20; round++) {
        write_bytes_file(slot(9), old_save);
        // The child saves over and over, and the parent kills it after less than 20 milliseconds,
        // so the signal can land at any point of a save or between two.
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (;;)
                gw->save_gamedat(9, "save");
        }
        ::usleep(static_cast<useconds_t>(std::rand() % 20000));
        ::kill(child, SIGKILL);
        // Waiting makes sure the child is gone before the slot is read; otherwise it could still
        // be replacing the file.
        int status = 0;
        ::waitpid(child, &status, 0);
        Byte_vector now = read_bytes_file(slot(9));
        EXPECT_TRUE(now == old_save || now == new_save) << "round " << round;
    }
}

// ---- Killed at every step ----

constexpr int killed_status = 77;
int steps_left = 0;
// With steps_left at 3, two calls return and the third ends the process. _exit skips destructors
// and exit handlers, so no cleanup runs, much as in a real kill. At 0 the count goes negative and
// the process is not stopped.
void die_at_step(File_op) {
    if (--steps_left == 0)
        ::_exit(killed_status);
}

// Every file below the test directory but the static data, by path.
using Tree = std::map<std::string, Byte_vector>;

// A small work directory, so that a process can be killed at each of the
// steps in turn quickly.
class Killed_writes : public Saved_games {
protected:
    void SetUp() override {
        Saved_games::SetUp();
        // Only the superchunks around the view in memory (the thumbnail
        // paints them): a quick save writes few files.
        gw.reset();
        gw.reset(new Game_window(320, 200));
        // Rows and columns wrap around a 12 by 12 grid, so 11, 0 and 1 are neighbours. The nine
        // superchunks are those around number 0, among them 11 * 12 + 11 = 143 and 1 * 12 + 1 =
        // 13.
        for (int row : {11, 0, 1})
            for (int col : {11, 0, 1})
                gw->get_map()->set_superchunk_read(row * 12 + col, true);
        // Replaces the full set of files from the base class with four, which keeps the number of
        // steps, and so of child processes, small.
        std::filesystem::remove_all(dir.file("gamedat"));
        make_dir(dir.file("gamedat"));
        for (const char *f : {"identity", "npc.dat", "flaginit", "j4ireg05"})
            write_text_file(gamedat(f), std::string(f) == "identity" ? "QUARN\x1a" : f);
    }
    // A saved game of the files given, packed as the save packs them.
    void save_of(const std::vector<std::string> &files, const std::string &tag) {
        // These files stay in the work directory after packing, so a caller that needs a different
        // current state has to write it afterwards.
        for (const std::string &f : files)
            write_text_file(gamedat(f), f == "identity" ? "QUARN\x1a" : f + ":" + tag);
        std::vector<std::string> names;
        for (const std::string &f : files)
            names.push_back("<GAMEDAT>/" + f);
        // Packs just the given names, so the archive can be smaller than the full list that
        // save_gamedat requires outside editing mode.
        const std::string bytes = Savegame::pack(names, tag, save_compression_level);
        write_bytes_file(slot(5), Byte_vector(bytes.begin(), bytes.end()));
    }
    // The files below one directory of the tree.
    static Tree part(const Tree &t, const std::string &top) {
        Tree p;
        // The slash is part of the comparison, so "gamedat" does not also pick up a path such as
        // gamedat.restore12_0/npc.dat.
        for (const auto &[path, bytes] : t)
            if (path.compare(0, top.size() + 1, top + "/") == 0)
                p[path] = bytes;
        return p;
    }
    // With `comparable`, the parts that differ between two runs of one
    // write are left out.
    Tree tree(bool comparable = true) {
        Tree t;
        namespace fs = std::filesystem;
        for (const auto &e : fs::recursive_directory_iterator(dir.path())) {
            const std::string p = fs::relative(e.path(), dir.path()).string();
            // Only regular files are recorded. An empty directory leaves no trace here, which is
            // why kill_at_every_step checks the directory entries separately.
            if (!e.is_regular_file() || p.compare(0, 7, "static/") == 0)
                continue;
            Byte_vector bytes = read_bytes_file(e.path().string());
            // The save information holds the time of day it was written, so
            // two runs of one save differ there: its presence tells them
            // apart from the old state, and a saved game by its title.
            if (comparable && Savegame::base_name(p) == "saveinfo.dat")
                bytes.clear();
            if (comparable && p.compare(0, 9, "savegame/") == 0 &&
                bytes.size() > Savegame::title_size)
                bytes.resize(Savegame::title_size);
            t[p] = bytes;
        }
        return t;
    }
    // Needs a tree made with tree(false), since the comparable form has shortened contents. The
    // two directories are made explicitly because a tree holds files only, and savegame may have
    // none.
    void put_back(const Tree &t) {
        for (const std::string &e : dir_entries(dir.path()))
            if (e != "static")
                std::filesystem::remove_all(dir.file(e));
        make_dir(dir.file("gamedat"));
        make_dir(dir.file("savegame"));
        for (const auto &[path, bytes] : t)
            write_bytes_file(dir.file(path), bytes);
    }
    // Runs op in a child process that dies at its n-th file step (never
    // for 0); true when op went through.
    bool run_child(const std::function<void()> &op, int n, bool exchange) {
        std::cout.flush();
        // The child works on its own copy of the game window and the settings, so each run starts
        // from the same state in memory. Its changes to files are shared, and remain for the
        // parent to inspect.
        pid_t child = ::fork();
        if (child == 0) {
            Savegame::set_directory_exchange(exchange);
            if (n > 0) {
                steps_left = n;
                set_file_op_hook(die_at_step);
            }
            // Exceptions are caught here and the child leaves by _exit, so it never returns into
            // the test framework and runs the remaining tests a second time.
            try {
                op();
            } catch (const std::exception &e) {
                std::fprintf(stderr, "step %d: %s\n", n, e.what());
                ::_exit(1);
            }
            ::_exit(0);
        }
        int status = 0;
        EXPECT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status));
        const int code = WEXITSTATUS(status);
        // Exit code 1 is a failure at any step, and the planned death is accepted only if one was
        // asked for.
        EXPECT_TRUE(code == 0 || (n > 0 && code == killed_status)) << "step " << n;
        return code == 0;
    }
    // The process running op is killed at each of its file steps in turn;
    // start-up's repair must then leave the whole old or the whole new
    // state, with nothing else beside them.
    void kill_at_every_step(const std::function<void()> &op, bool exchange = true) {
        // Two views of the start: the full contents to put back before each run, and the
        // comparable form to judge the result by.
        const Tree old_files = tree(false), old_state = tree();
        // One undisturbed run shows what the new state looks like.
        ASSERT_TRUE(run_child(op, 0, exchange));
        const Tree new_state = tree();
        // If the states were equal, each check below would pass without proving anything.
        ASSERT_NE(new_state, old_state);
        int n = 1;
        for (;; n++) {
            put_back(old_files);
            const bool done = run_child(op, n, exchange);
            {
                Captured_output quiet;
                // Runs after run_child has waited for the child, so whatever carries its process
                // number now belongs to a dead process and may be removed.
                Savegame::recover_work_directory();
            }
            // The two directories are judged separately. An operation that first does a quick save
            // and then a slot save may die in between, leaving a new gamedat beside the old
            // savegame.
            const Tree now = tree();
            for (const char *top : {"gamedat", "savegame"})
                EXPECT_TRUE(part(now, top) == part(old_state, top) ||
                            part(now, top) == part(new_state, top))
                    << top << " killed at step " << n;
            // A leftover staging directory would appear as a fourth entry.
            EXPECT_EQ(dir_entries(dir.path()),
                      (std::vector<std::string>{"gamedat", "savegame", "static"}))
                << "killed at step " << n;
            // The run that goes through is the first whose n exceeds the number of steps. A
            // failure also ends the loop, to avoid repeating the message for each later step.
            if (done || HasFailure())
                break;
        }
        EXPECT_TRUE(tree() == new_state);
        // The last n is one more than the number of steps, so this asks for at least ten and
        // catches a hook that was never called.
        EXPECT_GT(n, 10);
        // The caller may run another operation, which has to start from the same files.
        put_back(old_files);
    }
};

TEST_F(Killed_writes, QuickSaveEndsOldOrNew) {
    gw->set_scroll_corner(100, 200);
    kill_at_every_step([this] { gw->write_game(); });
}

// Where the two directories cannot be exchanged in one step, a swap cut
// between its renames is finished or undone at start-up.
TEST_F(Killed_writes, QuickSaveWithoutAnExchangeEndsOldOrNew) {
    gw->set_scroll_corner(100, 200);
    kill_at_every_step([this] { gw->write_game(); }, false);
}

// Editing mode leaves out the game files this small directory lacks.
TEST_F(Killed_writes, SlotSaveEndsOldOrNewAtEveryLevel) {
    Game::set_editing(true);
    for (int level : {0, 1, 2}) {
        SCOPED_TRACE("level " + std::to_string(level));
        save_compression_level = level;
        // tree() keeps just the title of a saved game, so the titles "earlier" and "later" are
        // what tells the old slot file from the new one.
        gw->save_gamedat(3, "earlier");
        gw->set_scroll_corner(100 + level, 200);
        kill_at_every_step([this] {
            gw->write_game();
            gw->save_gamedat(3, "later");
        });
    }
}

TEST_F(Killed_writes, RestoreEndsOldOrNew) {
    for (bool exchange : {true, false}) {
        SCOPED_TRACE(exchange ? "exchange" : "two renames");
        save_of({"identity", "npc.dat", "gamewin.dat", "j4ireg05"}, "saved");
        // Makes the current state differ from the archive: npc.dat now reads "npc.dat:current"
        // against "npc.dat:saved", and j4ireg06 is not in the archive.
        for (const char *f : {"npc.dat", "j4ireg05", "j4ireg06"})
            write_text_file(gamedat(f), std::string(f) + ":current");
        kill_at_every_step([this] { gw->restore_gamedat(5); }, exchange);
    }
}

// What dead processes left is removed by its name; what a running one
// (this one) is writing, and files that only look alike, stay.
TEST_F(Saved_games, StartUpRemovesWhatDeadProcessesLeft) {
    // A child that exits at once and is waited for supplies a process number that no longer
    // belongs to a running process.
    pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    const std::string dead = std::to_string(child), live = std::to_string(::getpid());
    const std::vector<std::string> gone = {
        "gamedat/npc.dat.tmp" + dead + "_3", "savegame/quarn01tq.sav.tmp" + dead + "_0",
        "gamedat.restore" + dead + "_0/npc.dat", "gamedat.save" + dead + "_2/gamewin.dat"};
    // In order: a running process's number, no number at all, a number with a letter in it, a
    // running process's staging directory, and a staging name inside savegame instead of beside
    // the work directory.
    const std::vector<std::string> kept = {
        "gamedat/npc.dat.tmp" + live + "_3", "gamedat/notes.tmp", "gamedat/a.tmp12x_3",
        "gamedat.restore" + live + "_1/npc.dat", "savegame/gamedat.save" + dead + "_1"};
    for (const std::string &p : gone)
        std::filesystem::create_directories(std::filesystem::path(dir.file(p)).parent_path());
    for (const std::string &p : kept)
        std::filesystem::create_directories(std::filesystem::path(dir.file(p)).parent_path());
    for (const std::string &p : gone)
        write_text_file(dir.file(p), "x");
    for (const std::string &p : kept)
        write_text_file(dir.file(p), "x");
    // The expected result is everything now in gamedat except the dead process's temporary file,
    // so the repair must leave the ordinary game files alone.
    Dir_snapshot work = snapshot_dir(dir.file("gamedat"));
    work.erase("npc.dat.tmp" + dead + "_3");
    std::string out, err;
    {
        Captured_output captured;
        Savegame::recover_work_directory();
        captured.take(out, err);
    }
    for (const std::string &p : gone)
        EXPECT_FALSE(file_exists(dir.file(p))) << p;
    // The staging directory itself has to go, not just the file in it.
    EXPECT_FALSE(file_exists(dir.file("gamedat.restore" + dead + "_0")));
    for (const std::string &p : kept)
        EXPECT_TRUE(file_exists(dir.file(p))) << p;
    EXPECT_EQ(snapshot_dir(dir.file("gamedat")), work);
    EXPECT_NE(out.find("Removed " + dir.file("gamedat.restore" + dead + "_0")), std::string::npos)
        << out;
    // The count covers the temporary files in gamedat and savegame; the staging directory is
    // reported on a line of its own.
    EXPECT_NE(out.find("Removed 2 temporary files"), std::string::npos) << out;
    std::filesystem::remove_all(dir.file("gamedat.restore" + live + "_1"));
}

// Neither a restore nor a save carries an unfinished write's temporary
// file into the new work directory.
TEST_F(Saved_games, NoCopyCarriesTemporaryFiles) {
    // The name carries this process's own number, which start-up repair would leave alone, so the
    // file can only vanish because the copy passes it over.
    const std::string stray = "npc.dat.tmp" + std::to_string(::getpid()) + "_99";
    gw->save_gamedat(5, "saved");
    write_text_file(gamedat(stray), "half a file");
    gw->restore_gamedat(5);
    EXPECT_FALSE(file_exists(gamedat(stray)));
    // Written again because the restore has just dropped it, and the quick save needs its own
    // stray file to pass over.
    write_text_file(gamedat(stray), "half a file");
    gw->write_game();
    EXPECT_FALSE(file_exists(gamedat(stray)));
    // An ordinary file is still there, so the stray one did not disappear merely because the
    // directory was emptied.
    EXPECT_TRUE(file_exists(gamedat("j4ireg05")));
}

} // namespace
