// The engine's settings: one XML-like file read into a tree at start-up and
// written back whole whenever a value is stored with write-out. Keys are
// '/'-separated paths such as "config/video/scale"; the first component
// stands for the root and is not compared.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "config/xml_node.h"

class Configuration {
public:
    Configuration();
    ~Configuration();
    Configuration(const Configuration &) = delete;
    Configuration &operator=(const Configuration &) = delete;
    Configuration(Configuration &&) = default;
    Configuration &operator=(Configuration &&) = default;

    // Reads the file into a fresh tree. False when it cannot be opened (the
    // tree is then empty and the first write-out creates the file) or read
    // (the tree then belongs to no file, so the file is never overwritten).
    bool read_config_file(const std::string &name, const std::string &root_name = "config");
    // Names not starting with "./" or "/" are read as the hidden file "./." + name.
    bool read_local_config_file(const std::string &name, const std::string &root_name = "config");
    // Parses text into the existing root: the root takes the id of the
    // text's first element, and that element's children and text follow what
    // the root already held. The tree belongs to no file afterwards. False
    // (tree unchanged) when the text holds no element.
    bool read_config_string(const std::string &text);

    void clear(const std::string &root_name = "");

    // Writes the tree when it belongs to a file: to a temporary file beside
    // it, then renamed over it. False, after the "Failed to write
    // configuration file" report, when that did not work.
    bool write_file();
    // The text write_file writes.
    std::string dump() const;

    void value(const std::string &key, std::string &out, const char *defval = "") const;
    void value(const std::string &key, std::string &out, const std::string &defval) const {
        value(key, out, defval.c_str());
    }
    void value_int(const std::string &key, int &out, int defval = 0) const;
    int value_int(const std::string &key, int defval) const;
    // True when the content, upper-cased, is "YES".
    void value_bool(const std::string &key, bool &out, bool defval = false) const;
    bool key_exists(const std::string &key) const;

    void set(const std::string &key, const char *value, bool write_out);
    void set(const std::string &key, const std::string &value, bool write_out);
    void set_string(const std::string &key, const std::string &value, bool write_out);
    void set_int(const std::string &key, int value, bool write_out);

    // Ids of the children of the key's node (key + "/" + id when long_names),
    // without comments; empty when there is no such node.
    std::vector<std::string> list_keys(const std::string &key, bool long_names = false) const;
    std::vector<std::string> list_keys_cstr(const char *key, bool long_names = false) const;

    const Xml_node &root() const { return *root_; }
    const std::string &filename() const { return filename_; }
    const std::string &root_name() const { return rootname_; }
    bool is_file() const { return is_file_; }

private:
    std::unique_ptr<Xml_node> root_;
    std::string rootname_ = "config";
    std::string filename_;
    bool is_file_ = false;
};

// The program's one configuration, made at start-up; null until then.
extern Configuration *config;
