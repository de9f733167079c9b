// The program's command line: options registered with the variable that
// receives them, then one pass over the arguments. Unknown arguments are
// ignored.
#pragma once

#include <string>
#include <vector>

class Command_options {
public:
    // A flag: the target becomes flag_value when the option is present. The
    // target is left as the caller set it until then.
    void register_bool(const char *option, bool *target, bool flag_value = true);
    // Options taking the following argument; the target gets the default now.
    void register_string(const char *option, std::string *target, const char *defval = nullptr);
    void register_int(const char *option, int *target, int defval = 0);
    void register_unsigned(const char *option, unsigned int *target, unsigned int defval = 0);

    void parse_argv(int argc, const char *const *argv);
    void parse_argv(int argc, char **argv) {
        parse_argv(argc, const_cast<const char *const *>(argv));
    }

private:
    enum Type {
        flag = 1,
        text = 2,
        integer = 3,
        unsigned_integer = 4
    };
    struct Option {
        std::string option;
        bool *bool_target = nullptr;
        std::string *string_target = nullptr;
        int *int_target = nullptr;
        unsigned int *unsigned_target = nullptr;
        bool flag_value = false;
        std::string string_default;
        int int_default = 0;
        unsigned int unsigned_default = 0;
        Type type = flag;
    };
    Option &add(const char *option, Type type);
    std::vector<Option> options_;
};
