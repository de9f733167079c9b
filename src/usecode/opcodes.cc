/*
 * Spreads a short list of the known opcodes over an array indexed by opcode number, so that a
 * lookup is one array access. make_table does this once, and the header's usecode_opcode_info and
 * get_opcode_length then read the constant result. Numbers that the list leaves out stay in the
 * array as empty entries.
 */
#include "usecode/opcodes.h"

namespace {

// The opcode only picks the place in make_table; the finished table does not store it.
struct Entry {
    uint8_t opcode;
    Usecode_opcode_info info;
};

// The byte count leaves out the opcode itself: loop has 10 for four 16-bit locals and a 16-bit
// jump, 4 * 2 + 2. It cannot be worked out from the kind, since func takes 4 bytes while its kind
// describes one 16-bit offset. Rows with 0 bytes carry op_immed merely as a filler.
constexpr Entry entries[] = {
    {UC_LOOP, {"loop", 10, op_sloop}},
    {UC_STARTCONV, {"startconv", 2, op_relative_jump}},
    {UC_JNE, {"jne", 2, op_relative_jump}},
    {UC_JMP, {"jmp", 2, op_relative_jump}},
    {UC_CMPS, {"cmps", 4, op_immed_and_jump}},
    {UC_ADD, {"add", 0, op_immed}},
    {UC_SUB, {"sub", 0, op_immed}},
    {UC_DIV, {"div", 0, op_immed}},
    {UC_MUL, {"mul", 0, op_immed}},
    {UC_MOD, {"mod", 0, op_immed}},
    {UC_AND, {"and", 0, op_immed}},
    {UC_OR, {"or", 0, op_immed}},
    {UC_NOT, {"not", 0, op_immed}},
    {UC_POP, {"pop", 2, op_varref}},
    {UC_PUSHTRUE, {"push\ttrue", 0, op_immed}},
    {UC_PUSHFALSE, {"push\tfalse", 0, op_immed}},
    {UC_CMPGT, {"cmpgt", 0, op_immed}},
    {UC_CMPLT, {"cmpl", 0, op_immed}},
    {UC_CMPGE, {"cmpge", 0, op_immed}},
    {UC_CMPLE, {"cmple", 0, op_immed}},
    {UC_CMPNE, {"cmpne", 0, op_immed}},
    {UC_ADDSI, {"addsi", 2, op_data_string}},
    {UC_PUSHS, {"pushs", 2, op_data_string}},
    {UC_ARRC, {"arrc", 2, op_immed}},
    {UC_PUSHI, {"pushi", 2, op_immed}},
    {UC_PUSH, {"push", 2, op_varref}},
    {UC_CMPEQ, {"cmpeq", 0, op_immed}},
    {UC_CALL, {"call", 2, op_extcall}},
    {UC_RET, {"ret", 0, op_immed}},
    {UC_AIDX, {"aidx", 2, op_varref}},
    {UC_RET2, {"ret2", 0, op_immed}},
    {UC_SETR, {"setr", 0, op_immed}},
    {UC_INITLOOP, {"initloop", 0, op_immed}},
    {UC_ADDSV, {"addsv", 2, op_varref}},
    {UC_IN, {"in", 0, op_immed}},
    {UC_CONVERSE_DEFAULT, {"conv_something", 4, op_immed_and_jump}},
    {UC_RTS, {"rts", 0, op_immed}},
    {UC_SAY, {"say", 0, op_immed}},
    {UC_CALLIS, {"callis", 3, op_call}},
    {UC_CALLI, {"calli", 3, op_call}},
    {UC_PUSHITEMREF, {"push\titemref", 0, op_immed}},
    {UC_ABRT, {"abrt", 0, op_immed}},
    {UC_ENDCONV, {"endconv", 0, op_immed}},
    {UC_PUSHF, {"pushf", 2, op_flgref}},
    {UC_POPF, {"popf", 2, op_flgref}},
    {UC_PUSHW, {"pushw", 1, op_byte}},
    {UC_SETARRAYELEM, {"setarrayelem", 2, op_immed}},
    {UC_CALLE, {"calle", 2, op_immed}},
    {UC_PUSHEVENTID, {"push\teventid", 0, op_immed}},
    {UC_ARRA, {"arra", 0, op_immed}},
    {UC_POPEVENTID, {"pop\teventid", 0, op_immed}},
    {UC_LINE, {"line", 2, op_immed}},
    {UC_FUNC, {"func", 4, op_data_string}},
    {UC_PUSHSTATIC, {"push\tstatic", 2, op_varref}},
    {UC_POPSTATIC, {"pop\tstatic", 2, op_varref}},
    {UC_CALLO, {"callo", 2, op_immed}},
    {UC_SLOOP_ITER32, {"sloop_iter32", 12, op_sloop32}},
    {UC_STARTCONV32, {"startconv32", 4, op_relative_jump32}},
    {UC_JNE32, {"jne32", 4, op_relative_jump32}},
    {UC_JMP32, {"jmp32", 4, op_relative_jump32}},
    {UC_CMPS32, {"cmps32", 6, op_immed_and_jump32}},
    {UC_ADDSI32, {"addsi32", 4, op_data_string32}},
    {UC_PUSHS32, {"pushs32", 4, op_data_string32}},
    {UC_PUSHI32, {"pushi32", 4, op_immed32}},
    // The count includes the loop opcode that must follow.
    {UC_SLOOP32, {"sloop32", 13, op_sloop32}},
    {UC_CONVERSE_DEFAULT32, {"conv_something32", 6, op_immed_and_jump32}},
    {UC_FUNC32, {"func32", 8, op_data_string32}},
};

// Every opcode listed must be below c_num_opcodes. The highest, UC_FUNC32 at 0xcd, is 205 and
// fills the last of the 206 places.
constexpr std::array<Usecode_opcode_info, c_num_opcodes> make_table() {
    std::array<Usecode_opcode_info, c_num_opcodes> t{};
    // Rows may stand in any order, but a second row for the same opcode would replace the first
    // without notice.
    for (const Entry &e : entries)
        t[e.opcode] = e.info;
    return t;
}

} // namespace

const std::array<Usecode_opcode_info, c_num_opcodes> usecode_opcode_table = make_table();
