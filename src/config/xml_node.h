// One element of the configuration text: a tiny XML-like tree.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class Xml_node {
public:
    // Deeper nesting than this is refused; real settings go four levels deep.
    static constexpr int max_depth = 128;

    Xml_node() = default;
    explicit Xml_node(std::string id) : id_(std::move(id)) {}
    Xml_node(const Xml_node &) = delete;
    Xml_node &operator=(const Xml_node &) = delete;
    ~Xml_node();

    const std::string &id() const { return id_; }
    const std::string &value() const { return content_; }
    void set_value(const std::string &v) { content_ = v; }
    bool no_close() const { return no_close_; }
    const std::vector<std::unique_ptr<Xml_node>> &children() const { return children_; }

    // The node that a '/'-separated path names, below and including this
    // one, or null. The first component stands for this node and is only
    // compared when the path has no '/'.
    Xml_node *find(const std::string &path);
    const Xml_node *find(const std::string &path) const;
    // Sets the content of the path's node, creating missing children.
    void assign(const std::string &path, const std::string &value);

    // Parses an element; pos is just after its '<' and ends past the
    // element. Throws quarn_exception when nested beyond max_depth.
    void parse(const std::string &text, std::size_t &pos, int depth = 0);
    // The element as it is written to the file, indented by depth blanks.
    std::string dump(int depth = 0) const;
    void dump(std::string &out, int depth) const;

    // Appends the ids of the children (path + "/" + id when long_names).
    // Comments are not settings and are left out.
    void list_keys(const std::string &path, std::vector<std::string> &out, bool long_names) const;

    bool is_comment() const;

    // Moves every child of other in front of this node's children.
    void take_children_before(Xml_node &other);

    static std::string encode_entity(const std::string &s);
    // Decodes the entity at text[pos] == '&' and moves pos past it.
    static std::string decode_entity(const std::string &text, std::size_t &pos);

private:
    Xml_node *child(const std::string &name) const;

    std::string id_;
    std::string content_;
    std::vector<std::unique_ptr<Xml_node>> children_;
    bool no_close_ = false;
};
