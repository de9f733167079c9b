// Quarn's entry point.
#include "engine/startup.h"

int main(int argc, char **argv) {
    return quarn_main(argc, argv);
}
