/*
 * Checks Flic_player against small animations built in memory. The helpers stack up: put16 and
 * put32 write numbers, chunk wraps data with its size and type, and Fli_builder joins chunks into
 * frames behind a 128-byte header. A test takes bytes(), gives them to a player, calls play and
 * compares the frame image, palette, frame counter or clock. The fixture replaces the clock by a
 * virtual one, and the window tests at the end add a fake video system that records screen
 * updates. The corruption tests patch fixed offsets, so a change to the helpers' byte layout must
 * be carried over to them.
 */
#include "video/flic.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/ticks.h"
#include "files/databuf.h"
#include "files/exceptions.h"
#include "files/utils.h"
#include "video/ibuf8.h"
#include "video/imagewin.h"
#include "video/palette.h"
#include "video/video_fakes.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Low byte first, as FLI files store their numbers: 0xaf11 goes out as 0x11, 0xaf. Bits above the
// sixteenth are dropped.
void put16(Bytes &b, unsigned v) {
    b.push_back(v & 0xff);
    b.push_back((v >> 8) & 0xff);
}
// Low half first, so 22 becomes 22, 0, 0, 0. The corruption test relies on this when it changes a
// size by patching its first byte alone.
void put32(Bytes &b, uint32_t v) {
    put16(b, v & 0xffff);
    put16(b, v >> 16);
}

// A chunk with its 6-byte header.
Bytes chunk(unsigned type, const Bytes &data) {
    Bytes b;
    // The stored size counts the header too: an empty chunk says 6, a 12-byte body 18. It lets a
    // reader step over a chunk whose type it does not know.
    put32(b, static_cast<uint32_t>(data.size() + 6));
    put16(b, type);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// One packet of a colour chunk: skip colours are passed over, then count colours follow with three
// bytes each. With skip 16, count 2 and first_value 1, colour 16 holds 1, 1, 1 and colour 17 holds
// 2, 2, 2.
struct Color_packet {
    int skip;
    int count;       // 0 stands for 256
    int first_value; // colour j gets components first_value + j (mod 64)
};

Bytes colors_chunk(std::initializer_list<Color_packet> packets) {
    Bytes d;
    put16(d, static_cast<unsigned>(packets.size()));
    for (const Color_packet &p : packets) {
        d.push_back(static_cast<unsigned char>(p.skip));
        d.push_back(static_cast<unsigned char>(p.count));
        // The count byte stays 0, but 256 triples must follow it, or the chunk would end inside
        // its packet.
        const int n = p.count == 0 ? 256 : p.count;
        for (int j = 0; j < n; j++)
            for (int c = 0; c < 3; c++)
                d.push_back(static_cast<unsigned char>((p.first_value + j) & 63));
    }
    return chunk(11, d);
}

// Byte-run data for `height` lines, each one run of `value` over `width`.
Bytes solid_byte_run(int width, int height, unsigned char value) {
    Bytes d;
    for (int y = 0; y < height; y++) {
        int left = width;
        Bytes line;
        int packets = 0;
        while (left > 0) {
            const int n = left > 127 ? 127 : left;
            line.push_back(static_cast<unsigned char>(n));
            line.push_back(value);
            left -= n;
            packets++;
        }
        // The packet count comes before the packets but is known only after them, hence the
        // separate line buffer.
        d.push_back(static_cast<unsigned char>(packets));
        d.insert(d.end(), line.begin(), line.end());
    }
    return chunk(15, d);
}

// Writes FLI files: a header and frames made of chunks.
struct Fli_builder {
    // Set width and height before making chunks from them: chunks already in frames are encoded
    // and do not follow a later change.
    int width = 8;
    int height = 4;
    int speed = 7;
    int depth = 8;
    std::vector<std::vector<Bytes>> frames;

    Fli_builder &frame(std::initializer_list<Bytes> chunks) {
        frames.emplace_back(chunks);
        return *this;
    }
    Bytes bytes() const {
        // The first frame header starts at 128, with its chunk count at 134 and its first chunk at
        // 144.
        Bytes b;
        put32(b, 0); // file size, not used
        put16(b, 0xaf11);
        put16(b, static_cast<unsigned>(frames.size()));
        put16(b, width);
        put16(b, height);
        put16(b, depth);
        put16(b, 0);
        put16(b, speed);
        b.resize(128, 0);
        for (const auto &f : frames) {
            Bytes body;
            for (const Bytes &c : f)
                body.insert(body.end(), c.begin(), c.end());
            // The frame size includes its own 16-byte header: a frame with one 18-byte chunk says
            // 34.
            put32(b, static_cast<uint32_t>(body.size() + 16));
            put16(b, 0xf1fa);
            put16(b, static_cast<unsigned>(f.size()));
            b.resize(b.size() + 8, 0);
            b.insert(b.end(), body.begin(), body.end());
        }
        return b;
    }
};

// A run of `frames` frames, frame i filling the image with colour i + 1.
Fli_builder numbered(int count) {
    // Colours start at 1, so 0 still means never drawn, and the colour in the image minus 1 is the
    // index of the last frame decoded.
    Fli_builder fb;
    for (int i = 0; i < count; i++)
        fb.frame({solid_byte_run(fb.width, fb.height, static_cast<unsigned char>(i + 1))});
    return fb;
}

Bytes row(const Image_buffer8 *img, int y) {
    Bytes r;
    for (int x = 0; x < img->get_width(); x++)
        r.push_back(img->get_pixel8(x, y));
    return r;
}

class FlicTest : public ::testing::Test {
protected:
    // On the virtual clock a wait moves the time on at once, so tests can compare exact
    // milliseconds.
    void SetUp() override { Ticks::use_virtual(1000); }
    // Runs after a failed assertion too, so later tests are not left on virtual time.
    void TearDown() override { Ticks::use_real(); }
};

TEST_F(FlicTest, HeaderGivesInfo) {
    Fli_builder fb = numbered(3);
    fb.width = 8;
    fb.height = 4;
    fb.speed = 7;
    fb.depth = 8;
    const Bytes data = fb.bytes();
    Flic_player player(data.data(), data.size());
    // Zeroed first, so a field that info left alone would not match by chance.
    Flic_info fi{};
    player.info(&fi);
    EXPECT_EQ(fi.frames, 3);
    EXPECT_EQ(fi.width, 8);
    EXPECT_EQ(fi.height, 4);
    EXPECT_EQ(fi.depth, 8);
    EXPECT_EQ(fi.speed, 7);
    player.info(nullptr); // allowed
    // No frame has been decoded yet, so there is no image to return.
    EXPECT_EQ(player.get_frame_image(), nullptr);
}

TEST_F(FlicTest, ColourPackets) {
    struct Case {
        const char *name;
        Color_packet packet;
        int first_set, last_set; // colours expected non-default
    } cases[] = {
        {"count 0 sets all 256", {0, 0, 1}, 0, 255},
        {"skip 16 count 2", {16, 2, 1}, 16, 17},
        // The packet runs past colour 255: the rest is read but dropped.
        {"clipped at 256", {250, 10, 1}, 250, 255},
        {"skip 255 then 256", {255, 0, 1}, 255, 255},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fli_builder fb;
        fb.frame({colors_chunk({c.packet})});
        const Bytes data = fb.bytes();
        // A new player for each case, because the colours outside the packet are expected to be 0.
        Flic_player player(data.data(), data.size());
        player.play(nullptr, 0, -1);
        const unsigned char *pal = player.get_palette()->get_pal1();
        for (int i = 0; i < 256; i++) {
            const bool set = i >= c.first_set && i <= c.last_set;
            // For skip 250, colour 255 expects 1 + 5 = 6. In the full packet, colour 63 expects 64
            // & 63 = 0.
            const int expect = set ? (c.packet.first_value + i - c.first_set) & 63 : 0;
            ASSERT_EQ(pal[3 * i], expect) << "colour " << i;
            ASSERT_EQ(pal[3 * i + 2], expect) << "colour " << i;
        }
    }
}

TEST_F(FlicTest, ColourChunkClearsEarlierColours) {
    Fli_builder fb;
    // Frame 0 gives colour 4 the value 5 + 4 = 9. Frame 1 sets colour 3 alone, yet colour 4 must
    // be back at 0: a colour chunk describes a whole palette, not a change to the last one.
    // Indices 9 and 12 below are the reds of colours 3 and 4.
    fb.frame({colors_chunk({{0, 0, 5}})}).frame({colors_chunk({{3, 1, 9}})});
    const Bytes data = fb.bytes();
    Flic_player player(data.data(), data.size());
    player.play(nullptr, 0, -1);
    const unsigned char *pal = player.get_palette()->get_pal1();
    EXPECT_EQ(pal[0], 0);
    EXPECT_EQ(pal[9], 9);
    EXPECT_EQ(pal[12], 0);
}

TEST_F(FlicTest, ByteRunLines) {
    // A positive size byte repeats the byte after it; a negative one, such as 0xfe for -2, takes
    // that many literals. The first case writes 9 three times, then 1 and 2, and columns 5 to 7
    // keep the 0 of the cleared first frame.
    struct Case {
        const char *name;
        Bytes line; // packet count and packets of one line
        Bytes expect;
    } cases[] = {
        {"run then literal", {2, 3, 9, 0xfe, 1, 2}, {9, 9, 9, 1, 2, 0, 0, 0}},
        {"literal then run", {2, 0xfd, 4, 5, 6, 2, 8}, {4, 5, 6, 8, 8, 0, 0, 0}},
        // Runs that pass the end of the line are cut there.
        {"run past the end", {2, 6, 1, 5, 2}, {1, 1, 1, 1, 1, 1, 2, 2}},
        {"literal past the end", {2, 7, 3, 0xfc, 4, 5, 6, 7}, {3, 3, 3, 3, 3, 3, 3, 4}},
        {"no packets", {0}, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fli_builder fb;
        fb.height = 2;
        Bytes d = c.line;
        // Bytes cut off at the line's end must still be consumed. If the 5, 6 and 7 of the long
        // literal were left unread, the second line would start there and come out wrong.
        d.insert(d.end(), {1, 0xf8, 1, 2, 3, 4, 5, 6, 7, 8}); // second line: 8 literals
        fb.frame({chunk(15, d)});
        const Bytes data = fb.bytes();
        Flic_player player(data.data(), data.size());
        player.play(nullptr, 0, -1);
        EXPECT_EQ(row(player.get_frame_image(), 0), c.expect);
        EXPECT_EQ(row(player.get_frame_image(), 1), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
    }
}

TEST_F(FlicTest, LineDeltaPackets) {
    // The signs mean the opposite of byte-run data: a positive size brings literals, a negative
    // one repeats a byte. Each packet starts with a skip counted from the end of the packet
    // before. In the two-packet case 0, 1, 3 puts 3 in column 0, then 2, 0xfe, 4 passes columns 1
    // and 2 and writes 4 in columns 3 and 4.
    struct Case {
        const char *name;
        Bytes data; // first line, line count, lines
        int y;
        Bytes expect; // row y after the delta over a frame of 1s
    } cases[] = {
        {"repeat at column 4", {0, 0, 1, 0, 1, 4, 0xfd, 7}, 0, {1, 1, 1, 1, 7, 7, 7, 1}},
        {"literal after skip", {2, 0, 1, 0, 1, 1, 2, 5, 6}, 2, {1, 5, 6, 1, 1, 1, 1, 1}},
        {"two packets", {1, 0, 1, 0, 2, 0, 1, 3, 2, 0xfe, 4}, 1, {3, 1, 1, 4, 4, 1, 1, 1}},
        {"repeat past the end", {0, 0, 1, 0, 1, 6, 0xfb, 2}, 0, {1, 1, 1, 1, 1, 1, 2, 2}},
        {"literal past the end", {0, 0, 1, 0, 1, 7, 3, 4, 5, 6}, 0, {1, 1, 1, 1, 1, 1, 1, 4}},
        {"skip past the end", {0, 0, 1, 0, 2, 250, 2, 9, 9, 0, 0}, 0, {1, 1, 1, 1, 1, 1, 1, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fli_builder fb;
        // The fill with 1 tells a column that the delta skips from one that it clears.
        fb.frame({solid_byte_run(fb.width, fb.height, 1)}).frame({chunk(12, c.data)});
        const Bytes data = fb.bytes();
        Flic_player player(data.data(), data.size());
        player.play(nullptr, 0, -1);
        EXPECT_EQ(row(player.get_frame_image(), c.y), c.expect);
    }
}

TEST_F(FlicTest, LineDeltaBelowTheImageIsDropped) {
    Fli_builder fb;
    // Lines 3 to 6 of a 4-line image: only line 3 lands.
    Bytes d{3, 0, 4, 0};
    // One packet for each line: no skip, then 0xf8, which is -8, repeats 9 over the full width.
    for (int l = 0; l < 4; l++)
        d.insert(d.end(), {1, 0, 0xf8, 9});
    fb.frame({chunk(12, d)});
    const Bytes data = fb.bytes();
    Flic_player player(data.data(), data.size());
    player.play(nullptr, 0, -1);
    EXPECT_EQ(row(player.get_frame_image(), 2), Bytes(8, 0));
    EXPECT_EQ(row(player.get_frame_image(), 3), Bytes(8, 9));
}

TEST_F(FlicTest, FirstFrameStartsCleared) {
    Fli_builder fb;
    // Chunk 13 has no data and draws nothing, even on a painted image, as a later test shows. The
    // zeros must come from the image's starting state.
    fb.frame({chunk(13, {})});
    const Bytes data = fb.bytes();
    Flic_player player(data.data(), data.size());
    player.play(nullptr, 0, -1);
    for (int y = 0; y < fb.height; y++)
        EXPECT_EQ(row(player.get_frame_image(), y), Bytes(8, 0));
}

TEST_F(FlicTest, EveryFirstFrameStartsFromBlack) {
    // Frame 0 paints one pixel by delta, frame 1 fills the picture. Whether
    // the frame image came from a window or from the player, and after a
    // replay that rewinds over frame 1, frame 0 shows on black.
    Fli_builder fb;
    fb.frame({chunk(12, {0, 0, 1, 0, 1, 2, 1, 7})}).frame({solid_byte_run(8, 4, 5)});
    const Bytes data = fb.bytes();
    const Bytes first_row{0, 0, 7, 0, 0, 0, 0, 0};
    for (bool with_window : {false, true}) {
        SCOPED_TRACE(with_window ? "window" : "no window");
        // Declared before the window, so it is still alive when the window is destroyed.
        Fake_video_system video;
        Image_window8 screen(16, 8);
        Image_window8 *win = with_window ? &screen : nullptr;
        Flic_player player(data.data(), data.size());
        player.play(win, 0, 0);
        EXPECT_EQ(row(player.get_frame_image(), 0), first_row);
        for (int y = 1; y < fb.height; y++)
            EXPECT_EQ(row(player.get_frame_image(), y), Bytes(8, 0)) << y;
        // Frame 1 covers everything with 5. Without clearing on the rewind, those 5s would
        // surround the single pixel of frame 0.
        player.play(win, 1, 1);
        EXPECT_EQ(row(player.get_frame_image(), 0), Bytes(8, 5));
        player.play(win, 0, 0);
        EXPECT_EQ(row(player.get_frame_image(), 0), first_row);
        EXPECT_EQ(row(player.get_frame_image(), 3), Bytes(8, 0));
    }
}

TEST_F(FlicTest, BlackCopyAndUnknownChunksLeaveTheImage) {
    Fli_builder fb;
    fb.frame({solid_byte_run(fb.width, fb.height, 3)})
        .frame({chunk(13, {}), chunk(16, Bytes(32, 0xee)), chunk(99, {1, 2, 3}),
                chunk(12, {0, 0, 1, 0, 1, 0, 1, 6})});
    const Bytes data = fb.bytes();
    Flic_player player(data.data(), data.size());
    // The exact match below means one report in all: type 99 causes it, while 13 and 16 are passed
    // over in silence. The 0xee bytes of chunk 16 do not reach the image.
    testing::internal::CaptureStdout();
    player.play(nullptr, 0, -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "UNKNOWN FLIC FRAME\n");
    // The chunk after the unknown one was still found by its size.
    EXPECT_EQ(row(player.get_frame_image(), 0), (Bytes{6, 3, 3, 3, 3, 3, 3, 3}));
    EXPECT_EQ(row(player.get_frame_image(), 3), Bytes(8, 3));
}

TEST_F(FlicTest, CorruptDataIsRefused) {
    // Two frames of 34 bytes follow the header, 196 bytes in all. The cut at 136 leaves half of
    // the first frame's 16-byte header.
    const Bytes good = numbered(2).bytes();
    struct Case {
        const char *name;
        Bytes data;
    } cases[] = {
        {"header short", Bytes(good.begin(), good.begin() + 100)},
        {"frame header cut", Bytes(good.begin(), good.begin() + 136)},
        {"frame cut", Bytes(good.begin(), good.end() - 1)},
        {"frame size below its header",
         [] {
             Fli_builder fb;
             fb.frame({});
             Bytes b = fb.bytes();
             // Low byte of the frame size. The empty frame says 16, its header alone; 8 puts the
             // end inside that header.
             b[128] = 8;
             return b;
         }()},
        {"chunk larger than its frame",
         [] {
             Fli_builder fb;
             fb.frame({chunk(13, {})});
             Bytes b = fb.bytes();
             // Low byte of the chunk size. The frame holds 6 bytes of chunk data, and 40 reaches
             // past them.
             b[144] = 40;
             return b;
         }()},
        {"chunk smaller than its header",
         [] {
             Fli_builder fb;
             fb.frame({chunk(13, {})});
             Bytes b = fb.bytes();
             // Stepping on by 3 would land inside the 6-byte chunk header.
             b[144] = 3;
             return b;
         }()},
        {"more chunks than bytes",
         [] {
             Fli_builder fb;
             fb.frame({chunk(13, {})});
             Bytes b = fb.bytes();
             // Low byte of the chunk count: two are promised, but the frame ends after one.
             b[134] = 2;
             return b;
         }()},
        {"colour packet cut",
         [] {
             Fli_builder fb;
             // One packet of 4 colours needs 12 component bytes; 3 are there.
             fb.frame({chunk(11, {1, 0, 0, 4, 1, 2, 3})});
             return fb.bytes();
         }()},
        {"byte run cut",
         [] {
             Fli_builder fb;
             // 0xf0 is -16, so 16 literals should follow; the data stops after 2.
             fb.frame({chunk(15, {1, 0xf0, 1, 2})});
             return fb.bytes();
         }()},
        {"delta cut",
         [] {
             Fli_builder fb;
             // Two lines are announced, but the first already asks for 2 literals and finds 1.
             fb.frame({chunk(12, {0, 0, 2, 0, 1, 0, 2, 1})});
             return fb.bytes();
         }()},
        {"too large",
         [] {
             Fli_builder fb;
             // 60000 still fits the 16-bit field, so the player sees it as written.
             fb.width = 60000;
             return fb.bytes();
         }()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Construction and playing both stand inside the macro, so the refusal may come from
        // either. Exception types derived from quarn_exception count as well.
        EXPECT_THROW(
            {
                Flic_player player(c.data.data(), c.data.size());
                player.play(nullptr, 0, -1);
            },
            quarn_exception);
    }
}

TEST_F(FlicTest, RangesDecodeTheRightFrames) {
    const Bytes data = numbered(10).bytes();
    // The end of a range is exclusive: 0, 2 decodes frames 0 and 1. Equal numbers mean that single
    // frame, -1 as last runs to the end, and -1 twice picks the last frame. A last beyond the end
    // is cut to the frame count. next_frame is the index after the last frame decoded.
    struct Case {
        const char *name;
        int first, last;
        int shown_colour; // frame index + 1 in the image afterwards
        int next_frame;
    } cases[] = {
        {"all", 0, -1, 10, 10},
        {"single frame 5", 5, 5, 6, 6},
        {"last frame by -1, -1", -1, -1, 10, 10},
        {"first two", 0, 2, 2, 2},
        {"last beyond the end", 3, 50, 10, 10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Flic_player player(data.data(), data.size());
        player.play(nullptr, c.first, c.last);
        EXPECT_EQ(player.get_current_frame(), c.next_frame);
        EXPECT_EQ(player.get_frame_image()->get_pixel8(0, 0), c.shown_colour);
    }
}

TEST_F(FlicTest, ReplayRewindsAndContinuingDoesNot) {
    // Frame 0 fills with 1; each later frame adds a pixel by delta, so a
    // replay that skipped the rewind would show the wrong picture.
    Fli_builder fb;
    fb.frame({solid_byte_run(fb.width, fb.height, 1)});
    // Frame i writes 10 + i in column i of row 0, so the row shows which frames have been applied.
    for (int i = 1; i < 4; i++)
        fb.frame({chunk(12, {0, 0, 1, 0, 1, static_cast<unsigned char>(i), 1,
                             static_cast<unsigned char>(10 + i)})});
    const Bytes data = fb.bytes();
    Flic_player player(data.data(), data.size());
    player.play(nullptr, 0, 2);
    EXPECT_EQ(row(player.get_frame_image(), 0), (Bytes{1, 11, 1, 1, 1, 1, 1, 1}));
    player.play(nullptr, 2, -1); // continues with frames 2 and 3
    EXPECT_EQ(row(player.get_frame_image(), 0), (Bytes{1, 11, 12, 13, 1, 1, 1, 1}));
    EXPECT_EQ(player.get_current_frame(), 4);
    // Frame 0 lies behind position 4, so decoding starts over, and its fill wipes out 11 to 13.
    player.play(nullptr, 0, 1); // rewinds
    EXPECT_EQ(player.get_current_frame(), 1);
    EXPECT_EQ(row(player.get_frame_image(), 0), Bytes(8, 1));
}

TEST_F(FlicTest, DueTimesFollowTheSpeed) {
    Fli_builder fb = numbered(4);
    fb.speed = 7;
    const Bytes data = fb.bytes();
    Flic_player player(data.data(), data.size());
    // play returns the due time of the frame after the last one played. It is therefore 280 ms
    // ahead of start, while the clock itself has moved by 210.
    const uint32_t start = Ticks::now();
    // With no due time the first frame is due now; each next 70 ms later.
    EXPECT_EQ(player.play(nullptr, 0, -1), start + 4 * 70);
    // The player waited for frames 1 to 3.
    EXPECT_EQ(Ticks::now(), start + 3 * 70);
    // A given due time in the future is waited for as well.
    const uint32_t due = Ticks::now() + 500;
    EXPECT_EQ(player.play(nullptr, 1, 1, due), due + 70);
    EXPECT_EQ(Ticks::now(), due);
}

TEST_F(FlicTest, FramesBeforeFirstAreNotWaitedFor) {
    const Bytes data = numbered(6).bytes();
    Flic_player player(data.data(), data.size());
    const uint32_t start = Ticks::now();
    // Frames 0 to 3 are decoded without delay to build up the picture. Frame 4 is due at once and
    // frame 5 after 70 ms; the frame after that would be due at 140.
    EXPECT_EQ(player.play(nullptr, 4, -1), start + 2 * 70);
    EXPECT_EQ(Ticks::now(), start + 70);
}

TEST_F(FlicTest, OpensGameFiles) {
    const std::string dir = testing::TempDir() + "quarn_flic_files";
    std::filesystem::create_directories(dir);
    const Bytes data = numbered(3).bytes();
    {
        // The inner block closes the stream, which flushes the data, before the player opens the
        // file.
        std::ofstream out(dir + "/intro.fli", std::ios::binary);
        out.write(reinterpret_cast<const char *>(data.data()),
                  static_cast<std::streamsize>(data.size()));
    }
    // Paths that begin with the key resolve to this directory. The key is cleared at the end so
    // that other tests do not inherit it.
    add_path_key("<FLITEST>", dir);
    {
        // The block destroys the player before the directory is removed, as some platforms refuse
        // to delete an open file.
        Flic_player player("<FLITEST>/intro.fli");
        player.play(nullptr, 1, 1);
        EXPECT_EQ(player.get_frame_image()->get_pixel8(7, 3), 2);
    }
    EXPECT_THROW(Flic_player("<FLITEST>/missing.fli"), file_open_exception);
    clear_path_key("<FLITEST>");
    std::filesystem::remove_all(dir);
}

TEST_F(FlicTest, ReadsFromTheSourcePosition) {
    Bytes data{'j', 'u', 'n', 'k'};
    const Bytes fli = numbered(2).bytes();
    data.insert(data.end(), fli.begin(), fli.end());
    auto src = std::make_unique<BufferDataSource>(data.data(), static_cast<uint32_t>(data.size()));
    // The source's current position counts as the start of the header; going back to 0 would read
    // the four junk bytes as its size field. Colour 2 shows that the second frame was found from
    // there as well.
    src->seek(4);
    Flic_player player(std::move(src));
    player.play(nullptr, 0, -1);
    EXPECT_EQ(player.get_frame_image()->get_pixel8(0, 0), 2);
}

TEST_F(FlicTest, ZeroSizeAnimationDecodes) {
    Fli_builder fb;
    fb.width = 0;
    fb.height = 0;
    // No lines means an empty byte-run chunk. The delta still brings two literals, which have to
    // be read and dropped, and the frame counts as played.
    fb.frame({chunk(15, {}), chunk(12, {0, 0, 1, 0, 1, 0, 2, 1, 2})});
    const Bytes data = fb.bytes();
    Flic_player player(data.data(), data.size());
    player.play(nullptr, 0, -1);
    EXPECT_EQ(player.get_current_frame(), 1);
}

// Counts what reaches the window's palette.
class Palette_counting_window : public Image_window8 {
public:
    Palette_counting_window(int w, int h) : Image_window8(w, h) {}
    // Records the call, then forwards it unchanged so that the window still gets its palette.
    // first_red keeps the red of colour 0 as passed in, which the tests compare with the colour
    // chunk's own value.
    void set_palette(const unsigned char *rgbs, int maxval, int brightness) override {
        sent++;
        last_brightness = brightness;
        first_red = rgbs[0];
        Image_window8::set_palette(rgbs, maxval, brightness);
    }
    int sent = 0;
    int last_brightness = -1;
    // -1 is outside the byte range, so it shows that no palette has arrived yet.
    int first_red = -1;
};

class FlicWindowTest : public FlicTest {
protected:
    // Must stay above win: members are built in this order and destroyed in reverse, so the fake
    // outlives the window.
    Fake_video_system video;
    Palette_counting_window win{16, 8};
};

TEST_F(FlicWindowTest, FramesAreCentredInTheWindow) {
    Fli_builder fb = numbered(2); // 8 x 4 in a 16 x 8 window
    const Bytes data = fb.bytes();
    Flic_player player(data.data(), data.size());
    Image_buffer8 *screen = win.get_ib8();
    // No frame uses colour 99, so a write into the margin would show.
    screen->fill_all(99);
    player.play(&win, 0, -1);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 16; x++) {
            // The offsets are (16 - 8) / 2 = 4 columns and (8 - 4) / 2 = 2 rows.
            const bool inside = x >= 4 && x < 12 && y >= 2 && y < 6;
            ASSERT_EQ(screen->get_pixel8(x, y), inside ? 2 : 99) << x << "," << y;
        }
    // With the screen wiped, the 2 found below can only come from put_buffer, which draws the
    // player's current image at the same centred place.
    screen->fill_all(0);
    player.put_buffer(&win);
    EXPECT_EQ(screen->get_pixel8(4, 2), 2);
    player.put_buffer(nullptr); // allowed
}

TEST_F(FlicWindowTest, PutBufferBeforeAnyFrameDoesNothing) {
    const Bytes data = numbered(1).bytes();
    Flic_player player(data.data(), data.size());
    win.get_ib8()->fill_all(42);
    player.put_buffer(&win);
    // Pixel 8, 4 lies where a centred frame would go, so a stray copy would change it.
    EXPECT_EQ(win.get_ib8()->get_pixel8(8, 4), 42);
}

TEST_F(FlicWindowTest, OnlyTimelyFramesOfARangeAreShown) {
    const Bytes data = numbered(4).bytes();
    Flic_player player(data.data(), data.size());
    // Due now: frame 0 is late and only copied, the other three are shown.
    player.play(&win, 0, -1);
    EXPECT_EQ(video.updates.size(), 3u);
    // A single-frame call copies its frame and shows nothing.
    video.updates.clear();
    // Frame 2 arrives in the window's buffer as colour 3, although no update is counted.
    player.play(&win, 2, 2);
    EXPECT_EQ(video.updates.size(), 0u);
    EXPECT_EQ(win.get_ib8()->get_pixel8(4, 2), 3);
}

TEST_F(FlicWindowTest, PaletteIsSentWhenItOrTheBrightnessChanges) {
    Fli_builder fb;
    fb.frame({colors_chunk({{0, 0, 1}}), solid_byte_run(8, 4, 1)})
        .frame({chunk(13, {})})
        .frame({colors_chunk({{0, 0, 20}})});
    const Bytes data = fb.bytes();
    Flic_player player(data.data(), data.size());
    // Plays frames 0 and 1. Frame 1 has no colour chunk, so one palette goes out; the next call
    // brings frame 2 and its new colours.
    player.play(&win, 0, 2);
    EXPECT_EQ(win.sent, 1);
    EXPECT_EQ(win.first_red, 1);
    player.play(&win, 2, -1);
    EXPECT_EQ(win.sent, 2);
    EXPECT_EQ(win.first_red, 20);
    // Replaying meets the first colour chunk again: it differs from the one
    // last sent, so it goes out.
    player.play(&win, 0, 1);
    EXPECT_EQ(win.sent, 3);
    EXPECT_EQ(win.first_red, 1);
    // The same chunk once more (after a rewind) is not re-sent...
    player.play(&win, 0, 1);
    EXPECT_EQ(win.sent, 3);
    // ...unless the brightness changed.
    player.play(&win, 0, 1, 0, 40);
    EXPECT_EQ(win.sent, 4);
    EXPECT_EQ(win.last_brightness, 40);
}

} // namespace
