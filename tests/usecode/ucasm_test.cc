/*
 * Checks script assembly and disassembly against hand-written bytes and against each other. Source
 * text is assembled into the bytes of a usecode file, which are then compared, loaded through
 * Usecode_function_table to reach the code segment, or disassembled and assembled again. Round
 * trips are judged first on bytes, since label names and number spelling do not survive them. Bad
 * source has to raise Usecode_asm_error with the line at fault.
 */
#include "support/usecode/ucasm.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "usecode/opcodes.h"
#include "usecode/ucfunction.h"
#include "usecode/uctable.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Every opcode of the table in both forms, with labels forward and back.
const char *const every_opcode = R"(
function 0x0401
    args 2
    locals 6
    extern 0x0402
    data name "name"
    data job "job\n\"quoted\"\t\\ \x7f"
top:
    line 7
    pushi -1
    pushi 65535
    pushi32 -100000
    pushw 255
    push true
    push false
    push itemref
    push eventid
    pop eventid
    push static 3
    pop static 3
    push 0
    pop 1
    pushs name
    pushs32 job
    addsi name
    addsi32 job
    addsv 1
    say
    pushf 626
    popf 2000
    add
    sub
    mul
    div
    mod
    and
    or
    not
    cmpgt
    cmpl
    cmpge
    cmple
    cmpne
    cmpeq
    in
    arrc 3
    arra
    aidx 2
    setarrayelem 2
    initloop
    loop 3, 4, 5, 0, after
    jmp top
after:
    sloop32
    sloop_iter32 3, 4, 5, 0, after32
    jmp32 after
after32:
    startconv done
    startconv32 done
    cmps 2, done
    cmps32 1, done
    conv_something 0, done
    conv_something32 0, done
    endconv
    jne top
    jne32 top
    call 0
    calle 0x0402
    callo 0x0401
    callis 0x0023, 2
    calli 0x00ff, 0
    func 0x01, 0x02, 0x03, 0x04
    func32 0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77
    setr
    rts
    ret2
    abrt
done:
    ret

function 0x0402 extended
    data a ""
    data b "b"
    pushs32 b
    pushs a
    jmp32 end
    ret
end:
)";

// The opcodes a function's code holds, walked as the machine walks it.
std::set<int> opcodes_in(const Usecode_function &f) {
    // The body holds data, counts and externs before the code, so both the start and n come from
    // the layout. The code must be made of known opcodes: for one such as 0xce the length is 0 and
    // p would stand still.
    std::set<int> ops;
    const unsigned char *code = f.get_body() + f.get_layout().code;
    const uint32_t n = f.get_length() - f.get_layout().code;
    for (uint32_t p = 0; p < n;) {
        ops.insert(code[p]);
        // The length of sloop32 is 14, its own byte plus the 13 of the sloop_iter32 behind it. A
        // step of 1 lands on that second opcode, which would otherwise be missing from the set.
        p += code[p] == UC_SLOOP32 ? 1 : static_cast<uint32_t>(get_opcode_length(code[p]));
    }
    return ops;
}

// Puts the body behind a header for function 1 and returns the bytes from the start of the code to
// the end of the record. They are copied because f belongs to a table that dies on return.
Bytes code_of(const std::string &body) {
    const Bytes file = usecode_assemble("function 1\n" + body);
    Usecode_function_table t;
    t.read(file.data(), file.size(), false, "test");
    const Usecode_function *f = t.find(1);
    return Bytes(f->get_body() + f->get_layout().code, f->get_body() + f->get_length());
}

TEST(UsecodeAsm, EveryOpcodeRoundTrips) {
    const Bytes first = usecode_assemble(every_opcode);
    Usecode_function_table table;
    table.read(first.data(), first.size(), false, "test");
    ASSERT_NE(table.find(0x401), nullptr);
    ASSERT_NE(table.find(0x402), nullptr);
    std::set<int> known;
    for (int op = 0; op < c_num_opcodes; ++op)
        if (usecode_opcode_info(op).mnemonic)
            known.insert(op);
    std::set<int> used = opcodes_in(*table.find(0x401));
    const std::set<int> more = opcodes_in(*table.find(0x402));
    used.insert(more.begin(), more.end());
    // Equality works both ways: an opcode that gains a mnemonic fails here until the text above
    // uses it.
    EXPECT_EQ(used, known);

    const std::string text = usecode_disassemble(first);
    const Bytes second = usecode_assemble(text);
    EXPECT_EQ(second, first) << text;
    EXPECT_EQ(usecode_disassemble(second), text);
}

TEST(UsecodeAsm, Encodings) {
    // Numbers are stored low byte first, and a jump counts from the end of its own instruction. In
    // "a: jmp a" the instruction ends at 3, so the operand is 0 - 3 = -3, stored as fd ff; loop is
    // 11 bytes long and gives -11, f5 ff. A plain number such as "jmp 7" is taken as the
    // displacement itself. Text "ab" fills 3 data bytes with its NUL, which puts t at offset 3.
    struct Case {
        const char *text;
        Bytes code;
    } cases[] = {
        {"pushi -1\n", {0x1f, 0xff, 0xff}},
        {"pushi 0x1234\n", {0x1f, 0x34, 0x12}},
        {"pushi32 -2\n", {0x9f, 0xfe, 0xff, 0xff, 0xff}},
        {"pushw 255\n", {0x44, 0xff}},
        {"push true\npush static 2\n", {0x13, 0x50, 0x02, 0x00}},
        {"pop eventid\npop 5\n", {0x4b, 0x12, 0x05, 0x00}},
        {"a: jmp a\n", {0x06, 0xfd, 0xff}},
        {"jmp b\nret\nb:\n", {0x06, 0x01, 0x00, 0x25}},
        {"jne32 b\nb: ret\n", {0x85, 0, 0, 0, 0, 0x25}},
        {"jmp 7\njmp32 -9\n", {0x06, 0x07, 0x00, 0x86, 0xf7, 0xff, 0xff, 0xff}},
        {"callis 0x23, 2\n", {0x38, 0x23, 0x00, 0x02}},
        {"cmps 2, x\nx:\n", {0x07, 0x02, 0x00, 0x00, 0x00}},
        {"top: loop 1, 2, 3, 4, top\n", {0x02, 1, 0, 2, 0, 3, 0, 4, 0, 0xf5, 0xff}},
        {"sloop32\nx: sloop_iter32 1, 2, 3, 4, x\n",
         {0xae, 0x82, 1, 0, 2, 0, 3, 0, 4, 0, 0xf3, 0xff, 0xff, 0xff}},
        {"data s \"ab\"\ndata t \"c\"\npushs t\npushs32 s\npushs 9\n",
         {0x1d, 0x03, 0x00, 0x9d, 0, 0, 0, 0, 0x1d, 0x09, 0x00}},
        {"func 1, 2, 3, 4\n", {0x4d, 1, 2, 3, 4}},
        {"calle 0x0401\ncallo 0x0402\n", {0x47, 0x01, 0x04, 0x52, 0x02, 0x04}},
        {"bytes 0x03 0xff\nret ; a comment\n", {0x03, 0xff, 0x25}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(code_of(c.text), c.code) << c.text;
}

TEST(UsecodeAsm, ErrorsNameTheLine) {
    struct Case {
        const char *text;
        int line;
        const char *says;
    } cases[] = {
        {"ret\n", 1, "outside a function"},
        {"function 1\n  frob 3\n", 2, "unknown instruction 'frob'"},
        {"function 1\n\n  pushi\n", 3, "takes 1 operand"},
        {"function 1\n  callis 1\n", 2, "takes 2 operands"},
        {"function 1\n  pushi 70000\n", 2, "out of range"},
        {"function 1\n  pushw 256\n", 2, "out of range"},
        {"function 1\n  jmp nowhere\n", 2, "no label 'nowhere'"},
        {"function 1\n  pushs nothing\n", 2, "no data 'nothing'"},
        {"function 1\n  data s \"open\n", 2, "closing quote"},
        {"function 1\n  data s \"\\q\"\n", 2, "unknown escape"},
        {"function 1\n  data s \"a\"\n  data s \"b\"\n", 3, "used twice"},
        {"function 1\nx:\nx:\n", 3, "used twice"},
        {"function 1 raw\n  ret\n", 2, "only bytes"},
        {"function 0xffff\n", 1, "extended"},
        {"function 1 wide\n", 1, "unknown function option"},
        {"function 1\n  args\n", 2, "takes 1 operand"},
        {"function 1\n  func 1, 2\n", 2, "takes 4 operands"},
        {"function 1\n  pushs \"text\"\n", 2, "a data name or offset"},
    };
    for (const Case &c : cases) {
        try {
            usecode_assemble(c.text);
            ADD_FAILURE() << c.text << ": assembled";
        } catch (const Usecode_asm_error &e) {
            EXPECT_EQ(e.line(), c.line) << c.text << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos)
                << c.text << ": " << e.what();
            // Searching backwards from position 0 can match only at the start, so this tests for a
            // prefix.
            EXPECT_EQ(std::string(e.what()).rfind("line " + std::to_string(c.line) + ": ", 0), 0u);
        }
    }
}

TEST(UsecodeAsm, JumpTooFarForSixteenBits) {
    std::string text = "function 1 extended\ntop:\n";
    for (int i = 0; i < 3300; ++i)
        text += "    bytes 0 0 0 0 0 0 0 0 0 0\n";
    try {
        usecode_assemble(text + "    jmp top\n");
        ADD_FAILURE() << "assembled";
    } catch (const Usecode_asm_error &e) {
        EXPECT_EQ(e.line(), 3303);
        EXPECT_NE(std::string(e.what()).find("too far"), std::string::npos) << e.what();
    }
    EXPECT_NO_THROW(usecode_assemble(text + "    jmp32 top\n"));
}

TEST(UsecodeAsm, DisassemblyReads) {
    const Bytes b = usecode_assemble("function 0x0010\n args 1\n extern 0x0011\n"
                                     " data s \"hi\"\n"
                                     "top: pushs s\n jne top\n callis 0x23, 1\n ret\n");
    // Names are rebuilt from offsets, so s becomes d_0000 and top becomes L_0000, each counted
    // within its own segment. Function and intrinsic numbers come back with four hex digits.
    EXPECT_EQ(usecode_disassemble(b), "function 0x0010\n"
                                      "    args 1\n"
                                      "    extern 0x0011\n"
                                      "    data d_0000 \"hi\"\n"
                                      "L_0000:\n"
                                      "    pushs d_0000\n"
                                      "    jne L_0000\n"
                                      "    callis 0x0023, 1\n"
                                      "    ret\n");
}

// Records the engine refuses or would stop on still come back as text that
// assembles to the same bytes.
TEST(UsecodeAsm, MalformedRecordsRoundTrip) {
    const char *const texts[] = {
        // Data segment longer than the body: raw.
        "function 0x0020 raw\n bytes 0x09 0x00 0x41\n",
        "function 0x0020 extended raw\n bytes 0x01\n",
        // Unknown opcodes, a cut-off last instruction, jumps into the middle
        // of an instruction and out of the code, data offsets inside a text
        // and past the data, a data segment without its last NUL.
        "function 0x0021\n data s \"abc\"\n databytes 0x41 0x42\n"
        " bytes 0x03 0x53 0xce\n jmp 1\n jmp -100\n pushs 1\n pushs32 -1\n"
        " pushi 5\n bytes 0x1f 0x01\n",
        // A record cut off by the end of the file.
        "function 0x0022\n ret\nfilebytes 0x23 0x00 0x40 0x00 0x00\n",
        "filebytes 0x01\n",
    };
    for (const char *t : texts) {
        const Bytes first = usecode_assemble(t);
        const std::string text = usecode_disassemble(first);
        // Bytes are compared here, not text, because the disassembler may choose other directives
        // than the source did, for instance bytes for an instruction it cannot decode.
        EXPECT_EQ(usecode_assemble(text), first) << t << "\n-> " << text;
    }
}

} // namespace
