/*
 * Translates usecode functions between a line-based text and their binary form, in both
 * directions. Assembling gathers one function at a time, giving each instruction its offset as it
 * is read, and encodes them only when the function ends, so a jump may name a label further down.
 * Disassembling walks the binary by its function headers and decodes each body, finding the jump
 * targets before it prints anything that needs a label. What it can't decode comes out as lines of
 * plain bytes, which the assembler also accepts. Both directions take operand layouts from form_of
 * and sizes from instruction_size, so a change to either affects both.
 */
#include "support/usecode/ucasm.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>

#include "usecode/opcodes.h"
#include "usecode/ucfunction.h"

namespace {

using Bytes = std::vector<unsigned char>;

// How an opcode's operands are written: by what they mean, in the sizes the
// table gives.
enum class Form {
    none,
    imm16, // a signed or unsigned 16-bit value
    u16,   // a local, static, flag or extern index, a count, a line
    func,  // a function number
    data16,
    data32,
    jump16,
    jump32,
    intrinsic, // number, argument count
    byte,
    cmps16, // count or value, jump
    cmps32,
    loop16, // four locals, jump
    loop32,
    imm32,
    opaque, // bytes passed through
    sloop32 // the opcode alone: the loop opcode after it is its own line
};

// The opcodes named in the first switch are settled before the table is asked, because their form
// differs from what the table's size and kind would give. For the rest, having no operand bytes
// decides first and the kind second.
Form form_of(int op) {
    switch (op) {
        case UC_PUSHI:
            return Form::imm16;
        case UC_CALLE:
        case UC_CALLO:
            return Form::func;
        case UC_FUNC:
        case UC_FUNC32:
            return Form::opaque;
        case UC_SLOOP32:
            return Form::sloop32;
        default:
            break;
    }
    const Usecode_opcode_info &info = usecode_opcode_info(op);
    if (info.operand_bytes == 0)
        return Form::none;
    switch (info.kind) {
        case op_immed:
        case op_varref:
        case op_flgref:
        case op_extcall:
            return Form::u16;
        case op_data_string:
            return Form::data16;
        case op_data_string32:
            return Form::data32;
        case op_relative_jump:
            return Form::jump16;
        case op_relative_jump32:
            return Form::jump32;
        case op_call:
            return Form::intrinsic;
        case op_byte:
            return Form::byte;
        case op_immed_and_jump:
            return Form::cmps16;
        case op_immed_and_jump32:
            return Form::cmps32;
        case op_sloop:
            return Form::loop16;
        case op_sloop32:
            return Form::loop32;
        case op_immed32:
            return Form::imm32;
    }
    return Form::none;
}

// Bytes an instruction takes in the code.
uint32_t instruction_size(int op) {
    // UC_SLOOP32 counts as one byte because the loop opcode behind it is listed, sized and encoded
    // as an instruction of its own.
    return op == UC_SLOOP32 ? 1u : static_cast<uint32_t>(get_opcode_length(op));
}

// The opcode must have a mnemonic, since a string can't be made from a null pointer; callers check
// that first. Tabs become spaces so that a two-word name can be looked up as its words joined by
// one space.
std::string mnemonic_text(int op) {
    std::string m = usecode_opcode_info(op).mnemonic;
    for (char &c : m)
        if (c == '\t')
            c = ' ';
    return m;
}

// Built on the first call and then kept. Should two opcodes share a mnemonic, the higher number
// wins, as it is stored last. Lookups are exact, including case.
const std::map<std::string, int> &mnemonics() {
    static const std::map<std::string, int> all = [] {
        std::map<std::string, int> m;
        for (int op = 0; op < c_num_opcodes; ++op)
            if (usecode_opcode_info(op).mnemonic)
                m[mnemonic_text(op)] = op;
        return m;
    }();
    return all;
}

// Low byte first. Higher bits are dropped, so a negative number cast to unsigned comes out in
// two's complement: -2 is written as fe ff.
void put16(Bytes &b, uint32_t v) {
    b.push_back(static_cast<unsigned char>(v & 0xff));
    b.push_back(static_cast<unsigned char>((v >> 8) & 0xff));
}

void put32(Bytes &b, uint32_t v) {
    put16(b, v & 0xffff);
    put16(b, v >> 16);
}

uint32_t get16(const unsigned char *p) {
    return p[0] | (static_cast<uint32_t>(p[1]) << 8);
}

// Needs four readable bytes at p, which may lie at any alignment.
uint32_t get32(const unsigned char *p) {
    return get16(p) | (get16(p + 2) << 16);
}

// ---- Reading the text ----

struct Token {
    // Keeps a quoted text apart from a bare word with the same letters, so that it is never taken
    // for a keyword, a name or a number.
    bool is_string = false;
    std::string text;
};

// Reads an optional minus, then decimal or 0x hexadecimal digits. On failure it returns false and
// leaves out unset. A leading zero does not mean octal: 010 is ten. Whether the value fits its
// field is for the caller to check.
bool parse_number(const std::string &s, int64_t &out) {
    size_t i = 0;
    bool neg = false;
    if (i < s.size() && s[i] == '-') {
        neg = true;
        ++i;
    }
    int base = 10;
    if (s.size() > i + 1 && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // Rejects a lone minus or 0x, which have no digits. Ten digits are enough for 4294967295, and
    // even ten hexadecimal ones stay below 2^40, so the sum can't overflow 64 bits.
    if (i >= s.size() || s.size() - i > 10)
        return false;
    int64_t n = 0;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return false;
        n = n * base + d;
    }
    out = neg ? -n : n;
    return true;
}

// A name can't start with a digit or a minus, so a bare operand can be a name or a number but not
// both. The operand readers rely on this to tell labels from offsets.
bool is_name(const std::string &s) {
    if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_'))
        return false;
    for (char c : s)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_'))
            return false;
    return true;
}

// Commas separate words just as spaces do, so "1, 2" and "1 2" give the same tokens. A semicolon
// starts a comment, except inside quotes, where it is part of the text.
std::vector<Token> tokenize(const std::string &line, int lineno) {
    std::vector<Token> out;
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ';')
            break;
        if (std::isspace(static_cast<unsigned char>(c)) || c == ',') {
            ++i;
            continue;
        }
        Token t;
        if (c == '"') {
            t.is_string = true;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char ch = line[i++];
                if (ch == '"') {
                    closed = true;
                    break;
                }
                if (ch != '\\') {
                    t.text += ch;
                    continue;
                }
                // A backslash as the last character leaves the text unclosed, which is reported
                // below the loop.
                if (i >= line.size())
                    break;
                ch = line[i++];
                switch (ch) {
                    case 'n':
                        t.text += '\n';
                        break;
                    case 't':
                        t.text += '\t';
                        break;
                    case '\\':
                    case '"':
                        t.text += ch;
                        break;
                    case 'x': {
                        int64_t v;
                        // The length is tested first so that a lone digit at the end of the line
                        // isn't accepted. Exactly two digits are taken, so \x41b is the letter A
                        // followed by b.
                        if (i + 2 > line.size() || !parse_number("0x" + line.substr(i, 2), v))
                            throw Usecode_asm_error(lineno, "\\x needs two hexadecimal digits");
                        t.text += static_cast<char>(v);
                        i += 2;
                        break;
                    }
                    default:
                        throw Usecode_asm_error(lineno, std::string("unknown escape \\") + ch);
                }
            }
            if (!closed)
                throw Usecode_asm_error(lineno, "text without its closing quote");
        } else {
            // A quote ends a bare word too, so name"text" gives two tokens.
            while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])) &&
                   line[i] != ',' && line[i] != ';' && line[i] != '"')
                t.text += line[i++];
        }
        out.push_back(t);
    }
    return out;
}

// ---- Assembling ----

struct Code_item {
    // Kept because operands are checked only when the function ends, long after their line was
    // read.
    int line;
    int op; // -1: raw bytes
    Bytes raw;
    // Left as text until encoding, since a label or data name may not be defined yet.
    std::vector<Token> args;
    // Counted from the start of the code, not of the body, as the labels are.
    uint32_t offset;
};

// All that is known of the function being read. A raw function gathers only body; the others
// gather everything else, and their body is put together at the end.
struct Function_text {
    int line = 0;
    int id = 0;
    bool extended = false;
    bool raw = false;
    int64_t num_args = 0, num_locals = 0;
    std::vector<uint32_t> externs;
    Bytes data;
    // Offsets from the start of the data segment.
    std::map<std::string, uint32_t> data_labels;
    std::map<std::string, uint32_t> code_labels;
    std::vector<Code_item> code;
    // Grows with each instruction read, so at any moment it is the offset of the next one and the
    // value a label defined now receives.
    uint32_t code_size = 0;
    Bytes body; // raw functions
};

// Returns a number within lo to hi, both included, or throws with the line. Callers depend on this
// when they cast the result to a narrower type without another test.
int64_t number_arg(const Token &t, int line, int64_t lo, int64_t hi, const char *what) {
    int64_t v;
    if (t.is_string || !parse_number(t.text, v))
        throw Usecode_asm_error(line, std::string(what) + " expected, not '" + t.text + "'");
    if (v < lo || v > hi)
        throw Usecode_asm_error(line, std::string(what) + " " + t.text + " out of range");
    return v;
}

// Starts at index from, so callers can skip the keyword. Both signed and unsigned spellings are
// accepted: -1 and 255 both give 0xff. An empty list is allowed.
Bytes byte_list(const std::vector<Token> &toks, size_t from, int line) {
    Bytes b;
    for (size_t i = from; i < toks.size(); ++i)
        b.push_back(static_cast<unsigned char>(number_arg(toks[i], line, -128, 255, "a byte")));
    return b;
}

// Holds at most one unfinished function, in fn, while out collects those already written. Starting
// another function, a filebytes line and the end of the text all go through finish, which moves
// the pending one to out.
class Assembler {
public:
    Bytes run(const std::string &text);

private:
    void statement(const std::vector<Token> &toks, int line);
    void function_statement(std::vector<Token> toks, int line);
    void instruction(const std::vector<Token> &toks, size_t first, int line);
    void finish();
    void encode(const Code_item &item, Bytes &code);
    uint32_t jump_target(const Token &t, int line, uint32_t next, int bits);
    uint32_t data_operand(const Token &t, int line, int bits);

    Bytes out;
    // True from a function line until finish writes that function out. While it is false, fn holds
    // nothing that is still to be written.
    bool open = false;
    Function_text fn;
};

Bytes Assembler::run(const std::string &text) {
    std::istringstream in(text);
    std::string line;
    int lineno = 0;
    while (std::getline(in, line)) {
        ++lineno;
        const std::vector<Token> toks = tokenize(line, lineno);
        // Blank and comment lines give no tokens. Skipping them here lets statement and the code
        // below it use toks[0] untested.
        if (!toks.empty())
            statement(toks, lineno);
    }
    // The last function has no later line to close it and would be lost without this call.
    finish();
    return out;
}

void Assembler::statement(const std::vector<Token> &toks, int line) {
    // A quoted first token gives an empty word, which matches no keyword.
    const std::string &word = toks[0].is_string ? std::string() : toks[0].text;
    if (word == "function") {
        // The pending function has to be written out before fn is replaced below.
        finish();
        if (toks.size() < 2)
            throw Usecode_asm_error(line, "function needs its number");
        // A fresh object also clears the labels, so each function has its own names and may reuse
        // those of another.
        fn = Function_text();
        fn.line = line;
        fn.id = static_cast<int>(number_arg(toks[1], line, 0, 0xffff, "a function number"));
        for (size_t i = 2; i < toks.size(); ++i) {
            if (toks[i].text == "extended" && !toks[i].is_string)
                fn.extended = true;
            else if (toks[i].text == "raw" && !toks[i].is_string)
                fn.raw = true;
            else
                throw Usecode_asm_error(line, "unknown function option '" + toks[i].text + "'");
        }
        // In the short form the number is the first field, where a reader would take 0xffff for
        // the start of an extended header.
        if (!fn.extended && fn.id == 0xffff)
            throw Usecode_asm_error(line, "0xffff marks the 32-bit form: write it extended");
        open = true;
        return;
    }
    if (word == "filebytes") {
        // Writes the pending function first, so the bytes land behind it. This also closes it: an
        // instruction after filebytes needs a new function line.
        finish();
        const Bytes b = byte_list(toks, 1, line);
        out.insert(out.end(), b.begin(), b.end());
        return;
    }
    if (!open)
        throw Usecode_asm_error(line, "'" + toks[0].text + "' outside a function");
    function_statement(toks, line);
}

// Raw functions are handled first, so no other keyword has meaning in them. Then come the
// declarations, and what is left is a label, an instruction or both on one line. Declarations may
// stand between instructions, since each kind is gathered in its own field and placed only by
// finish.
void Assembler::function_statement(std::vector<Token> toks, int line) {
    const std::string word = toks[0].is_string ? std::string() : toks[0].text;
    if (fn.raw) {
        if (word != "bytes")
            throw Usecode_asm_error(line, "a raw function holds only bytes lines");
        const Bytes b = byte_list(toks, 1, line);
        fn.body.insert(fn.body.end(), b.begin(), b.end());
        return;
    }
    auto want = [&](size_t n) {
        if (toks.size() != n)
            throw Usecode_asm_error(line, "'" + word + "' takes " + std::to_string(n - 1) +
                                              " operand" + (n == 2 ? "" : "s"));
    };
    if (word == "args" || word == "locals") {
        want(2);
        (word == "args" ? fn.num_args : fn.num_locals) =
            number_arg(toks[1], line, 0, 0xffff, "a count");
        return;
    }
    if (word == "extern") {
        want(2);
        fn.externs.push_back(
            static_cast<uint32_t>(number_arg(toks[1], line, 0, 0xffff, "a function number")));
        return;
    }
    if (word == "data") {
        want(3);
        if (!is_name(toks[1].text) || toks[1].is_string || !toks[2].is_string)
            throw Usecode_asm_error(line, "data takes a name and a text");
        // The name gets the segment's size before its text is added. With "hi" as the first text,
        // its name is 0 and the next one is 3, counting the NUL. emplace keeps the first entry,
        // and its failure reveals a duplicate.
        if (!fn.data_labels.emplace(toks[1].text, static_cast<uint32_t>(fn.data.size())).second)
            throw Usecode_asm_error(line, "data name '" + toks[1].text + "' used twice");
        fn.data.insert(fn.data.end(), toks[2].text.begin(), toks[2].text.end());
        fn.data.push_back(0);
        return;
    }
    // Unlike data, this adds no name and no closing NUL.
    if (word == "databytes") {
        const Bytes b = byte_list(toks, 1, line);
        fn.data.insert(fn.data.end(), b.begin(), b.end());
        return;
    }
    size_t first = 0;
    // The colon must touch the name, because "loop :" is split into two tokens and is then looked
    // up as an instruction.
    if (!word.empty() && word.back() == ':') {
        const std::string name = word.substr(0, word.size() - 1);
        if (!is_name(name))
            throw Usecode_asm_error(line, "bad label '" + name + "'");
        // Stored before any instruction on the same line is added, so the label means the start of
        // that instruction.
        if (!fn.code_labels.emplace(name, fn.code_size).second)
            throw Usecode_asm_error(line, "label '" + name + "' used twice");
        first = 1;
        if (toks.size() == 1)
            return;
    }
    instruction(toks, first, line);
}

// Settles the opcode, the number of operands and the size, which is all that later offsets depend
// on. The operands' values are left for encode.
void Assembler::instruction(const std::vector<Token> &toks, size_t first, int line) {
    const Token &head = toks[first];
    if (head.is_string)
        throw Usecode_asm_error(line, "a text where an instruction belongs");
    Code_item item{line, -1, {}, {}, fn.code_size};
    if (head.text == "bytes") {
        item.raw = byte_list(toks, first + 1, line);
        fn.code_size += static_cast<uint32_t>(item.raw.size());
        fn.code.push_back(item);
        return;
    }
    std::string name = head.text;
    size_t args = first + 1;
    // Some push and pop mnemonics are two words. The pair is tried first; if the table has it, the
    // second word belongs to the name, otherwise it stays an operand of the one-word form.
    if ((name == "push" || name == "pop") && args < toks.size() && !toks[args].is_string) {
        const auto it = mnemonics().find(name + " " + toks[args].text);
        if (it != mnemonics().end()) {
            name += " " + toks[args].text;
            ++args;
        }
    }
    const auto it = mnemonics().find(name);
    if (it == mnemonics().end())
        throw Usecode_asm_error(line, "unknown instruction '" + name + "'");
    item.op = it->second;
    item.args.assign(toks.begin() + static_cast<long>(args), toks.end());
    size_t expected = 0;
    switch (form_of(item.op)) {
        case Form::none:
        case Form::sloop32:
            expected = 0;
            break;
        case Form::intrinsic:
        case Form::cmps16:
        case Form::cmps32:
            expected = 2;
            break;
        case Form::loop16:
        case Form::loop32:
            // Four locals and the jump.
            expected = 5;
            break;
        case Form::opaque:
            // One token for each byte.
            expected = usecode_opcode_info(item.op).operand_bytes;
            break;
        default:
            expected = 1;
            break;
    }
    // encode indexes the operands without testing how many there are, so the count must be exact
    // here.
    if (item.args.size() != expected)
        throw Usecode_asm_error(line, "'" + name + "' takes " + std::to_string(expected) +
                                          " operand" + (expected == 1 ? "" : "s"));
    // This must equal the number of bytes encode writes for the instruction, or every later label
    // would be off.
    fn.code_size += instruction_size(item.op);
    fn.code.push_back(item);
}

// Jumps are relative to next, the offset just past the whole instruction. With a label at 0x10 and
// a 3-byte jump at 0x20, next is 0x23 and the result is -19, stored in 16 bits as 0xffed.
uint32_t Assembler::jump_target(const Token &t, int line, uint32_t next, int bits) {
    const int64_t lo = bits == 16 ? -32768 : INT32_MIN;
    // A number written out may use the unsigned spelling of a backward jump, so 0xffed is accepted
    // as well as -19. A label's distance is held to the signed range below, since a larger one
    // would turn into a jump the other way.
    const int64_t hi = bits == 16 ? 0xffff : UINT32_MAX;
    if (!t.is_string && is_name(t.text)) {
        const auto it = fn.code_labels.find(t.text);
        if (it == fn.code_labels.end())
            throw Usecode_asm_error(line, "no label '" + t.text + "'");
        const int64_t rel = static_cast<int64_t>(it->second) - static_cast<int64_t>(next);
        if (rel < lo || rel > (bits == 16 ? 32767 : INT32_MAX))
            throw Usecode_asm_error(line, "label '" + t.text + "' too far for a " +
                                              std::to_string(bits) + "-bit jump");
        return static_cast<uint32_t>(rel);
    }
    return static_cast<uint32_t>(number_arg(t, line, lo, hi, "a label or an offset"));
}

// A name gives the offset of its text in the data segment. Plain numbers are taken as they are and
// need not point at a text; in 32 bits they may be negative, as the disassembler prints them
// signed.
uint32_t Assembler::data_operand(const Token &t, int line, int bits) {
    if (!t.is_string && is_name(t.text)) {
        const auto it = fn.data_labels.find(t.text);
        if (it == fn.data_labels.end())
            throw Usecode_asm_error(line, "no data '" + t.text + "'");
        // Can happen in an extended function, whose data may exceed 64 KB while the opcode still
        // has a 16-bit operand.
        if (bits == 16 && it->second > 0xffff)
            throw Usecode_asm_error(line, "data '" + t.text + "' lies past a 16-bit offset");
        return it->second;
    }
    if (bits == 16)
        return static_cast<uint32_t>(number_arg(t, line, 0, 0xffff, "a data name or offset"));
    return static_cast<uint32_t>(
        number_arg(t, line, INT32_MIN, UINT32_MAX, "a data name or offset"));
}

// Appends one instruction to code, opcode first and operands in the order they are written. It
// runs after the whole function has been read, when all its labels are known. Offsets come from
// the item, so it doesn't matter that code already holds the data and header fields.
void Assembler::encode(const Code_item &item, Bytes &code) {
    if (item.op < 0) {
        code.insert(code.end(), item.raw.begin(), item.raw.end());
        return;
    }
    const int line = item.line;
    const std::vector<Token> &a = item.args;
    const uint32_t next = item.offset + instruction_size(item.op);
    auto u16 = [&](const Token &t, const char *what) {
        put16(code, static_cast<uint32_t>(number_arg(t, line, 0, 0xffff, what)));
    };
    code.push_back(static_cast<unsigned char>(item.op));
    switch (form_of(item.op)) {
        case Form::none:
        case Form::sloop32:
            break;
        case Form::imm16:
            // 65535 and -1 give the same two bytes, and the disassembler prints both as -1.
            put16(code, static_cast<uint32_t>(number_arg(a[0], line, -32768, 0xffff, "a value")));
            break;
        case Form::u16:
            u16(a[0], "a number");
            break;
        case Form::func:
            u16(a[0], "a function number");
            break;
        case Form::data16:
            put16(code, data_operand(a[0], line, 16));
            break;
        case Form::data32:
            put32(code, data_operand(a[0], line, 32));
            break;
        case Form::jump16:
            put16(code, jump_target(a[0], line, next, 16));
            break;
        case Form::jump32:
            put32(code, jump_target(a[0], line, next, 32));
            break;
        case Form::intrinsic:
            u16(a[0], "an intrinsic number");
            code.push_back(
                static_cast<unsigned char>(number_arg(a[1], line, 0, 255, "an argument count")));
            break;
        case Form::byte:
            code.push_back(static_cast<unsigned char>(number_arg(a[0], line, 0, 255, "a byte")));
            break;
        case Form::cmps16:
        case Form::cmps32:
            u16(a[0], "a count");
            // The two forms differ only in the width of the jump, and the same holds for the loops
            // below.
            if (form_of(item.op) == Form::cmps16)
                put16(code, jump_target(a[1], line, next, 16));
            else
                put32(code, jump_target(a[1], line, next, 32));
            break;
        case Form::loop16:
        case Form::loop32:
            for (int i = 0; i < 4; ++i)
                u16(a[static_cast<size_t>(i)], "a local");
            if (form_of(item.op) == Form::loop16)
                put16(code, jump_target(a[4], line, next, 16));
            else
                put32(code, jump_target(a[4], line, next, 32));
            break;
        case Form::imm32:
            put32(code, static_cast<uint32_t>(
                            number_arg(a[0], line, INT32_MIN, UINT32_MAX, "a 32-bit value")));
            break;
        case Form::opaque: {
            const Bytes b = byte_list(a, 0, line);
            code.insert(code.end(), b.begin(), b.end());
            break;
        }
    }
}

// Does nothing when no function is pending, so callers needn't check. Otherwise it builds the body
// first, because the header in front of it holds the body's length.
void Assembler::finish() {
    if (!open)
        return;
    open = false;
    Bytes body;
    if (fn.raw) {
        // A raw body is taken as given, with no size, count or extern fields added.
        body = fn.body;
    } else {
        // The extended form has a 32-bit data size, the short form a 16-bit one. The fields after
        // the data are 16-bit in both.
        if (fn.extended)
            put32(body, static_cast<uint32_t>(fn.data.size()));
        else if (fn.data.size() > 0xffff)
            throw Usecode_asm_error(fn.line, "data segment too long for the short form");
        else
            put16(body, static_cast<uint32_t>(fn.data.size()));
        body.insert(body.end(), fn.data.begin(), fn.data.end());
        put16(body, static_cast<uint32_t>(fn.num_args));
        put16(body, static_cast<uint32_t>(fn.num_locals));
        if (fn.externs.size() > 0xffff)
            throw Usecode_asm_error(fn.line, "too many externs");
        put16(body, static_cast<uint32_t>(fn.externs.size()));
        for (uint32_t e : fn.externs)
            put16(body, e);
        // Errors in operands surface here, under the line each item kept.
        for (const Code_item &item : fn.code)
            encode(item, body);
    }
    // An extended header takes 8 bytes and a short one 4, and the length doesn't count them. A
    // short function with no data or externs and a single one-byte instruction has a body of 8 + 1
    // = 9 bytes and takes 13 in all.
    if (fn.extended) {
        put16(out, 0xffff);
        put16(out, static_cast<uint32_t>(fn.id));
        put32(out, static_cast<uint32_t>(body.size()));
    } else {
        // Needed besides the test of the data size, since data that fits can still be pushed past
        // the limit by externs and code.
        if (body.size() > 0xffff)
            throw Usecode_asm_error(fn.line, "body too long for the short form");
        put16(out, static_cast<uint32_t>(fn.id));
        put16(out, static_cast<uint32_t>(body.size()));
    }
    out.insert(out.end(), body.begin(), body.end());
}

// ---- Disassembling ----

std::string hex(uint32_t v, int digits = 4) {
    char b[16];
    std::snprintf(b, sizeof b, "0x%0*x", digits, v);
    return b;
}

// Writes just the escapes that tokenize reads. Other bytes outside printable ASCII become \x and
// two digits, and because the reader takes exactly two, a digit that follows in the text isn't
// drawn in.
std::string quoted(const unsigned char *p, size_t n) {
    std::string s = "\"";
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = p[i];
        if (c == '"' || c == '\\') {
            s += '\\';
            s += static_cast<char>(c);
        } else if (c == '\n') {
            s += "\\n";
        } else if (c == '\t') {
            s += "\\t";
        } else if (c >= 0x20 && c < 0x7f) {
            s += static_cast<char>(c);
        } else {
            char b[8];
            std::snprintf(b, sizeof b, "\\x%02x", c);
            s += b;
        }
    }
    return s + "\"";
}

void bytes_lines(std::ostringstream &out, const char *indent, const char *word,
                 const unsigned char *p, size_t n) {
    // Sixteen bytes to a line, so 20 bytes make lines of 16 and 4, and none make no line at all.
    for (size_t i = 0; i < n; i += 16) {
        out << indent << word;
        for (size_t k = i; k < n && k < i + 16; ++k)
            out << ' ' << hex(p[k], 2);
        out << '\n';
    }
}

// The prefix makes the label a valid name; bare digits would be read back as a number.
std::string code_label(uint32_t off) {
    char b[16];
    std::snprintf(b, sizeof b, "L_%04x", off);
    return b;
}

std::string data_label(uint32_t off) {
    char b[16];
    std::snprintf(b, sizeof b, "d_%04x", off);
    return b;
}

} // namespace

std::vector<unsigned char> usecode_assemble(const std::string &text) {
    Assembler a;
    return a.run(text);
}

// Works in stages: the declarations and texts, a pass that splits the code into instructions, a
// pass that collects the jump targets, and last the printing. body must have len readable bytes,
// not counting the function's header.
std::string usecode_disassemble_function(int id, bool extended, const unsigned char *body,
                                         uint32_t len) {
    std::ostringstream out;
    out << "function " << hex(static_cast<uint32_t>(id)) << (extended ? " extended" : "");
    Usecode_function::Layout l;
    // When parse_body returns true, the layout is not used and the whole body is written as raw
    // bytes.
    if (Usecode_function::parse_body(body, len, extended, l)) {
        out << " raw\n";
        bytes_lines(out, "    ", "bytes", body, len);
        return out.str();
    }
    out << "\n";
    // Zero counts are left out, as the assembler starts from zero.
    if (l.num_args)
        out << "    args " << l.num_args << "\n";
    if (l.num_locals)
        out << "    locals " << l.num_locals << "\n";
    for (uint32_t i = 0; i < l.num_externs; ++i)
        out << "    extern " << hex(get16(body + l.externs + 2 * i)) << "\n";
    // The data segment as its texts; bytes after the last NUL as they stand.
    const unsigned char *data = body + l.data;
    // Offsets where a text begins, the only ones that instructions below may refer to by name.
    std::set<uint32_t> texts;
    for (uint32_t p = 0; p < l.data_size;) {
        uint32_t end = p;
        while (end < l.data_size && data[end])
            ++end;
        // No NUL is left, so the rest can't be written as data, which would add one. The bytes h,
        // i, 0, x give the text "hi" and then databytes 0x78.
        if (end == l.data_size) {
            bytes_lines(out, "    ", "databytes", data + p, l.data_size - p);
            break;
        }
        texts.insert(p);
        out << "    data " << data_label(p) << " " << quoted(data + p, end - p) << "\n";
        p = end + 1;
    }
    // Instructions first, to know which jump targets start one.
    const unsigned char *code = body + l.code;
    // The code runs to the end of the body.
    const uint32_t size = len - l.code;
    struct Ins {
        uint32_t at, size;
        int op; // -1: a byte that starts no instruction
    };
    std::vector<Ins> list;
    std::set<uint32_t> starts;
    for (uint32_t p = 0; p < size;) {
        const int op = code[p];
        // The mnemonic is tested before the size is asked for, and a size of 0 marks a byte that
        // is no opcode.
        const uint32_t n = usecode_opcode_info(op).mnemonic ? instruction_size(op) : 0;
        starts.insert(p);
        // An instruction whose operands would run past the end is treated like an unknown opcode:
        // one stray byte, with decoding resumed at the next.
        if (n == 0 || n > size - p) {
            list.push_back({p, 1, -1});
            ++p;
        } else {
            list.push_back({p, n, op});
            p += n;
        }
    }
    // A jump may lead just past the last instruction, so the end counts as a start too.
    starts.insert(size);
    // Gives the destination if it can carry a label, otherwise -1. A jump outside the code or into
    // the middle of an instruction has no line to put a label on, so its distance is printed as a
    // number. The range is tested before the cast, which would make a negative offset look large.
    auto target = [&](uint32_t next, int64_t rel) -> int64_t {
        const int64_t t = static_cast<int64_t>(next) + rel;
        return t >= 0 && t <= size && starts.count(static_cast<uint32_t>(t)) ? t : -1;
    };
    // Collected before printing, because the label of a backward jump must be written before the
    // jump itself is reached.
    std::set<uint32_t> labels;
    for (const Ins &i : list) {
        if (i.op < 0)
            continue;
        const unsigned char *p = code + i.at + 1;
        const uint32_t next = i.at + i.size;
        switch (form_of(i.op)) {
            case Form::jump16:
            case Form::jump32:
            case Form::cmps16:
            case Form::cmps32:
            case Form::loop16:
            case Form::loop32: {
                const Form f = form_of(i.op);
                // The jump follows a 2-byte value in the compare forms, four 2-byte locals in the
                // loops, and nothing in plain jumps.
                const unsigned char *j = f == Form::cmps16 || f == Form::cmps32   ? p + 2
                                         : f == Form::loop16 || f == Form::loop32 ? p + 8
                                                                                  : p;
                const bool wide = f == Form::jump32 || f == Form::cmps32 || f == Form::loop32;
                // The casts restore the sign: 0xffed read as 16 bits is -19.
                const int64_t rel =
                    wide ? static_cast<int32_t>(get32(j)) : static_cast<int16_t>(get16(j));
                const int64_t t = target(next, rel);
                if (t >= 0)
                    labels.insert(static_cast<uint32_t>(t));
                break;
            }
            default:
                break;
        }
    }
    // Uses the same target rule as the pass above, so every label it names also gets its line.
    auto jump_text = [&](uint32_t next, const unsigned char *j, bool wide) {
        const int64_t rel = wide ? static_cast<int32_t>(get32(j)) : static_cast<int16_t>(get16(j));
        const int64_t t = target(next, rel);
        return t >= 0 ? code_label(static_cast<uint32_t>(t)) : std::to_string(rel);
    };
    // An offset into the middle of a text, or outside the texts, has no name and is printed as a
    // number.
    auto data_text = [&](int64_t off) {
        return off >= 0 && texts.count(static_cast<uint32_t>(off))
                   ? data_label(static_cast<uint32_t>(off))
                   : std::to_string(off);
    };
    for (size_t k = 0; k < list.size();) {
        const Ins &i = list[k];
        if (labels.count(i.at))
            out << code_label(i.at) << ":\n";
        if (i.op < 0) {
            // A run of stray bytes, cut at the next label.
            size_t e = k + 1;
            // A label can be printed only where an entry of the list begins a line, so the run
            // stops before one. Each stray entry is one byte, which makes e - k the byte count,
            // and the limit of 16 keeps a run to one line.
            while (e < list.size() && list[e].op < 0 && !labels.count(list[e].at) && e - k < 16)
                ++e;
            bytes_lines(out, "    ", "bytes", code + i.at, e - k);
            k = e;
            continue;
        }
        const unsigned char *p = code + i.at + 1;
        const uint32_t next = i.at + i.size;
        out << "    " << mnemonic_text(i.op);
        switch (form_of(i.op)) {
            case Form::none:
            case Form::sloop32:
                break;
            case Form::imm16:
                out << ' ' << static_cast<int16_t>(get16(p));
                break;
            case Form::u16:
                out << ' ' << get16(p);
                break;
            case Form::func:
                out << ' ' << hex(get16(p));
                break;
            case Form::data16:
                out << ' ' << data_text(get16(p));
                break;
            case Form::data32:
                // Printed signed, which is why data_operand accepts negative numbers in 32 bits.
                out << ' ' << data_text(static_cast<int32_t>(get32(p)));
                break;
            case Form::jump16:
            case Form::jump32:
                out << ' ' << jump_text(next, p, form_of(i.op) == Form::jump32);
                break;
            case Form::intrinsic:
                out << ' ' << hex(get16(p)) << ", " << static_cast<int>(p[2]);
                break;
            case Form::byte:
                out << ' ' << static_cast<int>(p[0]);
                break;
            case Form::cmps16:
            case Form::cmps32:
                out << ' ' << get16(p) << ", "
                    << jump_text(next, p + 2, form_of(i.op) == Form::cmps32);
                break;
            case Form::loop16:
            case Form::loop32:
                for (int n = 0; n < 4; ++n)
                    out << ' ' << get16(p + 2 * n) << ",";
                out << ' ' << jump_text(next, p + 8, form_of(i.op) == Form::loop32);
                break;
            case Form::imm32:
                out << ' ' << static_cast<int32_t>(get32(p));
                break;
            case Form::opaque:
                // i.size includes the opcode, so the operands are one byte fewer.
                for (uint32_t n = 0; n + 1 < i.size; ++n)
                    out << (n ? ", " : " ") << hex(p[n], 2);
                break;
        }
        out << '\n';
        ++k;
    }
    // No instruction is left to carry a label at the end, so it stands alone, which the assembler
    // accepts.
    if (labels.count(size))
        out << code_label(size) << ":\n";
    return out.str();
}

// Steps from header to header by the lengths they give. Each complete function moves pos on by at
// least the 4 bytes of a short header, so the loop ends even when bodies are empty.
std::string usecode_disassemble(const unsigned char *data, size_t size) {
    std::string text;
    size_t pos = 0;
    while (pos < size) {
        const size_t left = size - pos;
        bool extended = false;
        // head stays 0 when too few bytes are left for a header: under 4, or under 8 once 0xffff
        // has marked the extended form.
        uint32_t id = 0, len = 0, head = 0;
        if (left >= 4) {
            id = get16(data + pos);
            if (id == 0xffff) {
                extended = true;
                if (left >= 8) {
                    id = get16(data + pos + 2);
                    len = get32(data + pos + 4);
                    head = 8;
                }
            } else {
                len = get16(data + pos + 2);
                head = 4;
            }
        }
        // head is never more than left, so the subtraction can't wrap. If the header is cut short
        // or the length runs past the end, there is no telling where another function would begin,
        // so all that remains is written as filebytes and the walk stops.
        if (head == 0 || len > left - head) {
            std::ostringstream out;
            bytes_lines(out, "", "filebytes", data + pos, left);
            text += out.str();
            break;
        }
        text +=
            usecode_disassemble_function(static_cast<int>(id), extended, data + pos + head, len);
        pos += head + len;
    }
    return text;
}
