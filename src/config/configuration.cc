/*
 * Holds the settings as a tree of nodes, fills it from a file or a string, and writes it back as a
 * whole. The flag is_file_ ties the tree to filename_: write_file does nothing while it is false,
 * which is how a file that was unreadable or damaged is protected from later write-outs. Lookups
 * walk the tree by path and use the caller's default only when the node is missing. Setters change
 * the tree first and then write it out if asked.
 */
#include "config/configuration.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>

#include "files/atomic_file.h"
#include "files/exceptions.h"
#include "files/utils.h"

Configuration *config = nullptr;

namespace {

// Ignores case in the text, so "<!doctype" matches too. The position is tested before each
// character is read, so a text that ends early gives false.
bool is_doctype(const std::string &text, std::size_t pos) {
    static const char tag[] = "<!DOCTYPE";
    for (std::size_t i = 0; tag[i]; ++i, ++pos)
        if (pos >= text.size() || std::toupper(static_cast<unsigned char>(text[pos])) !=
                                      static_cast<unsigned char>(tag[i]))
            return false;
    return true;
}

} // namespace

Configuration::Configuration() : root_(std::make_unique<Xml_node>("config")) {}

Configuration::~Configuration() = default;

// An empty name keeps the root name used before. The file name and is_file_ are not touched.
void Configuration::clear(const std::string &root_name) {
    if (!root_name.empty())
        rootname_ = root_name;
    root_ = std::make_unique<Xml_node>(rootname_);
}

bool Configuration::read_config_file(const std::string &name, const std::string &root_name) {
    filename_ = name;
    clear(root_name);
    is_file_ = true;
    std::string text;
    try {
        std::size_t len = 0;
        std::unique_ptr<unsigned char[]> bytes = read_game_file(name, len);
        text.assign(reinterpret_cast<const char *>(bytes.get()), len);
    } catch (const file_open_exception &) {
        // is_file_ is still true here, which lets the first write-out create the file.
        return false;
    } catch (const file_exception &e) {
        // Never write over a file that could not be read.
        std::cerr << e.what() << std::endl;
        is_file_ = false;
        return false;
    }
    // A blank file also fails to parse, but it has nothing to lose: it passes this test and stays
    // writable. A file holding only a comment does not, and is detached from the tree.
    if (!read_config_string(text) && text.find_first_not_of(" \t\r\n\f\v") != std::string::npos) {
        // A damaged file may hold the player's hand edits: keep it rather than
        // replace it with the defaults at the first write-out.
        std::cerr << "Configuration file " << name
                  << " could not be parsed; it will not be overwritten" << std::endl;
        is_file_ = false;
        return true;
    }
    // Set again because read_config_string clears it.
    is_file_ = true;
    return true;
}

bool Configuration::read_local_config_file(const std::string &name, const std::string &root_name) {
    // Other names get the hidden prefix: "settings" is read from "./.settings".
    if (name.compare(0, 2, "./") == 0 || name.compare(0, 1, "/") == 0)
        return read_config_file(name, root_name);
    return read_config_file("./." + name, root_name);
}

bool Configuration::read_config_string(const std::string &text) {
    // Cleared even when the text is then refused; read_config_file decides afterwards whether the
    // tree belongs to its file.
    is_file_ = false;
    std::size_t pos = 0;
    // An XML declaration, a doctype or comments may stand before the root.
    for (;;) {
        while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos])))
            ++pos;
        if (pos >= text.size())
            return false; // empty: nothing to read
        if (text[pos] != '<') {
            std::cerr << "Configuration text does not begin with '<'; ignored" << std::endl;
            return false;
        }
        // Index of the last character of the skipped part. For a comment, find gives the first '-'
        // of "-->", so 2 is added to reach its '>'.
        std::size_t end;
        if (text.compare(pos, 4, "<!--") == 0) {
            end = text.find("-->", pos + 4);
            if (end != std::string::npos)
                end += 2;
        } else if (text.compare(pos, 2, "<?") == 0 || is_doctype(text, pos)) {
            end = text.find('>', pos + 2);
        } else {
            break;
        }
        if (end == std::string::npos) {
            std::cerr << "Configuration text holds no element; ignored" << std::endl;
            return false;
        }
        pos = end + 1;
    }
    // Steps over the '<' of the root, since the node parser expects to start just after it.
    ++pos;
    // Parsed aside, so a refused text leaves the tree as it was; the parser
    // adds to the content it starts with.
    auto fresh = std::make_unique<Xml_node>();
    // The parser appends to this content: a root holding "a" that reads "<config>b</config>" ends
    // up with "ab".
    fresh->set_value(root_->value());
    try {
        fresh->parse(text, pos);
    } catch (const quarn_exception &e) {
        std::cerr << e.what() << "; ignored" << std::endl;
        return false;
    }
    // The older children go first, and a lookup takes the first child with a matching name, so on
    // a duplicate the value already present wins.
    fresh->take_children_before(*root_);
    root_ = std::move(fresh);
    return true;
}

std::string Configuration::dump() const {
    std::string out;
    out.reserve(4096);
    root_->dump(out, 0);
    out += "\n";
    return out;
}

bool Configuration::write_file() {
    // A tree without a file has nothing to write, which counts as success.
    if (!is_file_)
        return true;
    try {
        if (filename_.empty())
            throw file_open_exception(filename_);
        Atomic_file out(filename_);
        out.stream() << dump();
        out.commit();
        return true;
    } catch (const file_exception &e) {
        // perror takes its reason from errno, so the code saved in the exception has to be put
        // back first.
        errno = e.get_errno();
        std::perror("Failed to write configuration file");
        return false;
    }
}

// A node that exists but is empty gives an empty string, not the default.
void Configuration::value(const std::string &key, std::string &out, const char *defval) const {
    const Xml_node *node = root_->find(key);
    if (node)
        out = node->value();
    else
        out = defval ? defval : "";
}

void Configuration::value_int(const std::string &key, int &out, int defval) const {
    const Xml_node *node = root_->find(key);
    if (!node) {
        out = defval;
        return;
    }
    // Text without a leading number gives 0 rather than the default, and large values are clamped
    // to the range of int.
    long n = std::strtol(node->value().c_str(), nullptr, 10);
    out = n > INT_MAX ? INT_MAX : n < INT_MIN ? INT_MIN : static_cast<int>(n);
}

int Configuration::value_int(const std::string &key, int defval) const {
    // Needs no start value, as the call below stores one whether or not the key exists.
    int n;
    value_int(key, n, defval);
    return n;
}

void Configuration::value_bool(const std::string &key, bool &out, bool defval) const {
    const Xml_node *node = root_->find(key);
    // "yes" and "Yes" count as true. Other content, such as "true" or "1", is false even when the
    // default is true.
    out = node ? to_uppercase_copy(node->value()) == "YES" : defval;
}

bool Configuration::key_exists(const std::string &key) const {
    return root_->find(key) != nullptr;
}

// Without write_out the change stays in memory until a later write-out. The tree silently ignores
// keys with an empty component, such as "config//x", and a failed write is reported by write_file
// but not returned here.
void Configuration::set(const std::string &key, const std::string &value, bool write_out) {
    root_->assign(key, value);
    if (write_out)
        write_file();
}

void Configuration::set(const std::string &key, const char *value, bool write_out) {
    set(key, std::string(value ? value : ""), write_out);
}

void Configuration::set_string(const std::string &key, const std::string &value, bool write_out) {
    set(key, value, write_out);
}

void Configuration::set_int(const std::string &key, int value, bool write_out) {
    // The longest 32-bit value, "-2147483648", needs 12 bytes with its terminator.
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d", value);
    set(key, std::string(buf), write_out);
}

std::vector<std::string> Configuration::list_keys(const std::string &key, bool long_names) const {
    std::vector<std::string> keys;
    // For "config/video" with a child "scale", the result is "scale", or "config/video/scale" with
    // long names.
    if (const Xml_node *node = root_->find(key))
        node->list_keys(key, keys, long_names);
    return keys;
}

std::vector<std::string> Configuration::list_keys_cstr(const char *key, bool long_names) const {
    return list_keys(std::string(key ? key : ""), long_names);
}
