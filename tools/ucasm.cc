// Script files as text and back: "asm TEXT OUT" assembles a text into a
// script file, "dis FILE [TEXT]" prints a script file's records as text.
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "support/usecode/ucasm.h"

namespace {

// Returns false if the file cannot be opened or a read error occurs. An empty file succeeds with
// empty text.
bool read_file(const std::string &path, std::string &out) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return !in.bad();
}

bool write_file(const std::string &path, const char *data, size_t n) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data, static_cast<std::streamsize>(n));
    // Closing before the test brings out errors from the last buffered bytes. A failed open is
    // caught here too, as the stream stays in its failed state.
    out.close();
    return !out.fail();
}

int usage() {
    std::cerr << "usage: quarn_ucasm asm TEXT OUT\n"
                 "       quarn_ucasm dis FILE [TEXT]\n";
    return 2;
}

} // namespace

// Returns 0 on success, 1 when reading, assembling or writing fails, and 2 for wrong arguments.
// The input is read before the mode is looked at, so an unreadable file is reported even if the
// mode is unknown.
int main(int argc, char **argv) {
    if (argc < 3)
        return usage();
    const std::string mode = argv[1];
    std::string input;
    if (!read_file(argv[2], input)) {
        std::cerr << "quarn_ucasm: cannot read " << argv[2] << "\n";
        return 1;
    }
    if (mode == "asm" && argc == 4) {
        std::vector<unsigned char> bytes;
        try {
            // Assembly finishes in memory before OUT is opened, so an error in the text leaves an
            // existing OUT untouched.
            bytes = usecode_assemble(input);
        } catch (const Usecode_asm_error &e) {
            std::cerr << argv[2] << ": " << e.what() << "\n";
            return 1;
        }
        if (!write_file(argv[3], reinterpret_cast<const char *>(bytes.data()), bytes.size())) {
            std::cerr << "quarn_ucasm: cannot write " << argv[3] << "\n";
            return 1;
        }
        return 0;
    }
    if (mode == "dis" && (argc == 3 || argc == 4)) {
        const std::string text = usecode_disassemble(
            reinterpret_cast<const unsigned char *>(input.data()), input.size());
        // Without a target file the text goes to standard output, and messages go to standard
        // error, so the output can be redirected.
        if (argc == 3) {
            std::cout << text;
            return std::cout.good() ? 0 : 1;
        }
        if (!write_file(argv[3], text.data(), text.size())) {
            std::cerr << "quarn_ucasm: cannot write " << argv[3] << "\n";
            return 1;
        }
        return 0;
    }
    return usage();
}
