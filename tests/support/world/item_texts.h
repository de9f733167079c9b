// Fills the global item-text table for a test and frees it afterwards.
#pragma once

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "shapes/items.h"

class Item_texts {
public:
    // count entries, "t<index>" unless given; null entries where the
    // given text is the null marker.
    Item_texts(int count, const std::map<int, std::string> &given = {}) {
        std::vector<std::unique_ptr<char[]>> texts(count);
        for (int i = 0; i < count; i++) {
            auto it = given.find(i);
            std::string text = it != given.end() ? it->second : "t" + std::to_string(i);
            if (text == null_text)
                continue;
            texts[i].reset(new char[text.size() + 1]);
            std::memcpy(texts[i].get(), text.c_str(), text.size() + 1);
        }
        set_item_text(std::move(texts));
    }
    ~Item_texts() { free_item_text(); }
    Item_texts(const Item_texts &) = delete;
    Item_texts &operator=(const Item_texts &) = delete;

    static constexpr const char *null_text = "\x01null";
};
