// Script values and the script file. Integer values are made, copied and
// dropped beside plain integers, with every allocation counted: an integer
// lives inside its value, so the goal is none at all. Reading and checking
// a script file of 3000 functions (about 1 MB) is held to an instruction
// goal under callgrind, beside copying its bytes. The machine runs a loop
// of integer opcodes (held to a rate and to instructions per opcode, with
// allocations counted per call, which must not grow with the opcodes run)
// and nested calls with two arguments and four locals.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "measure.h"
#include "support/usecode/ucasm.h"
#include "usecode/ucinternal.h"
#include "usecode/uctable.h"
#include "usecode/useval.h"

namespace {

std::atomic<long> allocations{0};

} // namespace

// The replaced pair allocates with malloc and frees with free; GCC takes
// the free it inlines into the static set-up for a mismatch.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void *operator new(std::size_t n) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void *p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void *p) noexcept {
    std::free(p);
}
void operator delete(void *p, std::size_t) noexcept {
    std::free(p);
}

namespace {

constexpr int values_per_call = 1024;

// Makes an integer value, copies it into a slot, copies it back out and
// drops both, as a push and a pop do.
void int_values(std::vector<Usecode_value> &slots) {
    for (int i = 0; i < values_per_call; ++i) {
        Usecode_value v(i);
        slots[static_cast<size_t>(i)] = v;
        Usecode_value back(slots[static_cast<size_t>(i)]);
        benchmark::DoNotOptimize(back);
    }
}

void plain_ints(std::vector<int32_t> &slots) {
    for (int i = 0; i < values_per_call; ++i) {
        int32_t v = i;
        slots[static_cast<size_t>(i)] = v;
        int32_t back = slots[static_cast<size_t>(i)];
        benchmark::DoNotOptimize(back);
    }
}

void BM_int_value_allocations(benchmark::State &state) {
    std::vector<Usecode_value> slots(values_per_call);
    long made = 0;
    const long before = allocations.load();
    for (auto _ : state) {
        int_values(slots);
        made += values_per_call;
    }
    const long count = allocations.load() - before;
    state.counters["allocations"] = static_cast<double>(count);
    state.counters["values"] = static_cast<double>(made);
    state.SetLabel(count == 0 ? "goal met (no allocation)" : "goal MISSED");
    state.SetItemsProcessed(made);
}
BENCHMARK(BM_int_value_allocations);

// A script file of 3000 functions, each with three texts, two externs and
// some 170 bytes of code: about 1 MB.
std::string script_file() {
    std::string text;
    for (int id = 0; id < 3000; ++id) {
        text += "function " + std::to_string(id) + "\n args 1\n locals 3\n";
        text += " extern " + std::to_string((id + 1) % 3000) + "\n extern 7\n";
        for (int t = 0; t < 3; ++t)
            text += " data t" + std::to_string(t) +
                    " \"A line of spoken text that the function says to the avatar.\"\n";
        text += "top:\n";
        for (int k = 0; k < 7; ++k)
            text += " pushs t1\n push 0\n add\n pop 1\n pushi 300\n push 2\n cmpl\n"
                    " jne top\n callis 0x23, 2\n";
        text += " ret\n";
    }
    const std::vector<unsigned char> b = usecode_assemble(text);
    return std::string(b.begin(), b.end());
}

void add_read_case() {
    static const std::string file = script_file();
    static std::vector<char> copy(file.size());
    measure::Case c;
    c.name = "read_script_file_" + std::to_string(file.size() / 1024) + "KiB";
    c.work = [] {
        std::istringstream in(file);
        Usecode_function_table table;
        table.read(in, false, "usecode");
        benchmark::DoNotOptimize(table.find(2999));
    };
    c.baseline = [] {
        std::memcpy(copy.data(), file.data(), file.size());
        benchmark::ClobberMemory();
    };
    c.baseline_name = "memcpy";
    c.goal_instructions = 20e6;
    measure::cases().push_back(std::move(c));
}

void add_value_case() {
    static std::vector<Usecode_value> slots(values_per_call);
    static std::vector<int32_t> ints(values_per_call);
    measure::Case c;
    c.name = "int_values_1024";
    c.work = [] { int_values(slots); };
    c.baseline = [] { plain_ints(ints); };
    c.baseline_name = "int32";
    c.items = values_per_call;
    c.repeat = 16;
    measure::cases().push_back(std::move(c));
}

// A loop of integer opcodes: push, pushi, add, pop, pushi, push, cmpl, jne;
// 8 opcodes a pass.
std::string int_loop(int passes) {
    return "function 0x100\n locals 1\n pushi 0\n pop 0\ntop:\n push 0\n pushi 1\n add\n"
           " pop 0\n pushi " +
           std::to_string(passes - 1) + "\n push 0\n cmpl\n jne top\n ret\n";
}

std::unique_ptr<Usecode_internal> machine(const std::string &text) {
    auto m = std::make_unique<Usecode_internal>(Usecode_internal::No_files{});
    const std::vector<unsigned char> b = usecode_assemble(text);
    std::istringstream in(std::string(b.begin(), b.end()));
    m->read_usecode(in, false);
    return m;
}

constexpr int loop_passes = 10000;
constexpr int loop_opcodes = loop_passes * 8 + 4;

void add_loop_case() {
    static std::unique_ptr<Usecode_internal> m = machine(int_loop(loop_passes));
    measure::Case c;
    c.name = "int_opcode_loop_" + std::to_string(loop_opcodes);
    c.work = [] { m->call_usecode(0x100, nullptr, 1); };
    c.baseline = [] {
        volatile int32_t i = 0;
        while (i < loop_passes)
            i = i + 1;
    };
    c.baseline_name = "plain_loop";
    c.items = loop_opcodes;
    c.goal_instructions = 100.0 * loop_opcodes;
    measure::cases().push_back(std::move(c));
}

// Allocations of one call must not depend on how many opcodes it runs.
void BM_int_opcode_allocations(benchmark::State &state) {
    auto small = machine(int_loop(100)), big = machine(int_loop(loop_passes));
    long per_small = 0, per_big = 0;
    for (auto _ : state) {
        long before = allocations.load();
        small->call_usecode(0x100, nullptr, 1);
        per_small = allocations.load() - before;
        before = allocations.load();
        big->call_usecode(0x100, nullptr, 1);
        per_big = allocations.load() - before;
    }
    state.counters["allocs_per_call_800_opcodes"] = static_cast<double>(per_small);
    state.counters["allocs_per_call_80k_opcodes"] = static_cast<double>(per_big);
    state.SetLabel(per_small == per_big ? "goal met (none per opcode)" : "goal MISSED");
}
BENCHMARK(BM_int_opcode_allocations);

// 100 nested calls, each pushing two arguments for a function of two
// arguments and four locals that returns at once.
void add_call_case() {
    std::string text = "function 0x100\n extern 0x101\n";
    for (int i = 0; i < 100; ++i)
        text += " pushi 1\n pushi 2\n call 0\n";
    text += " ret\nfunction 0x101\n args 2\n locals 4\n ret\n";
    static std::unique_ptr<Usecode_internal> m = machine(text);
    measure::Case c;
    c.name = "nested_calls_100";
    c.work = [] { m->call_usecode(0x100, nullptr, 1); };
    c.baseline = [] { m->call_usecode(0x101, nullptr, 1); };
    c.baseline_name = "one_top_level_call";
    // About 500 a call and its return, and what the two pushes of the
    // arguments take (under 100 each, as any integer opcode).
    c.goal_instructions = 100 * (500 + 2 * 100);
    measure::cases().push_back(std::move(c));
}

} // namespace

int main(int argc, char **argv) {
    add_read_case();
    add_value_case();
    add_loop_case();
    add_call_case();
    return measure::main(argc, argv);
}
