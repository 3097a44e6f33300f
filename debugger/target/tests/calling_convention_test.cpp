// The calling convention: result registers, frame bases and variable
// places, the target's float and pointer images, and the stack walk.
#include "debugger/target/calling_convention.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>

#include "debugger/target/stack_depths.h"
#include "debugger/target/tests/fake_target.h"

namespace {

TEST(CallingConvention, ResultRegisters)
{
    FakeTarget t;
    EXPECT_STREQ(GetResultRegisterName(10), "reg. b");
    EXPECT_STREQ(GetResultRegisterName(24), "reg. d");
    EXPECT_STREQ(GetResultRegisterName(33), "reg. d,x");
    t.set_register(REG_D, 0x1234);
    t.set_register(REG_X, 0xABCD);
    EXPECT_EQ(ReadResultRegisters(t, 17), 0x1234u);
    EXPECT_EQ(ReadResultRegisters(t, 33), 0xABCD1234u);

    struct Case {
        uint32_t width;
        uint32_t a, b, x;  // after writing 0x89ABCDEF over a=b=x=0
    } cases[] = {
        {10, 0, 0xEF, 0},    {75, 0, 0xEF, 0},       {17, 0xCD, 0xEF, 0}, {76, 0xCD, 0xEF, 0},
        {77, 0xCD, 0xEF, 0}, {33, 0xCD, 0xEF, 0x89AB}, {64, 0xCD, 0xEF, 0x89AB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        t.registers.clear();
        WriteResultRegisters(t, 0x89ABCDEF, c.width);
        EXPECT_EQ(t.registers[REG_A], c.a);
        EXPECT_EQ(t.registers[REG_B], c.b);
        EXPECT_EQ(t.registers[REG_X], c.x);
    }
}

TEST(CallingConvention, FirstArgumentSizesAndFrameBases)
{
    struct Case {
        uint32_t width;
        bool word;
        uint32_t flags;
        uint32_t size;
    } cases[] = {
        {0, false, 0, 0},  {8, false, 0, 1},   {8, true, 0, 2},     {16, false, 0, 2},      {24, false, 0, 2},
        {32, false, 0, 4}, {41, false, 0, 4},  {64, false, 0, 2},   {64, false, 0x40, 4},   {0x8040, false, 0x40, 4},
        {0x8000 | 8, false, 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FirstArgumentPushedSize(c.width, c.word, c.flags), c.size) << c.width << " " << c.word;

    FakeTarget t;
    t.set_register(REG_S, 0x3F00);
    EXPECT_EQ(GetCurrentStackPointer(t), 0x3F00u);
    EXPECT_EQ(ComputeArgumentFrameBase(t, 24, false, 0), 0x3EFEu);
    EXPECT_EQ(ComputeArgumentFrameBase(t, 0, false, 0), 0x3F00u);
    // SP + the bytes the prologue pushed - the first argument.
    EXPECT_EQ(ComputeFunctionFrameBase(t, 10, 24, false, 0), 0x3F08u);
    EXPECT_EQ(ComputeFunctionFrameBase(t, std::nullopt, 24, false, 0), 0x3F00u);
    t.set_register(REG_S, 0x0001);
    EXPECT_EQ(ComputeArgumentFrameBase(t, 32, false, 0), 0xFFFFFDu);  // cut to 24 bits
    t.set_register(REG_S, 0x3F00);
    SaveEntryFrameBase(t, 10, true, 0);
    EXPECT_EQ(GetEntryFrameBase(), 0x3EFEu);
}

TEST(CallingConvention, VariablePlacesInAFrame)
{
    const uint32_t base = 0x3EF0;
    struct Case {
        uint8_t storageClass;
        uint32_t value;
        bool pushed;
        uint8_t basic;
        uint32_t address;
    } cases[] = {
        {1, 0x1000, false, 24, 0x1000},   {6, 0x318000, false, 24, 0x318000}, {8, 0x40, false, 24, 0x40},
        {12, 7, false, 24, 7},            {4, REG_X, false, 24, REG_X},       {2, 4, false, 24, base + 6},
        {5, 4, false, 24, base + 6},      {3, 6, false, 24, base - 6},        {7, 0, true, 24, base},
        {7, 1, true, 8, base + 1},        {7, 0, false, 24, REG_D},           {7, 0, false, 8, REG_B},
        {23, 0, true, 24, REG_D},         {23, 0, true, 10, REG_B},           {28, 9, false, 24, base},
        // A function with a static frame: its arguments and locals at the
        // addresses their records hold.
        {14, 0x1004, false, 24, 0x1004},  {15, 0x1002, true, 24, 0x1002},     {16, 0x1000, false, 24, 0x1000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FrameVariableAddress(c.storageClass, c.value, base, c.pushed, c.basic), c.address)
            << int(c.storageClass) << " " << c.value;
    EXPECT_TRUE(StoresFirstArgument(OPCODE_PSHD));
    EXPECT_TRUE(StoresFirstArgument(OPCODE_PSHB));
    EXPECT_FALSE(StoresFirstArgument(0x1B));  // leas
}

std::vector<uint8_t> big_endian(const void* host, size_t n)
{
    std::vector<uint8_t> bytes(n);
    std::memcpy(bytes.data(), host, n);
    std::reverse(bytes.begin(), bytes.end());
    return bytes;
}

TEST(CallingConvention, FloatImagesAreTheHostImagesBigEndian)
{
    std::mt19937 random(12);
    for (int i = 0; i < 2000; ++i) {
        // Doubles with any exponent a double and a single can both hold.
        double d = std::ldexp(std::uniform_real_distribution<double>(0.5, 1.0)(random),
                              std::uniform_int_distribution<int>(-120, 120)(random));
        if (i % 2 != 0)
            d = -d;
        uint8_t image[8];
        DoubleToTargetFloat(d, image);
        EXPECT_EQ(std::vector<uint8_t>(image, image + 8), big_endian(&d, 8)) << d;
        EXPECT_EQ(TargetFloatToDouble(image), d);
        // Singles: the mantissa is cut, so a value a single holds exactly.
        float f = static_cast<float>(d);
        uint8_t single[4];
        DoubleToTargetFloat(f, single);
        EXPECT_EQ(std::vector<uint8_t>(single, single + 4), big_endian(&f, 4)) << f;
        EXPECT_EQ(TargetFloatToDouble(std::span<const uint8_t>(single, 4)), static_cast<double>(f));
    }
}

TEST(CallingConvention, FloatEdges)
{
    uint8_t image[4];
    DoubleToTargetFloat(1.5, image);
    EXPECT_EQ(std::vector<uint8_t>(image, image + 4), (std::vector<uint8_t>{0x3F, 0xC0, 0, 0}));
    // The bits a single cannot hold are dropped, not rounded.
    DoubleToTargetFloat(1.0 + std::ldexp(1.0, -23) * 0.99, image);
    EXPECT_EQ(std::vector<uint8_t>(image, image + 4), (std::vector<uint8_t>{0x3F, 0x80, 0, 0}));
    DoubleToTargetFloat(0.0, image);
    EXPECT_EQ(std::vector<uint8_t>(image, image + 4), (std::vector<uint8_t>{0, 0, 0, 0}));
    // Beyond a single's range: infinity of the sign, or zero; never an
    // image with a NaN's bits.
    const struct {
        double value;
        std::vector<uint8_t> single;
        std::vector<uint8_t> wide;
    } range[] = {
        {1e300, {0x7F, 0x80, 0, 0}, {0x7E, 0x37, 0xE4, 0x3C, 0x88, 0x00, 0x75, 0x9C}},
        {-1e300, {0xFF, 0x80, 0, 0}, {0xFE, 0x37, 0xE4, 0x3C, 0x88, 0x00, 0x75, 0x9C}},
        {INFINITY, {0x7F, 0x80, 0, 0}, {0x7F, 0xF0, 0, 0, 0, 0, 0, 0}},
        {-INFINITY, {0xFF, 0x80, 0, 0}, {0xFF, 0xF0, 0, 0, 0, 0, 0, 0}},
        {1e-50, {0, 0, 0, 0}, {0x35, 0x8D, 0xEE, 0x7A, 0x4A, 0xD4, 0xB8, 0x1F}},
        {1e-320, {0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}},
        {NAN, {0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : range) {
        DoubleToTargetFloat(c.value, image);
        EXPECT_EQ(std::vector<uint8_t>(image, image + 4), c.single) << c.value;
        uint8_t wide[8];
        DoubleToTargetFloat(c.value, wide);
        EXPECT_EQ(std::vector<uint8_t>(wide, wide + 8), c.wide) << c.value;
    }
    DoubleToTargetFloat(1e300, image);
    EXPECT_EQ(TargetFloatToDouble(std::span<const uint8_t>(image, 4)), INFINITY);
    // A single's infinities and NaNs read as what they are (a float that
    // overflowed or a 0/0 is not shown as a finite number).
    const uint8_t infinity[4] = {0xFF, 0x80, 0, 0};
    EXPECT_EQ(TargetFloatToDouble(infinity), -INFINITY);
    const uint8_t quiet_nan[4] = {0x7F, 0xC0, 0, 0};
    EXPECT_TRUE(std::isnan(TargetFloatToDouble(quiet_nan)));
    const uint8_t largest[4] = {0x7F, 0x7F, 0xFF, 0xFF};
    EXPECT_EQ(TargetFloatToDouble(largest), 3.4028234663852886e38);
    const uint8_t tiny[4] = {0, 0, 0x12, 0x34};  // first two bytes 0: zero
    EXPECT_EQ(TargetFloatToDouble(tiny), 0.0);
    const uint8_t minus_two[8] = {0xC0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(TargetFloatToDouble(minus_two), -2.0);
}

TEST(CallingConvention, PointersInMemoryAndRegisters)
{
    FakeTarget t;
    EXPECT_EQ(GetPointerMask(0), 0xFFFFu);
    EXPECT_EQ(GetPointerMask(0x8040), 0xFFFFFFFFu);
    EXPECT_EQ(PointerQualifier(0x40), "@far *");
    EXPECT_EQ(PointerQualifier(0x8000), "@near *");
    EXPECT_EQ(FormatPointerQualifier(0x40, true), "\x01\x05@far \x01\x01*");

    // Memory: near a word; far the word, the page and a pad byte.
    t.put(0x1000, {0x12, 0x34, 0x31, 0x00});
    EXPECT_EQ(ReadTargetPointer(t, 3, 0x1000, 0), 0x1234u);
    EXPECT_EQ(ReadTargetPointer(t, 3, 0x1000, 0x40), 0x311234u);
    WriteTargetPointer(t, 3, 0x1100, 0x3C8123, 0x40);
    EXPECT_EQ(t.read_word(0x1100), 0x8123);
    EXPECT_EQ(t.read_byte(0x1102), 0x3C);
    EXPECT_EQ(t.read_byte(0x1103), 0);
    EXPECT_EQ(ReadTargetPointer(t, 1, 0x1100, 0x40), 0x3C8123u);
    WriteTargetPointer(t, 1, 0x1200, 0xABCD, 0);
    EXPECT_EQ(t.read_word(0x1200), 0xABCD);
    EXPECT_EQ(t.memory.count(0x1202), 0u);

    // Registers: near D; far A the page and X the address.
    for (uint8_t cls : {7, 15}) {
        WriteTargetPointer(t, cls, 0, 0x3C8123, 0x40);
        EXPECT_EQ(t.registers[REG_A], 0x3Cu);
        EXPECT_EQ(t.registers[REG_X], 0x8123u);
        EXPECT_EQ(ReadTargetPointer(t, cls, 0, 0x40), 0x3C8123u);
        WriteTargetPointer(t, cls, 0, 0x2345, 0);
        EXPECT_EQ(ReadTargetPointer(t, cls, 0, 0), 0x2345u);
    }
    t.registers.clear();
    WriteTargetPointer(t, 4, 0, 0x1111, 0);  // a register variable: nothing written
    EXPECT_TRUE(t.registers.empty());
}

// Functions laid out for the walk: code addresses to their descriptions.
class Program : public CallStackProgram {
public:
    struct Function {
        uint32_t start, end;
        StackFunction f;
    };
    std::vector<Function> functions;
    bool is_source_boundary(uint32_t address) override { return find(address) != nullptr; }
    std::optional<StackFunction> function_at(uint32_t address) override
    {
        const Function* f = find(address);
        return f != nullptr ? std::optional<StackFunction>(f->f) : std::nullopt;
    }
    const Function* find(uint32_t address) const
    {
        for (const Function& f : functions)
            if (address >= f.start && address < f.end)
                return &f;
        return nullptr;
    }
};

TEST(CallingConvention, WalkFollowsNearFarAndInterruptFrames)
{
    FakeTarget t;
    Program p;
    // main (near, 4 bytes of locals) calls far f (2 locals + a pushed int
    // argument, 4 bytes of stack arguments) on page 0x3C, which is
    // interrupted; the handler's frame lies on top.
    p.functions = {
        {0x4000, 0x4100, {0x4004, 4, false, false, 0, 0}},             // main
        {0x3C8100, 0x3C8200, {0x3C8104, 4, true, false, 4, 2}},        // f
        {0xC400, 0xC500, {0xC402, 2, false, true, 0, 0}},              // interrupt handler
    };
    // The handler stopped past its prologue with SP 0x3E00.
    t.set_register(REG_S, 0x3E00);
    t.set_register(REG_PPAGE, 0x3C);
    // 0x3E00: 2 locals; 0x3E02: CCR B A X Y, then the return into f at 0x3E09.
    t.put(0x3E09, {0x81, 0x23});
    // f's frame from 0x3E0B: 4 pushed bytes, then the far return: page 0, 0x4050.
    t.put(0x3E0F, {0x00, 0x40, 0x50});
    std::vector<CallerFrame> callers = WalkCallStack(t, p, 0xC410);
    ASSERT_EQ(callers.size(), 2u);
    // A return into the window takes the current page.
    EXPECT_EQ(callers[0].address, 0x3C8123u);
    EXPECT_EQ(callers[0].frameBase, 0x3E0Bu + 4 - 2);
    // main: f's return frame is 3 bytes and its 4 argument bytes lie above.
    EXPECT_EQ(callers[1].address, 0x4050u);
    EXPECT_EQ(callers[1].frameBase, 0x3E12u + 4 + 4);

    // Stopped at the handler's start, the prologue has not run.
    t.memory.clear();
    t.set_register(REG_S, 0x3E02);
    t.put(0x3E09, {0xC4, 0x56});  // a return address of the fixed page never gets page bits
    p.functions[2].f.interrupt = true;
    p.functions.push_back({0xC450, 0xC460, {0xC450, 0, false, false, 0, 0}});
    callers = WalkCallStack(t, p, 0xC400);
    ASSERT_GE(callers.size(), 1u);
    EXPECT_EQ(callers[0].address, 0xC456u);
}

// Stopped in a run-time routine that a far function on page 0xE0 called
// near, with an argument for it pushed above its own frame: the walk goes
// out through the routine's frame, and the caller's depth at the return
// address comes from the caller's code. Where that code cannot be followed
// no frame is shown: its entry record's size leaves the routine's argument
// out and would put every variable two bytes off.
TEST(CallingConvention, WalkOutOfARoutineTakesTheCallersDepthFromItsCode)
{
    struct Depths : Program {
        std::map<uint32_t, uint32_t> pushed, foreign;
        std::optional<uint32_t> pushed_at(uint32_t address) override
        {
            auto it = pushed.find(address);
            return it != pushed.end() ? std::optional<uint32_t>(it->second) : std::nullopt;
        }
        std::optional<uint32_t> foreign_pushed_at(uint32_t address) override
        {
            auto it = foreign.find(address);
            return it != foreign.end() ? std::optional<uint32_t>(it->second) : std::nullopt;
        }
    };
    FakeTarget t;
    Depths p;
    p.functions = {
        {0x4000, 0x4100, {0x4004, 4, false, false, 0, 0}},         // main
        {0xE08000, 0xE08100, {0xE08002, 8, true, false, 0, 2}},    // f, 8 bytes of frame
    };
    p.foreign[0x4205] = 2;       // the routine has pushed a word
    p.pushed[0xE0803B] = 8 + 2;  // f's frame and the routine's argument
    t.set_register(REG_S, 0x3E00);
    t.set_register(REG_PPAGE, 0xE0);
    t.put(0xE08038, {0x16, 0x42, 0x00});  // jsr routine
    t.put(0x3E02, {0x80, 0x3B});          // back into f
    t.put(0x3E0E, {0x00, 0x40, 0x50});    // f's far return into main
    std::vector<CallerFrame> callers = WalkCallStack(t, p, 0x4205);
    ASSERT_EQ(callers.size(), 2u);
    EXPECT_EQ(callers[0].address, 0xE0803Bu);
    EXPECT_EQ(callers[0].frameBase, 0x3E04u + 10 - 2);
    EXPECT_EQ(callers[1].address, 0x4050u);
    EXPECT_EQ(callers[1].frameBase, 0x3E11u + 4);

    p.pushed.clear();
    EXPECT_TRUE(WalkCallStack(t, p, 0x4205).empty());
}

TEST(CallingConvention, WalkStopsOutsideTheProgramAndIsBounded)
{
    FakeTarget t;
    Program p;
    p.functions = {{0x4000, 0x4100, {0x4000, 0, false, false, 0, 0}}};
    t.set_register(REG_S, 0x3F00);
    t.put(0x3F00, {0x20, 0x00});  // returns into RAM: no function
    EXPECT_TRUE(WalkCallStack(t, p, 0x4010).empty());
    EXPECT_TRUE(WalkCallStack(t, p, 0x5000).empty());  // the PC outside every function
    // A stack that returns into the same function for ever.
    for (uint32_t a = 0x3F00; a < 0x10000; a += 2)
        t.put(a, {0x40, 0x10});
    EXPECT_EQ(WalkCallStack(t, p, 0x4010).size(), MAX_CALLER_FRAMES);
}

// The stack depths of small functions at 0x4000: what the code has pushed
// at each instruction, along both ways of a branch and past a call; none
// where no way leads (the targets of a table jump), and nothing at all for
// code that sets SP in a way that cannot be counted or meets itself with two
// depths.
TEST(CallingConvention, StackDepthsFollowTheCode)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> code;
        std::map<uint32_t, int> depths;  // -1: none
        bool followed = true;
    } cases[] = {
        {"prologue, argument push, epilogue",
         {0x3B, 0x6C, 0xAE, 0x27, 0x06, 0x3B, 0x16, 0x50, 0x00, 0x1B, 0x82, 0x1B, 0x84, 0x3D},
         // pshd; std 2,-s; beq +6; pshd; jsr $5000; leas 2,s; leas 4,s; rts
         {{0x4000, 0}, {0x4001, 2}, {0x4003, 4}, {0x4005, 4}, {0x4006, 6}, {0x4009, 6}, {0x400B, 4}, {0x400D, 0}}},
        {"16-bit frame", {0x1B, 0xF2, 0xFE, 0xD4, 0x07, 0x10, 0x1B, 0xF2, 0x01, 0x2C, 0x3D},
         // leas -300,s; bsr +16; leas 300,s; rts
         {{0x4004, 300}, {0x4006, 300}, {0x400A, 0}}},
        {"pull and post-increment", {0x34, 0x35, 0xEC, 0xB1, 0x31, 0x3D},
         // pshx; pshy; ldd 2,s+; puly; rts
         {{0x4001, 2}, {0x4002, 4}, {0x4004, 2}, {0x4005, 0}}},
        {"table jump", {0x3B, 0x05, 0xE7, 0x3D},  // pshd; jmp [d,x]; rts
         {{0x4001, 2}, {0x4003, -1}}},
        {"SP loaded", {0x3B, 0xCF, 0x3F, 0x00, 0x3D}, {}, false},  // pshd; lds #$3F00; rts
        {"SP transferred", {0xB7, 0x57, 0x3D}, {}, false},        // tfr x,s; rts
        {"two depths meet", {0x3B, 0x27, 0x01, 0x3B, 0x3D}, {}, false},  // pshd; beq +1; pshd; rts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeTarget t;
        for (size_t i = 0; i < c.code.size(); ++i)
            t.memory[0x4000 + static_cast<uint32_t>(i)] = c.code[i];
        const StackDepths depths = FollowStackDepths(t, 0x4000, 0x4000 + static_cast<uint32_t>(c.code.size()));
        EXPECT_EQ(!depths.at.empty(), c.followed);
        for (const auto& [address, depth] : c.depths) {
            std::optional<uint32_t> got = StackDepthAt(depths, address);
            if (depth < 0)
                EXPECT_FALSE(got) << std::hex << address;
            else
                EXPECT_EQ(got, std::optional<uint32_t>(depth)) << std::hex << address;
        }
    }
}

// The walk reads the instructions of the core: on the HCS12 a page-2
// opcode of the CPU12X alone is a trap of two bytes (18 64 30 is lsrw 1,x+
// on the HCS12X, a trap and pulx on the HCS12); and in a page of the
// program window beyond 0x3F the branches stay in the page.
TEST(CallingConvention, StackDepthsReadTheCoresInstructionsAndPages)
{
    FakeTarget t;
    t.put(0x4000, {0x34, 0x18, 0x64, 0x30, 0x3D});  // pshx; 18 64 30; rts
    t.cpu12x = true;
    StackDepths depths = FollowStackDepths(t, 0x4000, 0x4005);
    EXPECT_EQ(StackDepthAt(depths, 0x4004), std::optional<uint32_t>(2));
    EXPECT_FALSE(StackDepthAt(depths, 0x4003));
    t.cpu12x = false;
    depths = FollowStackDepths(t, 0x4000, 0x4005);
    EXPECT_EQ(StackDepthAt(depths, 0x4003), std::optional<uint32_t>(2));
    EXPECT_EQ(StackDepthAt(depths, 0x4004), std::optional<uint32_t>(0));

    t.cpu12x = true;
    t.registers[REG_WINDEF] = WINDEF_PROGRAM_WINDOW;
    // pshd; bra +1; (a byte jumped over); puld; rts: in page 0xE0
    t.put(0xE08000, {0x3B, 0x20, 0x01, 0x00, 0x3A, 0x3D});
    depths = FollowStackDepths(t, 0xE08000, 0xE08006);
    EXPECT_TRUE(depths.followed);
    EXPECT_EQ(StackDepthAt(depths, 0xE08004), std::optional<uint32_t>(2));
    EXPECT_EQ(StackDepthAt(depths, 0xE08005), std::optional<uint32_t>(0));
    EXPECT_FALSE(StackDepthAt(depths, 0xE08003));
}

}  // namespace
