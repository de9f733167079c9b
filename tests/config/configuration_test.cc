/*
 * Checks the configuration tree as text, as keys and as a file. Text is parsed into nodes and
 * written back by dump(), while slash-separated keys read and set the same nodes. The first group
 * of tests stays in memory; the ConfigFileTest group ties a tree to a path in a temporary
 * directory and looks at the bytes on disk. The main rule there is which files a write-out may
 * replace: is_file() tells whether the tree is still tied to its file, and a tree that is not
 * leaves the disk alone. Injected file faults, path keys and the working directory outlive a
 * Configuration, so the tests reset them.
 */
#include "config/configuration.h"
#include "files/atomic_file.h"
#include "files/utils.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/archive_builder.h"
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The expectation does not stop the test: a failed read is reported with its text, and the caller
// still gets the tree to check.
Configuration parsed(const std::string &text) {
    Configuration c;
    EXPECT_TRUE(c.read_config_string(text)) << text;
    return c;
}

// The marker "<default>" separates a missing key from a key that is present but empty, which gives
// "".
std::string value_of(const Configuration &c, const std::string &key) {
    std::string v;
    c.value(key, v, "<default>");
    return v;
}

// Reads in binary mode so that comparisons are byte for byte. A missing file gives "" just as an
// empty one does, so absence has to be checked with exists().
std::string slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void spit(const std::string &path, const std::string &text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

bool exists(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// A fresh directory per test, removed afterwards.
class ConfigFileTest : public ::testing::Test {
protected:
    // A fault that was armed but not used up, for example after a failed assertion, would
    // otherwise hit a file operation of the next test.
    void TearDown() override { clear_file_faults(); }
    Temp_dir tmp;
    // Must stay below tmp: members are initialised in the order of declaration, and this one calls
    // tmp.path().
    const std::string dir = tmp.path();
};

} // namespace

TEST(ConfigurationTest, NewObjectHasEmptyConfigRoot) {
    Configuration c;
    EXPECT_EQ(c.root().id(), "config");
    EXPECT_TRUE(c.root().children().empty());
    EXPECT_FALSE(c.is_file());
    EXPECT_EQ(c.filename(), "");
}

// Each level adds one blank, and a value stands on its own line at the indentation of its tags. So
// "/mnt/sd" has two blanks, like data_path, which is two levels below the root. Reading trims that
// padding off again, and the empty line at the end is part of the format.
TEST(ConfigurationTest, WriteOutFormatIsExact) {
    Configuration c;
    c.set("config/disk/data_path", "/mnt/sd", false);
    const std::string expected = "<config>\n"
                                 " <disk>\n"
                                 "  <data_path>\n"
                                 "  /mnt/sd\n"
                                 "  </data_path>\n"
                                 " </disk>\n"
                                 "</config>\n"
                                 "\n";
    EXPECT_EQ(c.dump(), expected);

    Configuration back;
    ASSERT_TRUE(back.read_config_string(expected));
    EXPECT_EQ(value_of(back, "config/disk/data_path"), "/mnt/sd");
    EXPECT_EQ(back.dump(), expected);
}

TEST(ConfigurationTest, RoundTripKeepsTreeAndOrder) {
    Configuration c;
    c.set("config/video/scale", "2", false);
    c.set("config/audio/enabled", "yes", false);
    // Joins the video node made two calls earlier, so the list below names video once, in the
    // place where it was first set.
    c.set("config/video/fullscreen", "no", false);
    c.set("config/disk/game/tarquel/path", "/g/tq", false);
    c.set("config/disk/game/quillomar/path", "/g/qm", false);
    c.set("config/gameplay/name", "Tom & \"Jerry\" <x>", false);
    const std::string text = c.dump();
    Configuration back = parsed(text);
    EXPECT_EQ(back.dump(), text);
    EXPECT_EQ(value_of(back, "config/gameplay/name"), "Tom & \"Jerry\" <x>");
    EXPECT_EQ(back.list_keys("config"),
              (std::vector<std::string>{"video", "audio", "disk", "gameplay"}));
}

// For a key of several components the first one only stands for the root, whatever it says: "x/a"
// finds the same node as "config/a". The search starts with the second component.
TEST(ConfigurationTest, FirstKeyComponentIsNotCompared) {
    Configuration c = parsed("<config>root text<a>1</a></config>");
    EXPECT_EQ(value_of(c, "config/a"), "1");
    EXPECT_EQ(value_of(c, "x/a"), "1");
    EXPECT_EQ(value_of(c, "config"), "root text");
    // A one-component key must equal the root's id.
    EXPECT_EQ(value_of(c, "x"), "<default>");
    EXPECT_EQ(value_of(c, "config/b"), "<default>");
    EXPECT_EQ(value_of(c, "config/a/b"), "<default>");
}

// An unknown or unfinished entity is kept as plain text, and its '&' is escaped on writing. So
// "&foo;" is written as "&amp;foo;", which reads back as "&foo;": the value survives the round
// trip although the bytes in the file change.
TEST(ConfigurationTest, EntitiesDecodeAndEncode) {
    struct Case {
        const char *content; // as written in the file
        const char *value;   // as read
        const char *written; // as written back
    };
    const Case cases[] = {
        {"x &amp; y", "x & y", "x &amp; y"},
        {"&lt;b&gt; &apos;s&apos; &quot;q&quot;", "<b> 's' \"q\"",
         "&lt;b&gt; &apos;s&apos; &quot;q&quot;"},
        {"&foo;", "&foo;", "&amp;foo;"},
        {"a & b", "a & b", "a &amp; b"}, // no ';' before the blank
        {"tail &amp", "tail &amp", "tail &amp;amp"},
        {"&;", "&;", "&amp;;"},
    };
    for (const Case &k : cases) {
        Configuration c = parsed(std::string("<config><a>") + k.content + "</a></config>");
        EXPECT_EQ(value_of(c, "config/a"), k.value) << k.content;
        // The blank before and the line end after the text pin down the end of the value line, so
        // a longer value with the same beginning does not match.
        EXPECT_NE(c.dump().find(std::string(" ") + k.written + "\n"), std::string::npos)
            << k.content << "\n"
            << c.dump();
    }
}

// Only blanks and control characters at the ends are trimmed. Bytes from 0x80 up are negative
// where plain char is signed, so a signed comparison with ' ' would take them for control
// characters and cut UTF-8 text. The lone 0xA0 must stay too.
TEST(ConfigurationTest, ContentIsTrimmedButUtf8Kept) {
    struct Case {
        const char *text;
        const char *value;
    };
    const Case cases[] = {
        {"<config><a>\n   two words \t\r\n</a></config>", "two words"},
        // The byte after '>' is 0xC3: not a control character to skip.
        {"<config><a>\xC3\xA9t\xC3\xA9</a></config>", "\xC3\xA9t\xC3\xA9"},
        {"<config><a> \xE2\x82\xAC </a></config>", "\xE2\x82\xAC"},
        {"<config><a>\xA0</a></config>", "\xA0"},
    };
    for (const Case &k : cases)
        EXPECT_EQ(value_of(parsed(k.text), "config/a"), k.value) << k.text;
}

// The slash stays in the id, so the element is called "a/" and the key "config/a" does not find
// it. no_close() marks a node that is written as a single tag with neither value nor closing tag.
TEST(ConfigurationTest, SelfClosingElement) {
    Configuration c = parsed("<config><a/><b>2</b></config>");
    ASSERT_EQ(c.root().children().size(), 2u);
    const Xml_node &a = *c.root().children()[0];
    EXPECT_EQ(a.id(), "a/");
    EXPECT_TRUE(a.no_close());
    EXPECT_EQ(value_of(c, "config/a"), "<default>");
    EXPECT_EQ(value_of(c, "config/b"), "2");
    EXPECT_EQ(c.dump(), "<config>\n <a/>\n <b>\n 2\n </b>\n</config>\n\n");
    EXPECT_EQ(parsed(c.dump()).dump(), c.dump());
}

// The comment is a child node like any other, so children() counts two where list_keys() names
// one. Code that walks children() has to expect such nodes.
TEST(ConfigurationTest, CommentInsideElementIsKeptButNotListed) {
    Configuration c = parsed("<config><!-- note --><a>1</a></config>");
    ASSERT_EQ(c.root().children().size(), 2u);
    EXPECT_TRUE(c.root().children()[0]->no_close());
    EXPECT_EQ(c.list_keys("config"), std::vector<std::string>{"a"});
    EXPECT_EQ(c.dump(), "<config>\n <!-- note -->\n <a>\n 1\n </a>\n</config>\n\n");
    EXPECT_EQ(parsed(c.dump()).dump(), c.dump());
}

// The third text has a '>' inside its comment, so a comment must be skipped up to "-->" and not up
// to the first '>', or " b -->" would be left over in front of the root.
TEST(ConfigurationTest, DeclarationAndCommentsBeforeRootAreSkipped) {
    const char *texts[] = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<config><a>1</a></config>",
        "<!-- settings -->\n<config><a>1</a></config>",
        "  <?xml version=\"1.0\"?><!-- a > b --><!DOCTYPE config>\n<config><a>1</a></config>",
    };
    for (const char *t : texts) {
        Configuration c = parsed(t);
        EXPECT_EQ(c.root().id(), "config") << t;
        EXPECT_EQ(value_of(c, "config/a"), "1") << t;
    }
}

// Attributes are not split off: the whole text between the brackets is the id, and a key has to
// repeat it. The closing tag is written with the part before the blank only, hence "</game>".
TEST(ConfigurationTest, TagWithMoreThanItsName) {
    Configuration c = parsed("<config><game name=\"x\">v</game></config>");
    ASSERT_EQ(c.root().children().size(), 1u);
    EXPECT_EQ(c.root().children()[0]->id(), "game name=\"x\"");
    EXPECT_EQ(value_of(c, "config/game name=\"x\""), "v");
    EXPECT_NE(c.dump().find(" <game name=\"x\">\n v\n </game>\n"), std::string::npos) << c.dump();
}

// Reading and setting both stop at the first match. The second node is neither changed nor
// removed, so it is still there with "2" when the tree is written.
TEST(ConfigurationTest, DuplicateIdsUseTheFirst) {
    Configuration c = parsed("<config><a>1</a><a>2</a></config>");
    EXPECT_EQ(value_of(c, "config/a"), "1");
    c.set("config/a", "3", false);
    ASSERT_EQ(c.root().children().size(), 2u);
    EXPECT_EQ(c.root().children()[0]->value(), "3");
    EXPECT_EQ(c.root().children()[1]->value(), "2");
}

// Only "yes" in any mix of case counts as true, after trimming. Other content, "true" and "1"
// included, is false and does not fall back to the default, which is used only for a missing key.
TEST(ConfigurationTest, ValueBool) {
    struct Case {
        const char *content;
        bool expected;
    };
    const Case cases[] = {
        {"yes", true},   {"Yes", true},         {"YES", true},      {" yes ", true},
        {"true", false}, {"1", false},          {"", false},        {"no", false},
        {"yess", false}, {"y\xC3\xA9s", false}, {"\xFFYES", false},
    };
    for (const Case &k : cases) {
        Configuration c = parsed(std::string("<config><b>") + k.content + "</b></config>");
        // Starts as the opposite of the expected result, so a call that leaves the variable alone
        // fails the check.
        bool v = !k.expected;
        c.value_bool("config/b", v, true);
        EXPECT_EQ(v, k.expected) << k.content;
    }
    Configuration c;
    bool v = false;
    c.value_bool("config/missing", v, true);
    EXPECT_TRUE(v);
}

// Reads the leading decimal number and ignores the rest: "12abc" gives 12, and "0x10" gives 0
// because it stops at the 'x'. Numbers out of range stop at the limits of int. No row expects 555,
// so getting it would show that the default was used for a key that exists.
TEST(ConfigurationTest, ValueInt) {
    struct Case {
        const char *content;
        int expected;
    };
    const Case cases[] = {
        {"42", 42},
        {"-7", -7},
        {"+3", 3},
        {"12abc", 12},
        {"abc", 0},
        {"", 0},
        {"0x10", 0}, // base 10
        {"99999999999999999999", 2147483647},
        {"-99999999999999999999", -2147483647 - 1},
    };
    for (const Case &k : cases) {
        Configuration c = parsed(std::string("<config><n>") + k.content + "</n></config>");
        int v = 555;
        c.value_int("config/n", v, 555);
        EXPECT_EQ(v, k.expected) << k.content;
        EXPECT_EQ(c.value_int("config/n", 555), k.expected) << k.content;
    }
    Configuration c;
    EXPECT_EQ(c.value_int("config/missing", 17), 17);
}

// The default replaces a missing node, not an empty value: the empty text reads as "", 0 and false
// although other defaults are passed.
TEST(ConfigurationTest, EmptyNodeGivesEmptyValuesNotDefaults) {
    Configuration c = parsed("<config><e></e></config>");
    std::string s;
    c.value("config/e", s, "dflt");
    EXPECT_EQ(s, "");
    EXPECT_EQ(c.value_int("config/e", 9), 0);
    bool b = true;
    c.value_bool("config/e", b, true);
    EXPECT_FALSE(b);
    EXPECT_TRUE(c.key_exists("config/e"));
}

// A lookup must not leave nodes behind, or merely asking for a key would change what the next
// write-out puts into the file.
TEST(ConfigurationTest, GettersNeverCreateKeys) {
    Configuration c;
    std::string s;
    c.value("config/a/b", s, "x");
    c.value_int("config/c", 3);
    bool b;
    c.value_bool("config/d", b, false);
    EXPECT_TRUE(c.root().children().empty());
}

TEST(ConfigurationTest, SetAppendsMissingNodesAfterExistingChildren) {
    Configuration c = parsed("<config><a>1</a><b>2</b></config>");
    c.set("config/new/key", "v", false);
    c.set_int("config/b", -12, false);
    c.set_string("config/a", std::string("s"), false);
    // A null pointer stores an empty value but still creates the node, so "nul" turns up in the
    // list below.
    c.set("config/nul", static_cast<const char *>(nullptr), false);
    EXPECT_EQ(c.list_keys("config"), (std::vector<std::string>{"a", "b", "new", "nul"}));
    // With true as second argument list_keys() returns full keys that can be passed back to
    // value(); without it, only the ids of the children.
    EXPECT_EQ(c.list_keys("config/new", true), std::vector<std::string>{"config/new/key"});
    EXPECT_EQ(value_of(c, "config/new/key"), "v");
    EXPECT_EQ(value_of(c, "config/b"), "-12");
    EXPECT_EQ(value_of(c, "config/a"), "s");
    EXPECT_EQ(value_of(c, "config/nul"), "");
    EXPECT_TRUE(c.list_keys("config/none").empty());
    EXPECT_EQ(c.list_keys_cstr("config"), c.list_keys("config"));
}

TEST(ConfigurationTest, ParserQuirksThatFilesMayRelyOn) {
    // The text of an element ends at the first closing tag of any name.
    Configuration c1 = parsed("<config><a>1</b>2</config>");
    // The "</b>" has already closed a, so the 2 behind it is text of the root.
    EXPECT_EQ(value_of(c1, "config/a"), "1");
    EXPECT_EQ(value_of(c1, "config"), "2");
    // A bare '>' inside content is dropped.
    EXPECT_EQ(value_of(parsed("<config><a>x>y</a></config>"), "config/a"), "xy");
    // "/>" inside content ends the element.
    Configuration c2 = parsed("<config><a>x/>y</config>");
    // The slash stays in the value and the '>' ends the element, so "y" already belongs to the
    // root.
    EXPECT_EQ(value_of(c2, "config/a"), "x/");
    EXPECT_EQ(value_of(c2, "config"), "y");
    // Text after the root element is ignored; a closing tag without '>'
    // ends the text.
    EXPECT_EQ(parsed("<config><a>1</a></config><b>2</b>").list_keys("config"),
              std::vector<std::string>{"a"});
    EXPECT_EQ(value_of(parsed("<config><a>1</a"), "config/a"), "1");
    // The root name is not checked against the file's root.
    EXPECT_EQ(parsed("<settings><a>1</a></settings>").root().id(), "settings");
}

TEST(ConfigurationTest, OddTextsWriteWhatReadsBack) {
    const std::string texts[] = {
        // An '&' inside the root's tag; the root's id starts with '!'.
        std::string("<&!\n>\nX8g/s\0\0\0\0\0\0\0>\nXl]t", 24),
        "<!x><a>1</a></!x>",
        "<config>\x01\x7F<a\tb>\xC3\xA9</a\tb>\n\x1F</config>",
    };
    for (const std::string &t : texts) {
        Configuration c = parsed(t);
        // The first dump may differ from the input, since odd bytes can be lost or escaped. What
        // must hold is that this output is stable: reading it and dumping again gives the same
        // bytes.
        const std::string out = c.dump();
        EXPECT_EQ(parsed(out).dump(), out) << out;
    }
    EXPECT_EQ(parsed("<!x><a>1</a></!x>").root().id(), "!x");
}

// A text is read into the root that is there: what the root held stays in
// front, and the text's first tag names the root.
TEST(ConfigurationTest, StringIsParsedIntoTheExistingRoot) {
    Configuration c;
    c.set("config/kept", "1", false);
    c.set("config", "old", false);
    ASSERT_TRUE(c.read_config_string("<settings>new<a>2</a></settings>"));
    EXPECT_EQ(c.root().id(), "settings");
    EXPECT_EQ(c.list_keys("settings"), (std::vector<std::string>{"kept", "a"}));
    EXPECT_EQ(value_of(c, "settings/kept"), "1");
    EXPECT_EQ(value_of(c, "settings/a"), "2");
    // Text of the root is appended without a separator, so "old" and "new" become "oldnew".
    EXPECT_EQ(value_of(c, "settings"), "oldnew");
    EXPECT_FALSE(c.is_file());
}

// Covers texts with no tag at all and texts whose first markup never ends. Both kinds return
// false, and the key set before the call must still be there.
TEST(ConfigurationTest, TextsWithoutAnElementLeaveTheTree) {
    const char *texts[] = {"", "   \n\t", "no tag here", "<!-- unterminated", "<?xml"};
    for (const char *t : texts) {
        Configuration c;
        c.set("config/keep", "1", false);
        EXPECT_FALSE(c.read_config_string(t)) << t;
        EXPECT_EQ(value_of(c, "config/keep"), "1") << t;
    }
}

// The refusal has to leave the earlier tree whole, not replaced by the levels read before the
// limit was met.
TEST(ConfigurationTest, DeepNestingIsRefused) {
    std::string deep;
    for (int i = 0; i < 10000; ++i)
        deep += "<a>";
    Configuration c;
    c.set("config/keep", "1", false);
    EXPECT_FALSE(c.read_config_string(deep));
    EXPECT_EQ(value_of(c, "config/keep"), "1");

    // Nesting right at the limit still reads.
    std::string ok = "<config>";
    std::string key = "config";
    // Puts max_depth elements below the root and adds one key component for each, so key names the
    // deepest node that can be read. The tags are never closed, because the end of the text ends
    // the open elements.
    for (int i = 0; i < Xml_node::max_depth; ++i) {
        ok += "<a>";
        key += "/a";
    }
    ok += "v";
    Configuration c2 = parsed(ok);
    EXPECT_EQ(value_of(c2, key), "v");

    // Setting a key deeper than can be read back is refused.
    Configuration c3;
    // One level past the limit. The whole call is refused, so not even the upper nodes, which
    // would fit, are created.
    c3.set(key + "/a", "x", false);
    EXPECT_TRUE(c3.root().children().empty());
    c3.set(key, "x", false);
    EXPECT_EQ(value_of(parsed(c3.dump()), key), "x");
}

// A missing file makes the read return false but still ties the tree to the path, so the first
// set() that asks for a write-out creates the file. That write holds the whole tree, including the
// scale set earlier without one.
TEST_F(ConfigFileTest, MissingFileGivesEmptyTreeAndFirstWriteCreatesIt) {
    Configuration c;
    const std::string path = dir + "/quarn.cfg";
    EXPECT_FALSE(c.read_config_file(path));
    EXPECT_TRUE(c.is_file());
    EXPECT_TRUE(c.root().children().empty());
    EXPECT_FALSE(exists(path));
    c.set("config/video/scale", "2", false);
    EXPECT_FALSE(exists(path)); // no write-out asked for
    c.set_int("config/video/width", 320, true);
    EXPECT_EQ(slurp(path), c.dump());
    // The new text goes to a temporary file next to the target, which must be gone after a
    // successful write.
    EXPECT_FALSE(exists(path + ".tmp"));

    Configuration back;
    EXPECT_TRUE(back.read_config_file(path));
    EXPECT_EQ(back.value_int("config/video/width", 0), 320);
    EXPECT_EQ(value_of(back, "config/video/scale"), "2");
}

// The write-out replaces the file by a new one, which would get default permissions unless the old
// ones are carried over. A private 0600 file must not become readable for others.
TEST_F(ConfigFileTest, RewriteKeepsPermissions) {
    const std::string path = dir + "/c.cfg";
    spit(path, "<config></config>\n");
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    Configuration c;
    ASSERT_TRUE(c.read_config_file(path));
    c.set("config/a", "1", true);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // st_mode also holds the file type, so it is masked down to the permission bits before
    // comparing.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_NE(slurp(path).find("1"), std::string::npos);
}

TEST_F(ConfigFileTest, LastLineWithoutLineEndIsKept) {
    const std::string path = dir + "/c.cfg";
    spit(path, "<config>\n<a>1</a>\n<b>2</b></config>");
    Configuration c;
    ASSERT_TRUE(c.read_config_file(path));
    EXPECT_EQ(value_of(c, "config/b"), "2");
    EXPECT_TRUE(c.is_file());
}

// Differs from read_config_string(), which adds to the root that is there: after reading a file,
// config/old is gone.
TEST_F(ConfigFileTest, ReadingAFileReplacesTheTree) {
    const std::string path = dir + "/c.cfg";
    spit(path, "<config><a>1</a></config>\n");
    Configuration c;
    c.set("config/old", "x", false);
    ASSERT_TRUE(c.read_config_file(path, "config"));
    EXPECT_EQ(c.list_keys("config"), std::vector<std::string>{"a"});
    EXPECT_EQ(c.filename(), path);
}

// Reading a string unties the tree from the file named before. A later write-out then does
// nothing, yet write_file() returns true, so that result alone does not prove that a file exists.
TEST_F(ConfigFileTest, StringTreeIsNeverWritten) {
    const std::string path = dir + "/c.cfg";
    Configuration c;
    c.read_config_file(path);
    c.read_config_string("<config><a>1</a></config>");
    EXPECT_FALSE(c.is_file());
    c.set("config/a", "2", true);
    EXPECT_TRUE(c.write_file());
    EXPECT_FALSE(exists(path));
}

// Half-XML garbage (a tag without a name) is reported and left as it is:
// no write-out replaces it, and no key makes an element without a name.
TEST_F(ConfigFileTest, GarbageIsNeverRewrittenNorNamelessElementsWritten) {
    const std::string path = dir + "/c.cfg";
    const char *texts[] = {"<config><disk><>x</></disk></config>\n",
                           "<config><a>1</a>< b>2</b></config>\n", "<config><<<>>>\n"};
    for (const char *t : texts) {
        spit(path, t);
        Configuration c;
        // The read reports success although the tree is not tied to the file afterwards. A caller
        // that wants to know whether changes will be saved has to ask is_file().
        EXPECT_TRUE(c.read_config_file(path)) << t;
        EXPECT_FALSE(c.is_file()) << t;
        c.set("config/video/scale", "2", true);
        EXPECT_EQ(slurp(path), t);
    }
    Configuration c;
    for (const char *key : {"config//a", "config/a/", "config/b//c"})
        c.set(key, "1", false);
    // A key with an empty component is refused as a whole: for "config/b//c" not even b is
    // created.
    EXPECT_TRUE(c.root().children().empty());
    EXPECT_EQ(c.dump().find("<>"), std::string::npos);
}

TEST_F(ConfigFileTest, FailedWriteIsReportedAndKeepsTheOldFile) {
    const std::string path = dir + "/c.cfg";
    const std::string old_text = "<config><a>old</a></config>\n";
    spit(path, old_text);
    Configuration c;
    ASSERT_TRUE(c.read_config_file(path));
    // The write fails part-way.
    fail_file_op(File_op::write, 1);
    testing::internal::CaptureStderr();
    c.set("config/a", "new", true);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Failed to write configuration file"), std::string::npos) << err;
    EXPECT_EQ(slurp(path), old_text);
    // The change stays in memory after the failed write, so a later write_file() can still save
    // it.
    EXPECT_EQ(value_of(c, "config/a"), "new");
    // This fault is used up by one attempt: the write_file() after the check succeeds without
    // clearing it.
    fail_file_op(File_op::rename, 1);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(c.write_file());
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(slurp(path), old_text);
    EXPECT_TRUE(c.write_file());
    EXPECT_NE(slurp(path).find("new"), std::string::npos);

    // The target has become a directory: the temporary file is written but
    // cannot replace it, and is removed again.
    const std::string target = dir + "/taken";
    Configuration t;
    // Read while the path is still free, so the tree is tied to it. Only then is the directory
    // made there, which leaves the failure to the final replacement.
    t.read_config_file(target);
    ASSERT_EQ(mkdir(target.c_str(), 0755), 0);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(t.write_file());
    err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Failed to write configuration file"), std::string::npos) << err;
    EXPECT_EQ(dir_entries(dir), (std::vector<std::string>{"c.cfg", "taken"}));

    // A directory that does not exist: nothing is created.
    Configuration d;
    d.read_config_file(dir + "/none/quarn.cfg");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(d.write_file());
    err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Failed to write configuration file"), std::string::npos) << err;
    EXPECT_FALSE(exists(dir + "/none"));
}

// The read returns false here as it does for a missing file, but the outcome differs: this tree is
// not tied to the path, so the set() that asks for a write-out creates nothing. is_file() tells
// the two apart.
TEST_F(ConfigFileTest, UnreadableFileIsNeverOverwritten) {
    // A directory opens but cannot be read.
    const std::string target = dir + "/sub";
    ASSERT_EQ(mkdir(target.c_str(), 0755), 0);
    Configuration c;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(c.read_config_file(target));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Error reading from file " + target), std::string::npos) << err;
    EXPECT_FALSE(c.is_file());
    c.set("config/a", "1", true);
    EXPECT_EQ(dir_entries(dir), std::vector<std::string>{"sub"});
    EXPECT_TRUE(dir_entries(target).empty());
}

// Content that cannot be understood may still matter to the user, so a write-out leaves it alone.
// A file that is empty or holds only blanks has nothing to lose and is replaced by the new tree.
// The read returns true in all four cases.
TEST_F(ConfigFileTest, DamagedFileIsKeptButAnEmptyOneIsReplaced) {
    struct Case {
        const char *text;
        bool kept;
    };
    const Case cases[] = {
        {"video=2\n", true},         // not our format at all
        {"<!-- unterminated", true}, // nothing but a broken comment
        {"", false},
        {" \n\t\n", false},
    };
    for (const Case &k : cases) {
        const std::string path = dir + "/damaged.cfg";
        spit(path, k.text);
        Configuration c;
        testing::internal::CaptureStderr();
        EXPECT_TRUE(c.read_config_file(path));
        testing::internal::GetCapturedStderr();
        c.set("config/a", "1", true);
        if (k.kept)
            EXPECT_EQ(slurp(path), k.text) << k.text;
        else
            EXPECT_EQ(slurp(path), "<config>\n <a>\n 1\n </a>\n</config>\n\n") << k.text;
    }
}

// The path key stands for the directory, and the upper-case name is found because no lower-case
// file exists. The check that quarn.cfg is absent needs a file system that tells the two cases
// apart.
TEST_F(ConfigFileTest, PathKeyAndUpperCaseVariant) {
    add_path_key("<CFGTEST>", dir);
    spit(dir + "/QUARN.CFG", "<config><a>upper</a></config>\n");
    Configuration c;
    ASSERT_TRUE(c.read_config_file("<CFGTEST>/quarn.cfg"));
    EXPECT_EQ(value_of(c, "config/a"), "upper");
    c.set("config/a", "again", true);
    // Written back over the file that was read, not beside it.
    EXPECT_FALSE(exists(dir + "/quarn.cfg"));
    EXPECT_NE(slurp(dir + "/QUARN.CFG").find("again"), std::string::npos);
    // The key was added outside the Configuration, so it would outlast this test if it were not
    // cleared.
    clear_path_key("<CFGTEST>");
}

// The new text is shorter than the old one, so a write that did not drop the old content would
// leave its tail behind the closing tag.
TEST_F(ConfigFileTest, RewriteReplacesTheWholeFile) {
    const std::string path = dir + "/c.cfg";
    spit(path, "<config>\n<a>1</a>\n<b>a much longer value than will be written</b>\n</config>\n");
    Configuration c;
    ASSERT_TRUE(c.read_config_file(path));
    c.set("config/b", "2", true);
    EXPECT_EQ(slurp(path), "<config>\n <a>\n 1\n </a>\n <b>\n 2\n </b>\n</config>\n\n");
}

TEST_F(ConfigFileTest, LocalFileNames) {
    // The working directory belongs to the whole process. It is saved here and restored at the
    // end, since later tests would otherwise run inside a directory that is removed with the
    // fixture.
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    spit(".quarn.cfg", "<config><a>hidden</a></config>");
    spit("plain.cfg", "<config><a>plain</a></config>");
    Configuration c;
    // A bare name is looked up as a hidden file in the working directory, so "quarn.cfg" becomes
    // "./.quarn.cfg". Names that begin with "./" or are absolute are used as they stand.
    EXPECT_TRUE(c.read_local_config_file("quarn.cfg"));
    EXPECT_EQ(c.filename(), "./.quarn.cfg");
    EXPECT_EQ(value_of(c, "config/a"), "hidden");
    EXPECT_TRUE(c.read_local_config_file("./plain.cfg"));
    EXPECT_EQ(value_of(c, "config/a"), "plain");
    EXPECT_TRUE(c.read_local_config_file(dir + "/plain.cfg"));
    EXPECT_EQ(value_of(c, "config/a"), "plain");
    EXPECT_FALSE(c.read_local_config_file("plain.cfg")); // looks for ./.plain.cfg
    ASSERT_EQ(chdir(old), 0);
}
