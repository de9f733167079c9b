/*
 * Keeps a table of options, each tied to a variable of the caller, and fills those variables in
 * one pass over the arguments. Registration stores the default of a value option in its target
 * straight away, so parsing writes only to options that are present. The targets are borrowed
 * pointers: they must stay valid until parse_argv has run, and every option must be registered
 * before that call.
 */
#include "config/command_options.h"

#include <climits>
#include <cstdlib>
#include <iostream>

namespace {

// Value options give their target the default at registration.
template <typename T>
void set_default(T *target, T defval) {
    if (target)
        *target = defval;
}

} // namespace

// The reference points into the vector and is valid only until the next add, so each register
// method fills its record at once.
Command_options::Option &Command_options::add(const char *option, Type type) {
    Option o;
    o.option = option ? option : "";
    o.type = type;
    options_.push_back(o);
    return options_.back();
}

void Command_options::register_bool(const char *option, bool *target, bool flag_value) {
    Option &o = add(option, flag);
    o.bool_target = target;
    o.flag_value = flag_value;
}

void Command_options::register_string(const char *option, std::string *target, const char *defval) {
    Option &o = add(option, text);
    o.string_target = target;
    o.string_default = defval ? defval : "";
    set_default(target, o.string_default);
}

void Command_options::register_int(const char *option, int *target, int defval) {
    Option &o = add(option, integer);
    o.int_target = target;
    o.int_default = defval;
    set_default(target, defval);
}

void Command_options::register_unsigned(const char *option, unsigned int *target,
                                        unsigned int defval) {
    Option &o = add(option, unsigned_integer);
    o.unsigned_target = target;
    o.unsigned_default = defval;
    set_default(target, defval);
}

void Command_options::parse_argv(int argc, const char *const *argv) {
    if (argc < 2 || !argv)
        return;
    for (int i = 1; i < argc; ++i) {
        // Records after a value option are compared with the value it took,
        // so "--game -c file" also sets "-c" (registered after "--game").
        for (auto it = options_.begin(); it != options_.end() && i < argc; ++it) {
            if (!argv[i] || it->option != argv[i])
                continue;
            if (it->type == flag) {
                if (it->bool_target)
                    *it->bool_target = it->flag_value;
                // The search goes on, so two flags registered under one name both take effect.
                continue;
            }
            // The next argument is the value whatever it looks like, even when it is itself an
            // option name.
            ++i;
            // Nothing is stored here, so the target keeps what it already holds.
            if (i >= argc || !argv[i]) {
                std::cerr << "Data not specified for argument '" << it->option
                          << "'. Using default." << std::endl;
                continue;
            }
            const char *arg = argv[i];
            switch (it->type) {
                case text:
                    if (it->string_target)
                        *it->string_target = arg;
                    break;
                case integer:
                    if (it->int_target) {
                        // Parsing stops at the first character that is no digit: "12abc" gives 12
                        // and "abc" gives 0, not the default. "3000000000" is clamped to
                        // 2147483647.
                        long n = std::strtol(arg, nullptr, 10);
                        *it->int_target = n > INT_MAX   ? INT_MAX
                                          : n < INT_MIN ? INT_MIN
                                                        : static_cast<int>(n);
                    }
                    break;
                case unsigned_integer:
                    if (it->unsigned_target) {
                        // Clamped in the same way: "5000000000" gives 4294967295.
                        unsigned long n = std::strtoul(arg, nullptr, 10);
                        *it->unsigned_target =
                            n > UINT_MAX ? UINT_MAX : static_cast<unsigned int>(n);
                    }
                    break;
                case flag:
                    break;
            }
        }
    }
}
