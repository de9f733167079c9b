#include "config/xml_node.h"

#include "files/exceptions.h"

namespace {

// Blanks and control characters; bytes above 0x7F (UTF-8) are kept.
bool is_trimmed(char c) {
    return static_cast<unsigned char>(c) <= 32;
}

void trim(std::string &s) {
    std::size_t b = 0;
    while (b < s.size() && is_trimmed(s[b]))
        ++b;
    std::size_t e = s.size();
    while (e > b && is_trimmed(s[e - 1]))
        --e;
    if (b > 0 || e < s.size())
        s = s.substr(b, e - b);
}

bool starts_with(const std::string &s, const char *prefix) {
    return s.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// Name of the child a path selects and the path handed to it.
bool split_path(const std::string &path, std::string &rest, std::string &name) {
    std::size_t slash = path.find('/');
    if (slash == std::string::npos)
        return false;
    rest = path.substr(slash + 1);
    name = rest.substr(0, rest.find('/'));
    return true;
}

} // namespace

Xml_node::~Xml_node() = default;

bool Xml_node::is_comment() const {
    return no_close_ && starts_with(id_, "!--");
}

void Xml_node::take_children_before(Xml_node &other) {
    if (&other == this)
        return;
    std::vector<std::unique_ptr<Xml_node>> merged = std::move(other.children_);
    other.children_.clear();
    for (auto &c : children_)
        merged.push_back(std::move(c));
    children_ = std::move(merged);
}

Xml_node *Xml_node::child(const std::string &name) const {
    for (const auto &c : children_)
        if (c->id_ == name)
            return c.get();
    return nullptr;
}

const Xml_node *Xml_node::find(const std::string &path) const {
    const Xml_node *node = this;
    std::string p = path, rest, name;
    while (split_path(p, rest, name)) {
        node = node->child(name);
        if (!node)
            return nullptr;
        p.swap(rest);
    }
    return node->id_ == p ? node : nullptr;
}

Xml_node *Xml_node::find(const std::string &path) {
    return const_cast<Xml_node *>(static_cast<const Xml_node *>(this)->find(path));
}

void Xml_node::assign(const std::string &path, const std::string &value) {
    // A tree deeper than the parser accepts could be written but never
    // read back, so such keys are refused; so are keys with an empty
    // component, which would be written as elements without a name.
    int levels = 0;
    for (char c : path)
        if (c == '/' && ++levels > max_depth)
            return;
    if (path.find("//") != std::string::npos || (!path.empty() && path.back() == '/'))
        return;
    Xml_node *node = this;
    std::string p = path, rest, name;
    while (split_path(p, rest, name)) {
        Xml_node *next = node->child(name);
        if (!next) {
            node->children_.push_back(std::make_unique<Xml_node>(name));
            next = node->children_.back().get();
        }
        node = next;
        p.swap(rest);
    }
    if (node->id_ == p)
        node->content_ = value;
}

void Xml_node::parse(const std::string &s, std::size_t &pos, int depth) {
    if (depth > max_depth)
        throw quarn_exception("Configuration text nested too deeply");
    id_.clear();
    bool in_tag = true;
    while (pos < s.size()) {
        char c = s[pos];
        if (c == '<') {
            if (pos + 1 < s.size() && s[pos + 1] == '/') {
                // Closing tag: its name is not compared with ours.
                std::size_t end = s.find('>', pos + 2);
                pos = end == std::string::npos ? s.size() : end + 1;
                break;
            }
            ++pos;
            auto kid = std::make_unique<Xml_node>();
            kid->parse(s, pos, depth + 1);
            children_.push_back(std::move(kid));
        } else if (c == '>') {
            ++pos;
            // A tag without a name, or with a blank first, could only be
            // written back as a malformed element.
            if (in_tag && (id_.empty() || is_trimmed(id_[0])))
                throw quarn_exception("Configuration text holds a tag without a name");
            if (pos >= 2 && s[pos - 2] == '/') {
                no_close_ = true; // self-closing: the id keeps its '/'
                break;
            }
            if (starts_with(id_, "!--")) {
                no_close_ = true;
                break;
            }
            in_tag = false;
            if (pos < s.size() && static_cast<unsigned char>(s[pos]) < 32)
                ++pos;
        } else if (c == '&') {
            content_ += decode_entity(s, pos);
        } else {
            (in_tag ? id_ : content_) += c;
            ++pos;
        }
    }
    trim(content_);
}

void Xml_node::dump(std::string &out, int depth) const {
    // Appended piece by piece: the whole file is written on every stored
    // setting, some twenty times at start-up.
    const std::size_t ind = static_cast<std::size_t>(depth);
    out.append(ind, ' ').append(1, '<').append(id_).append(">\n");
    if (!id_.empty() && id_.back() == '/')
        return;
    for (const auto &c : children_)
        c->dump(out, depth + 1);
    if (!content_.empty())
        out.append(ind, ' ').append(encode_entity(content_));
    if (!id_.empty() && id_[0] == '?')
        return;
    if (!content_.empty())
        out += '\n';
    if (!no_close_)
        out.append(ind, ' ').append("</").append(id_, 0, id_.find(' ')).append(">\n");
}

std::string Xml_node::dump(int depth) const {
    std::string out;
    dump(out, depth);
    return out;
}

void Xml_node::list_keys(const std::string &path, std::vector<std::string> &out,
                         bool long_names) const {
    for (const auto &c : children_) {
        if (c->is_comment())
            continue;
        out.push_back(long_names ? path + "/" + c->id_ : c->id_);
    }
}

std::string Xml_node::encode_entity(const std::string &s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '\'':
                out += "&apos;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
                break;
        }
    }
    return out;
}

std::string Xml_node::decode_entity(const std::string &s, std::size_t &pos) {
    // An '&' without its ';' close by is an ordinary character; the window
    // keeps a text full of ampersands from being rescanned to its end.
    constexpr std::size_t window = 64;
    std::size_t end = pos + 1;
    while (end < s.size() && end - pos <= window && s[end] != ';' && s[end] != ' ' &&
           s[end] != '\t' && s[end] != '\r' && s[end] != '\n')
        ++end;
    if (end >= s.size() || s[end] != ';') {
        ++pos;
        return "&";
    }
    std::string name = s.substr(pos + 1, end - pos - 1);
    std::string whole = s.substr(pos, end - pos + 1);
    pos = end + 1;
    if (name == "amp")
        return "&";
    if (name == "apos")
        return "'";
    if (name == "quot")
        return "\"";
    if (name == "lt")
        return "<";
    if (name == "gt")
        return ">";
    return whole;
}
