// The modal yes/no box: a question and two buttons.
#pragma once

#include <memory>
#include <string>

#include "gumps/gump.h"
#include "gumps/gump_widget.h"

class Yesno_gump;

class Yesno_button : public Gump_button {
public:
    Yesno_button(Yesno_gump *p, int px, int py, bool yes);
    void activate() override;

private:
    int isyes;
};

class Yesno_gump : public Modal_gump {
public:
    explicit Yesno_gump(const std::string &question);
    ~Yesno_gump() override;
    // Runs the box; true for yes, false for no or when escaped.
    static bool ask(const char *question);

    int get_answer() const { return answer; }
    void set_answer(int a);
    void paint() override;
    void mouse_down(int mx, int my) override;
    void mouse_up(int mx, int my) override;
    void key_down(int key) override;

private:
    std::string text;
    int answer = -1;
    std::unique_ptr<Yesno_button> yes_button, no_button;
};
