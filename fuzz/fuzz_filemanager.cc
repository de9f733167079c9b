// Arbitrary bytes as an archive file: identification by the file manager,
// retrieval of the objects it reports, the stream Flex reader, and the
// Flex test over a memory source and over the file by name. Any outcome
// but an engine exception is a fault.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "files/databuf.h"
#include "files/exceptions.h"
#include "files/flex.h"
#include "files/j4file.h"

namespace {

const std::string &scratch_file() {
    static const std::string path = [] {
        const char *base = std::getenv("TMPDIR");
        std::string templ = std::string(base && *base ? base : "/tmp") + "/quarn_fuzz_XXXXXX";
        int fd = ::mkstemp(&templ[0]);
        if (fd < 0)
            std::abort();
        ::close(fd);
        return templ;
    }();
    return path;
}

void write_input(const uint8_t *data, size_t size) {
    std::FILE *f = std::fopen(scratch_file().c_str(), "wb");
    if (!f)
        std::abort();
    if (size && std::fwrite(data, 1, size, f) != size)
        std::abort();
    std::fclose(f);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    BufferDataSource mem(data, static_cast<uint32_t>(size));
    const bool flex = Flex::is_flex(&mem);

    write_input(data, size);
    const std::string &name = scratch_file();
    // The file test and the memory test agree.
    if (Flex::is_flex_file(name) != flex)
        std::abort();
    J4FileManager *manager = J4FileManager::get_ptr();
    manager->reset();
    try {
        J4file *file = manager->file_object(name);
        const uint32_t count = file->object_count();
        const uint32_t cap = count < 256 ? count : 256;
        for (uint32_t i = 0; i < cap; ++i) {
            try {
                std::size_t len = 0;
                std::unique_ptr<unsigned char[]> bytes(file->retrieve(i, len));
                if (len > size)
                    std::abort(); // an object is never larger than its file
            } catch (const quarn_exception &) {
            }
        }
        QuarnDataSource first(name, 0);
        (void)first.size();
    } catch (const quarn_exception &) {
    }

    try {
        Stream_flex_reader reader(name);
        const uint32_t n = reader.number_of_objects() < 64 ? reader.number_of_objects() : 64;
        for (uint32_t i = 0; i < n; ++i) {
            try {
                std::size_t len = 0;
                std::unique_ptr<unsigned char[]> bytes(
                    reader.read_object(static_cast<int>(i), len));
            } catch (const quarn_exception &) {
            }
        }
    } catch (const quarn_exception &) {
    }
    return 0;
}
