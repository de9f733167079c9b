#include "cheats/cheat.h"

#include <string>

#include "config/configuration.h"

Cheat_tools cheat;

void Cheat_tools::load_setting() {
    std::string value = "no";
    if (config)
        config->value("config/gameplay/cheat", value, "no");
    cheats_enabled = value == "yes";
}
