// Quarn's entry point. Start-up, the game-selection loop and the main loop
// come with the game window; until then the program only reports itself.
#include <cstdio>

int main(int argc, char **argv) {
    std::fprintf(stderr, "Quarn %s\n", "0.1.0");
    return 0;
}
