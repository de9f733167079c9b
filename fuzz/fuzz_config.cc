// Configuration parser: any text parses or is refused cleanly, and a tree
// written out reads back as the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "config/configuration.h"

namespace {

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
    if (!c.read_config_string(text))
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
