// The script machine's opcodes: one table of mnemonics, operand sizes and
// operand kinds that the interpreter, the assembler and the disassembler
// all read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

enum Usecode_opcode : uint8_t {
    UC_LOOP = 0x02,
    UC_STARTCONV = 0x04,
    UC_JNE = 0x05,
    UC_JMP = 0x06,
    UC_CMPS = 0x07,
    UC_ADD = 0x09,
    UC_SUB = 0x0a,
    UC_DIV = 0x0b,
    UC_MUL = 0x0c,
    UC_MOD = 0x0d,
    UC_AND = 0x0e,
    UC_OR = 0x0f,
    UC_NOT = 0x10,
    UC_POP = 0x12,
    UC_PUSHTRUE = 0x13,
    UC_PUSHFALSE = 0x14,
    UC_CMPGT = 0x16,
    UC_CMPLT = 0x17,
    UC_CMPGE = 0x18,
    UC_CMPLE = 0x19,
    UC_CMPNE = 0x1a,
    UC_ADDSI = 0x1c,
    UC_PUSHS = 0x1d,
    UC_ARRC = 0x1e,
    UC_PUSHI = 0x1f,
    UC_PUSH = 0x21,
    UC_CMPEQ = 0x22,
    UC_CALL = 0x24,
    UC_RET = 0x25,
    UC_AIDX = 0x26,
    UC_RET2 = 0x2c,
    UC_SETR = 0x2d,
    UC_INITLOOP = 0x2e,
    UC_ADDSV = 0x2f,
    UC_IN = 0x30,
    UC_CONVERSE_DEFAULT = 0x31,
    UC_RTS = 0x32,
    UC_SAY = 0x33,
    UC_CALLIS = 0x38,
    UC_CALLI = 0x39,
    UC_PUSHITEMREF = 0x3e,
    UC_ABRT = 0x3f,
    UC_ENDCONV = 0x40,
    UC_PUSHF = 0x42,
    UC_POPF = 0x43,
    UC_PUSHW = 0x44,
    UC_SETARRAYELEM = 0x46,
    UC_CALLE = 0x47,
    UC_PUSHEVENTID = 0x48,
    UC_ARRA = 0x4a,
    UC_POPEVENTID = 0x4b,
    UC_LINE = 0x4c,
    UC_FUNC = 0x4d,
    UC_PUSHSTATIC = 0x50,
    UC_POPSTATIC = 0x51,
    UC_CALLO = 0x52,
    UC_SLOOP_ITER32 = 0x82,
    UC_STARTCONV32 = 0x84,
    UC_JNE32 = 0x85,
    UC_JMP32 = 0x86,
    UC_CMPS32 = 0x87,
    UC_ADDSI32 = 0x9c,
    UC_PUSHS32 = 0x9d,
    UC_PUSHI32 = 0x9f,
    UC_SLOOP32 = 0xae,
    UC_CONVERSE_DEFAULT32 = 0xb1,
    UC_FUNC32 = 0xcd
};

// What an opcode's operand bytes hold, as the table records it.
enum Usecode_operand_kind : uint8_t {
    op_immed = 0,             // 16-bit value
    op_data_string = 1,       // 16-bit data-segment offset
    op_relative_jump = 2,     // 16-bit jump
    op_call = 3,              // 16-bit intrinsic number, 8-bit argument count
    op_varref = 4,            // 16-bit local index
    op_flgref = 5,            // 16-bit global flag number
    op_extcall = 6,           // 16-bit extern index
    op_immed_and_jump = 7,    // 16-bit value, 16-bit jump
    op_byte = 9,              // one unsigned byte
    op_sloop = 10,            // four 16-bit locals, 16-bit jump
    op_immed32 = 12,          // 32-bit value
    op_data_string32 = 13,    // 32-bit data-segment offset
    op_relative_jump32 = 14,  // 32-bit jump
    op_immed_and_jump32 = 15, // 16-bit value, 32-bit jump
    op_sloop32 = 16           // four 16-bit locals, 32-bit jump
};

struct Usecode_opcode_info {
    // Null for an opcode the machine does not know. Two-word mnemonics are
    // joined by one tab ("push\ttrue").
    const char *mnemonic;
    uint8_t operand_bytes;
    Usecode_operand_kind kind;
};

constexpr int c_num_opcodes = 206;

extern const std::array<Usecode_opcode_info, c_num_opcodes> usecode_opcode_table;

// The entry of an opcode; an empty one for unknown and out-of-range values.
inline const Usecode_opcode_info &usecode_opcode_info(int opcode) {
    static constexpr Usecode_opcode_info unknown{nullptr, 0, op_immed};
    if (opcode < 0 || opcode >= c_num_opcodes)
        return unknown;
    return usecode_opcode_table[static_cast<size_t>(opcode)];
}

// 1 plus the operand bytes for the opcodes of the table, 0 from 206 on.
inline int get_opcode_length(int opcode) {
    if (opcode < 0 || opcode >= c_num_opcodes)
        return 0;
    return 1 + usecode_opcode_table[static_cast<size_t>(opcode)].operand_bytes;
}
