// Configuration parser: any text parses or is refused cleanly, and a tree
// written out reads back as the same text. The text is also read as a
// configuration file, which gives the same tree, and a file that does not
// parse is never written over.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "config/configuration.h"
#include "scratch.h"

namespace {

const std::string &config_file() {
    static const std::string name = fuzz_scratch_dir("cfg") + "/quarn.cfg";
    return name;
}

std::string read_back(const std::string &name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The text read as a file: the same tree as from the string, and a file
// that does not parse is kept as it is.
void check_file(const std::string &text, bool parsed, const std::string &parsed_dump) {
    const std::string &name = config_file();
    {
        std::ofstream out(name, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    Configuration f;
    if (!f.read_config_file(name))
        abort(); // the file is there and readable
    if (parsed) {
        if (!f.is_file() || f.dump() != parsed_dump)
            abort();
        // A value stored with write-out replaces the file by the tree.
        f.set("config/fuzz/key", "a<b>&amp;'\"", true);
        if (read_back(name) != f.dump())
            abort();
        return;
    }
    if (text.find_first_not_of(" \t\r\n\f\v") == std::string::npos)
        return; // blank: an empty tree that may be written
    f.set("config/fuzz/key", "1", true);
    if (f.is_file() || read_back(name) != text)
        abort();
}

bool starts_with(const std::string &s, const char *p) {
    return s.compare(0, std::char_traits<char>::length(p), p) == 0;
}

// Trees the writer can reproduce: the parser also makes nodes that the
// written form cannot express (a '?' id, an id starting with '/' that reads
// as a closing tag, an element cut off by "/>" in its text, a comment or
// self-closing tag ended by a closing tag).
bool writable(const Xml_node &n) {
    const std::string &id = n.id();
    bool ends_slash = !id.empty() && id.back() == '/';
    if (starts_with(id, "!--") || n.no_close()) {
        if (!n.no_close() || !n.value().empty() || !n.children().empty())
            return false;
        return starts_with(id, "!--") || ends_slash;
    }
    if (starts_with(id, "?") || starts_with(id, "/") || ends_slash)
        return false;
    for (const auto &c : n.children())
        if (!writable(*c))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);
    Configuration c;
    const bool parsed = c.read_config_string(text);
    check_file(text, parsed, parsed ? c.dump() : std::string());
    if (!parsed)
        return 0;
    for (const std::string &k : c.list_keys(c.root().id(), true)) {
        std::string v;
        c.value(k, v, "");
        c.value_int(k, 0);
        bool b;
        c.value_bool(k, b, false);
    }
    c.set("config/fuzz/key", "a<b>&amp;'\"", false);
    const std::string out = c.dump();
    if (!writable(c.root()))
        return 0;
    Configuration back;
    if (!back.read_config_string(out) || back.dump() != out)
        abort();
    return 0;
}
