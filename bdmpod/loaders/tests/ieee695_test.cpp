// The IEEE-695 loader: numbers and names, the module header, the data part,
// the debug part and the external part, on modules made by a small writer.
#include "bdmpod/loaders/ieee695_reader.h"
#include "bdmpod/loaders/tests/loader_fixture.h"

namespace loader_test {
namespace {

namespace ieee = bdmpod::loaders::ieee695;

// Bytes of a module, record by record.
struct Bytes695 {
    // Everything written so far. Each method appends here and returns the object, so a part can be
    // written as one chain; tests also append raw strings directly.
    std::string b;

    Bytes695& byte(int v)
    {
        b += static_cast<char>(v);
        return *this;
    }
    Bytes695& bytes(std::initializer_list<int> vs)
    {
        for (int v : vs)
            byte(v);
        return *this;
    }
    // The shortest form of a number.
    Bytes695& num(uint32_t v)
    {
        if (v < 0x80)
            return byte(static_cast<int>(v));
        // Larger values get a prefix of 0x80 plus the byte count, then the bytes, highest first:
        // 0x1234 becomes 82 12 34.
        int n = v <= 0xFF ? 1 : v <= 0xFFFF ? 2 : v <= 0xFFFFFF ? 3 : 4;
        byte(0x80 + n);
        for (int i = n - 1; i >= 0; --i)
            byte(static_cast<int>(v >> (8 * i) & 0xFF));
        return *this;
    }
    // The length is a single byte, so names must stay below 0x80 characters; the reader refuses
    // anything from 0x80 up.
    Bytes695& name(const std::string& s)
    {
        byte(static_cast<int>(s.size()));
        b += s;
        return *this;
    }
    Bytes695& nn(uint32_t index, const std::string& s) { return byte(0xF0).num(index).name(s); }
    // An attribute record for the name with the same index. The extra values depend on the
    // attribute, such as a stack offset for 1 or a line and column for 7.
    Bytes695& atn(uint32_t index, uint32_t type, uint32_t attribute, std::initializer_list<uint32_t> values = {})
    {
        byte(0xF1).byte(0xCE).num(index).num(type).num(attribute);
        for (uint32_t v : values)
            num(v);
        return *this;
    }
    // Assigns a value, such as an address, to the name with that index.
    Bytes695& asn(uint32_t index, uint32_t value) { return byte(0xE2).byte(0xCE).num(index).num(value); }
    Bytes695& bb(uint32_t type, uint32_t length, const std::string& s) { return byte(0xF8).num(type).num(length).name(s); }
    // A function block: stack size, type index and start address.
    Bytes695& function(const std::string& s, uint32_t stack, uint32_t type, uint32_t start)
    {
        return bb(4, 0, s).num(stack).num(type).num(start);
    }
    // Ends a block without an address, as modules and line blocks do; the other form gives a
    // function's last address.
    Bytes695& be() { return byte(0xF9); }
    Bytes695& be(uint32_t end) { return byte(0xF9).num(end); }
    // Sets the load address that the next ld() starts from; the section index is always 1.
    Bytes695& asp(uint32_t address) { return byte(0xE2).byte(0xD0).num(1).num(address); }
    // One count group only. Tests that need several groups in a record write the bytes themselves.
    Bytes695& ld(std::initializer_list<int> data)
    {
        byte(0xED).byte(static_cast<int>(data.size()));
        return bytes(data);
    }
};

// A module: the header's part offsets follow the parts given. A part left
// empty keeps offset 0, except the trailer, which always exists.
struct Module695 {
    // A string, not a byte, so that a test can slip further bytes in before the processor name.
    std::string first_byte = "\xE0";
    Bytes695 expansion = Bytes695().bytes({0xF1, 0xCE, 0, 0, 38, 1});  // absolute
    Bytes695 externals;
    Bytes695 debug;
    Bytes695 data;
    // Fewer than eight leaves out the last part pointers, which is how a test makes an incomplete
    // header.
    int header_as_count = 8;

    std::string build() const
    {
        Bytes695 head;
        head.b = first_byte;
        head.name("68HC12").name("prog").bytes({0xEC, 8, 2, 0xCC});
        // The header's size has to be known before the offsets can be written into it. That works
        // because every pointer record takes 8 bytes: E2, D7, the index, 84 and four bytes of
        // offset. By default this gives 17 + 64 = 81.
        size_t header_size = head.b.size() + static_cast<size_t>(header_as_count) * 8;
        std::array<uint32_t, 8> w{};
        std::string parts;
        auto place = [&](size_t index, const Bytes695& part) {
            if (part.b.empty())
                return;
            // Offsets count from the start of the file. With the default header the expansion part
            // lies at 81, and as it is 6 bytes long, a data part following it directly lies at 87.
            w[index] = static_cast<uint32_t>(header_size + parts.size());
            parts += part.b;
        };
        place(0, expansion);
        place(3, externals);
        place(4, debug);
        place(5, data);
        w[6] = static_cast<uint32_t>(header_size + parts.size());
        parts += "\xE1";  // trailer
        // The last pointer is the offset just past the trailer, which is the size of the file.
        w[7] = static_cast<uint32_t>(header_size + parts.size());
        // The offsets are written in full four-byte form, not by num(), whose shortest form would
        // change the header's size with the values.
        for (int i = 0; i < header_as_count; ++i)
            head.bytes({0xE2, 0xD7, i % 8, 0x84, static_cast<int>(w[i % 8] >> 24), static_cast<int>(w[i % 8] >> 16 & 0xFF),
                        static_cast<int>(w[i % 8] >> 8 & 0xFF), static_cast<int>(w[i % 8] & 0xFF)});
        return head.b + parts;
    }
};

// Offers two ways in: whole modules loaded through the slot, and single numbers or names given
// straight to the reader.
class Ieee695Test : public LoaderTest {
protected:
    Load load(const Module695& m, bool debug = true)
    {
        dir.write("m.695", m.build());
        return LoadFile(kIeee695Slot, dir.file("m.695"), debug);
    }
    // The reader on the bytes, its first byte read.
    void reader_on(const std::string& bytes)
    {
        dir.write("r.bin", bytes);
        ASSERT_TRUE(ieee::reader.file.Open(dir.file("r.bin")));
        // The error is cleared for each input, so that a failure in one case is not taken for one
        // in the next.
        SetLoadError(0);
        ieee::ReadOn();
    }
};

TEST_F(Ieee695Test, NumbersAndNames)
{
    struct Case {
        const char* name;
        std::string bytes;
        bool good;
        int32_t value;
        uint8_t error;
        uint8_t left_on;  // the byte the reader stays on
    };
    // A number leaves the reader on its own last byte, not on the one after. In the parenthesised
    // case 82 10 00 gives 0x1000, 33 and 44 are passed over, and the reader stops on the closing
    // BF.
    const Case cases[] = {
        {"small", Bytes({0x35, 0x11}), true, 0x35, 0, 0x35},
        {"0x80 alone", Bytes({0x80, 0x11}), true, 0, 0, 0x80},
        {"four bytes", Bytes({0x84, 0x12, 0x34, 0x56, 0x78, 0x11}), true, 0x12345678, 0, 0x78},
        {"parenthesised", Bytes({0xBE, 0x82, 0x10, 0x00, 0x33, 0x44, 0xBF, 0x11}), true, 0x1000, 0, 0xBF},
        {"five bytes", Bytes({0x85, 1, 2, 3, 4, 5}), false, 0, 14, 0x85},
        {"eight bytes", Bytes({0x88}), false, 0, 14, 0x88},
        {"no number", Bytes({0x89}), false, 0, 3, 0x89},
        {"cut short by the end", Bytes({0x83, 0x01}), false, 0, 3, 0x01},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reader_on(c.bytes);
        EXPECT_EQ(ieee::GetHexNumber(), c.good);
        // After a failure the last number has no expected value, so it is left unchecked.
        if (c.good) {
            EXPECT_EQ(ieee::reader.last_number, c.value);
        }
        EXPECT_EQ(GetLoadError(), c.error);
        EXPECT_EQ(ieee::reader.current, c.left_on);
    }
    // Without a closing parenthesis the reader skips to the end.
    reader_on(Bytes({0xBE, 0x05, 0x01, 0x02}));
    EXPECT_TRUE(ieee::GetHexNumber());
    EXPECT_EQ(ieee::reader.last_number, 5);
    EXPECT_TRUE(ieee::AtFileEnd());
    // Names: a length byte of 0x80 or more is an extended form, refused.
    reader_on(Bytes({3, 'a', 'b', 'c'}));
    EXPECT_TRUE(ieee::GetStr());
    EXPECT_EQ(ieee::reader.last_name, "abc");
    reader_on(Bytes({0x80, 'a'}));
    EXPECT_FALSE(ieee::GetStr());
    EXPECT_EQ(GetLoadError(), 2);
    // The length promises five characters where one follows.
    reader_on(Bytes({5, 'a'}));
    EXPECT_FALSE(ieee::GetStr());
    // The reader is shared with the loader, so its file must not stay open for later tests.
    ieee::reader.file.Close();
}

TEST_F(Ieee695Test, TheHeaderChecks)
{
    struct Case {
        const char* name;
        Module695 module;
        uint8_t error;
        const char* text;
    };
    std::vector<Case> cases;
    // Each case starts from a module that loads one byte at 0x1000, and then changes it.
    auto add = [&](const char* name, uint8_t error, const char* text, auto change) {
        Module695 m;
        m.data.asp(0x1000).ld({1});
        change(m);
        cases.push_back({name, m, error, text});
    };
    add("a good module", 0, "", [](Module695&) {});
    add("another first byte is read as a module beginning", 0, "", [](Module695& m) { m.first_byte = "\x11"; });
    add("an extended name in the module beginning", 4, "ERROR - Invalid 695 header, no Module Beginning.",
        [](Module695& m) { m.first_byte = "\xE0\x80"; });
    add("fewer than eight AS records", 6, "ERROR - Invalid 695 header, missing File Part Pointer.",
        [](Module695& m) { m.header_as_count = 7; });
    add("no data part", 7, "ERROR - Invalid 695 header, null Expansion or Data File Part.",
        [](Module695& m) { m.data = Bytes695(); });
    add("no expansion part", 7, "ERROR - Invalid 695 header, null Expansion or Data File Part.",
        [](Module695& m) { m.expansion = Bytes695(); });
    add("relocatable", 9, "ERROR - Not an ABSOLUTE 695 file, can not be loaded.",
        [](Module695& m) { m.expansion = Bytes695().bytes({0xF1, 0xCE, 0, 0, 38, 2}); });
    add("a foreign record in the expansion part", 8, "ERROR - Invalid 695 header, Invalid Expansion File Part.",
        [](Module695& m) { m.expansion = Bytes695().bytes({0xED, 0xF1, 0xCE, 0, 0, 38, 1}); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load l = load(c.module);
        EXPECT_EQ(l.error, c.error);
        EXPECT_EQ(l.error_text, c.text);
        if (c.error == 0) {
            EXPECT_EQ(l.records, (std::vector<Record>{{0x1000, {1}}}));
        }
    }
    // An ASW index of 8 or more.
    Module695 m;
    m.data.asp(0x1000).ld({1});
    std::string bytes = m.build();
    // Finds the pointer record with index 7 and turns its third byte, the index, into 8. The
    // header still has eight records, but one of them points to no known part.
    bytes[bytes.find("\xE2\xD7\x07", 0, 3) + 2] = 8;
    dir.write("w.695", bytes);
    EXPECT_EQ(LoadFile(kIeee695Slot, dir.file("w.695")).error, 6);
    // The name falls back to the extension 695.
    dir.write("prog.695", m.build());
    EXPECT_EQ(LoadFile(kIeee695Slot, dir.file("prog")).error, 0);
    Load missing = LoadFile(kIeee695Slot, dir.file("none.x"));
    EXPECT_EQ(missing.error, 1);
    EXPECT_EQ(missing.error_text, "ERROR - Load file " + dir.file("none.695") + " does not exist.");
    // Closing a file that was never opened only clears the flag.
    GetLoaderSlot(kIeee695Slot)->close();
}

TEST_F(Ieee695Test, TheDataPart)
{
    struct Case {
        const char* name;
        Bytes695 data;
        std::vector<Record> records;
        uint8_t error;
    };
    // A second count group goes on where the first ended, at 0x2000 + 3. A repeat count of 2 means
    // two further copies, so four bytes are loaded three times, 4 apart. The load after the
    // execution start is never reached, so its byte 2 must not appear.
    const Case cases[] = {
        {"one LD of two count groups",
         Bytes695().byte(0xE5).num(1).asp(0x2000).bytes({0xED, 3, 1, 2, 3, 2, 4, 5}),
         {{0x2000, {1, 2, 3}}, {0x2003, {4, 5}}}, 0},
        {"a repeat", Bytes695().asp(0x1000).byte(0xF7).num(2).ld({9, 8, 7, 6}),
         {{0x1000, {9, 8, 7, 6}}, {0x1004, {9, 8, 7, 6}}, {0x1008, {9, 8, 7, 6}}}, 0},
        {"loads go on at the next address",
         Bytes695().asp(0x1000).ld({1}).byte(0xE2).byte(0xD3).num(1).num(10).ld({2}),
         {{0x1000, {1}}, {0x1001, {2}}}, 0},
        {"the execution start ends the data", Bytes695().asp(0x1000).ld({1}).bytes({0xE2, 0xC7, 0x82, 0x80, 0}).ld({2}),
         {{0x1000, {1}}}, 0},
        {"a count beyond the end of the file", Bytes695().asp(0x1000).bytes({0xED, 40, 1, 2}), {}, 10},
        {"a record that cannot be read", Bytes695().asp(0x1000).bytes({0xE2, 0xD0, 1, 0x89}), {}, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Module695 m;
        m.data = c.data;
        Load l = load(m, false);
        EXPECT_EQ(l.error, c.error);
        EXPECT_EQ(l.records, c.records);
    }
    // The lines are not cleared between cases, so this also shows that no other case tells
    // anything.
    EXPECT_EQ(HostLines(), std::vector<std::string>{"Note - Execution start record found. Start address = $00008000"});
}

TEST_F(Ieee695Test, TypeBlocks)
{
    Module695 m;
    m.data.asp(0x1000).ld({1});
    std::string over(5000, '\x11');
    Bytes695 ty;
    ty.bytes({0xF2}).num(0x101).byte(0xCE).num(1).num('S').bytes({0x05, 0x82, 0x12, 0x34});
    Bytes695 big;
    // This type's content is 5000 filler bytes and two distinct ones, 5002 in all, to overrun the
    // loader's limit and show which bytes survive.
    big.bytes({0xF2}).num(0x102).byte(0xCE).num(2).num('S');
    big.b += over;
    big.b += "\x22\x33";
    m.debug.bb(1, 0, "types").nn(1, "int");
    m.debug.b += ty.b;
    m.debug.nn(2, "big");
    m.debug.b += big.b;
    m.debug.be();
    Load l = load(m);
    EXPECT_EQ(l.error, 0) << l.error_text;
    std::vector<const DebugType*> types = Types();
    ASSERT_EQ(types.size(), 2u);
    EXPECT_EQ(types[0]->name, "int");
    EXPECT_EQ(types[0]->number, 0x101);
    EXPECT_EQ(types[0]->type_code, 'S');
    EXPECT_EQ(types[0]->more->bytes, (std::vector<uint8_t>{0x05, 0x82, 0x12, 0x34}));
    // An over-long record keeps its first 4000 bytes and its last ones after them.
    const std::vector<uint8_t>& kept = types[1]->more->bytes;
    ASSERT_LE(kept.size(), 4096u);
    // 5002 - 4096 = 906 bytes come after the first 4096. They go round in the 96 bytes from
    // position 4000 on, and 906 % 96 = 42, so 4042 bytes are left.
    EXPECT_EQ(kept.size(), 4000u + (5002u - 4096u) % 96u);
    EXPECT_EQ(kept[3999], 0x11);
    EXPECT_EQ(kept[kept.size() - 2], 0x22);
    EXPECT_EQ(kept.back(), 0x33);
}

TEST_F(Ieee695Test, ModulesGiveScopedFunctionsAndVariables)
{
    Module695 m;
    m.data.asp(0x1000).ld({1});
    // The function inner is nested in f, and each end address closes the innermost open function.
    // The type 10 block holds F8 and F9 bytes that look like block marks, and the load must still
    // reach the line blocks after it.
    m.debug.bb(3, 0, "main.c")
        .nn(1, "global").atn(1, 16, 8).asn(1, 0x2000)
        .function("f", 6, 0x30, 0x8000)
        .nn(2, "local").atn(2, 16, 1, {4})
        .nn(3, "reg").atn(3, 16, 2, {1})
        .function("inner", 2, 0x30, 0x8010)
        .nn(4, "deep").atn(4, 16, 1, {2})
        .be(0x801F)
        .be(0x803F)
        .be()
        .bb(10, 0, "asm").bytes({0xF8, 0xF9, 0x11}).be()
        .bb(5, 0, "main.c")
        .nn(5, "").atn(5, 0, 7, {12, 1}).asn(5, 0x8000)
        .bb(5, 0, "inc.h").nn(6, "").atn(6, 0, 7, {3, 1}).asn(6, 0x8004).be()
        .nn(7, "").atn(7, 0, 7, {13, 1}).asn(7, 0x8008)
        .be();
    Load l = load(m);
    ASSERT_EQ(l.error, 0) << l.error_text;
    const DebugSymbol* global = FindSymbol("global");
    ASSERT_NE(global, nullptr);
    EXPECT_EQ(global->attribute, 8);
    EXPECT_EQ(global->address, 0x2000);
    // Outside any function the scope is 0 to -1, with no limit of its own.
    EXPECT_EQ(global->scope_start, 0);
    EXPECT_EQ(global->scope_end, -1);
    const DebugSymbol* f = FindSymbol("f");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->attribute, 4);
    EXPECT_EQ(f->address, 0x8000);
    EXPECT_EQ(f->scope_start, 0);
    EXPECT_EQ(f->scope_end, -1);
    ASSERT_NE(f->extra_info, nullptr);
    EXPECT_EQ(f->extra_info->kind, 1);
    // The stack size 6 is kept as two bytes, the low one first.
    EXPECT_EQ(f->extra_info->bytes, (std::vector<uint8_t>{6, 0}));
    const DebugSymbol* local = FindSymbol("local");
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(local->attribute, 1);
    EXPECT_EQ(local->address, 4);
    // A function's end is read only after its variables, at the closing record, yet local must
    // carry the full range 0x8000-0x803F.
    EXPECT_EQ(local->scope_start, 0x8000);
    EXPECT_EQ(local->scope_end, 0x803F);
    ASSERT_NE(local->extra_info, nullptr);
    EXPECT_EQ(FindSymbol("reg")->extra_info, nullptr);
    // The nested function's scope is the outer function's range.
    const DebugSymbol* inner = FindSymbol("inner");
    EXPECT_EQ(inner->scope_start, 0x8000);
    EXPECT_EQ(inner->scope_end, 0x803F);
    EXPECT_EQ(FindSymbol("deep")->scope_start, 0x8010);
    EXPECT_EQ(FindSymbol("deep")->scope_end, 0x801F);
    // Functions and globals are in the address index, locals are not.
    std::vector<std::string> indexed;
    for (const DebugAddress* a : AddressIndex())
        indexed.push_back(a->symbol->name);
    EXPECT_EQ(indexed, (std::vector<std::string>{"global", "f", "inner"}));
    // Lines go to the file of the innermost line block, then to the outer again.
    EXPECT_EQ(CurrentDebugStore().files, (std::vector<std::string>{"main.c", "inc.h"}));
    std::vector<std::tuple<uint32_t, int32_t, int32_t>> lines;
    for (const DebugLine* x : Lines())
        lines.emplace_back(x->address, x->file_number, x->line_number);
    // The line after inc.h's block is back in file 1, so the loader must return to the outer file
    // when a line block ends.
    EXPECT_EQ(lines, (std::vector<std::tuple<uint32_t, int32_t, int32_t>>{
                         {0x8000, 1, 12}, {0x8004, 2, 3}, {0x8008, 1, 13}}));
}

TEST_F(Ieee695Test, BadDebugBlocks)
{
    struct Case {
        const char* name;
        Bytes695 debug;
        uint8_t error;
        size_t lines;
    };
    // Opens 257 functions one inside another and closes none of them.
    Bytes695 deep = Bytes695().bb(3, 0, "m");
    for (int i = 0; i < 257; ++i)
        deep.function("f", 0, 0, static_cast<uint32_t>(i));
    // A debug part that does not start with a block is passed over without an error. In the stack
    // variable case the line is still stored although the load ends with error 11, hence its count
    // of 1.
    const Case cases[] = {
        {"a debug part not starting with a block", Bytes695().bytes({0xE6, 0x22}), 0, 0},
        {"an unknown block type", Bytes695().bb(7, 0, "x").be(), 11, 0},
        {"a line address after a stack variable",
         Bytes695().bb(5, 0, "a.c").nn(1, "").atn(1, 0, 1, {4}).asn(1, 0x8000).be(), 11, 1},
        {"functions nested too deep", deep, 12, 0},
        {"a module cut short", Bytes695().bb(3, 0, "m").function("f", 0, 0, 0x10), 11, 0},
        {"a stray byte in a module", Bytes695().bb(3, 0, "m").byte(0x11).be(), 11, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Lines are counted in the store, so those of earlier cases must be gone.
        ResetLoaders();
        Module695 m;
        m.data.asp(0x1000).ld({1});
        m.debug = c.debug;
        Load l = load(m);
        EXPECT_EQ(l.error, c.error);
        EXPECT_EQ(Lines().size(), c.lines);
    }
}

TEST_F(Ieee695Test, TheExternalPart)
{
    Module695 m;
    m.data.asp(0x1000).ld({1});
    // The first symbol gets its address before its attributes and the second one after them; both
    // orders must work. The F4 record and the outside name after them must raise no message.
    m.externals.byte(0xE8).num(1).name("first")
        .bytes({0xE2, 0xC9}).num(1).num(0x1234)
        .bytes({0xF1, 0xC9}).num(1).num(16).num(8)
        .byte(0xE8).num(2).name("second")
        .bytes({0xF1, 0xC9}).num(2).num(16).num(4).num(7)
        .bytes({0xE2, 0xC9}).num(2).num(0x8000)
        .byte(0xF4).num(1).num(2)
        .byte(0xE9).num(3).name("outside");
    Load l = load(m);
    EXPECT_EQ(l.error, 0) << l.error_text;
    const DebugSymbol* first = FindSymbol("first");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->attribute, 8);
    EXPECT_EQ(first->address, 0x1234);
    EXPECT_EQ(first->type_number, 16);
    const DebugSymbol* second = FindSymbol("second");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->attribute, 4);
    EXPECT_EQ(second->address, 0x8000);
    ASSERT_EQ(AddressIndex().size(), 1u);  // attribute 8 only
    EXPECT_EQ(AddressIndex()[0]->symbol, first);
    EXPECT_TRUE(HostLines().empty());

    // A stray byte inside the part.
    ResetLoaders();
    // The bytes are appended to the part loaded above, so the two good symbols come before the
    // stray one.
    m.externals.byte(0xE6);
    m.externals.byte(0xE8).num(3).name("late");
    load(m);
    EXPECT_EQ(HostLines(), std::vector<std::string>{"External Section Error - Unknown Character Detected($E6)."});
    // Symbols read before the stray byte are kept.
    EXPECT_NE(FindSymbol("first"), nullptr);
}

}  // namespace
}  // namespace loader_test
