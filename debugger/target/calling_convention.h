// The calling convention of this toolchain's code generator as the debugger
// reads it: where results, arguments and locals lie, the target's floating
// and pointer images, and the walk that finds the callers of the current
// function on the target stack.
//
// Everything here reaches the target through TargetServices (the register
// cache and target memory of whoever owns the target), so the debugger
// kernel over any target layer and the simulated chip share it. It holds no
// state but the saved entry frame base.
//
// The convention:
// - results: 8 bits in B, 16 bits in D, 32 bits in X:D (X the high word);
// - the first argument comes in a register (B, D or X:D by its size) and is
//   stored on the stack by the function's first instruction when that is
//   PSHB or PSHD; further arguments lie above the return address. Argument
//   offsets are relative to the entry stack pointer less the first
//   argument's size, whether that argument was pushed or not;
// - near calls leave a 2-byte return address, far calls (call) a page byte
//   and then the address; an interrupt frame holds CCR, B, A, X, Y and the
//   return address (9 bytes);
// - a far pointer in memory is the 16-bit address followed by the page
//   byte (and a pad byte); in registers the page is in A and the address in X.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

class TargetServices;

// The far flag of a pointer level's descriptor word (and of a far function).
constexpr uint32_t CC_FAR_FLAG = 0x40;
// Opcodes that store the first argument at a function's start.
constexpr uint8_t OPCODE_PSHB = 0x37;
constexpr uint8_t OPCODE_PSHD = 0x3B;

// ---------------------------------------------------------------- results

// "reg. b" below 16, "reg. d" for 16-31, "reg. d,x" for 32 and more.
const char* GetResultRegisterName(uint32_t typeCode);
// D for width codes below 32, else (X << 16) | D.
uint32_t ReadResultRegisters(TargetServices& target, uint32_t widthCode);
// B for width codes below 16 and 75; X (high half) and D (low half) for 32
// and above except 76 and 77; D otherwise. Written through the checked
// register write, so the target takes them as well as the cache.
void WriteResultRegisters(TargetServices& target, uint32_t value, uint32_t widthCode);

// ---------------------------------------------------------------- frames

// Bytes the first argument takes when pushed at entry: 0 for code 0; a
// pointer (64, bit 15 ignored) 4 when far (typeFlags has 0x40), else 2;
// 4 for codes of 32 and above; 2 above 15 or with the word flag; else 1.
uint32_t FirstArgumentPushedSize(uint32_t widthCode, bool wordFlag, uint32_t typeFlags);
// (SP - the first argument's pushed size), cut to 24 bits.
uint32_t ComputeArgumentFrameBase(TargetServices& target, uint32_t widthCode, bool wordFlag, uint32_t typeFlags);
// SP + the local frame size of the function at the PC - the pushed size;
// SP alone when there is no usable frame size (no node at the PC, a start
// node there, a placeholder function).
uint32_t ComputeFunctionFrameBase(TargetServices& target, std::optional<uint32_t> localFrameSize, uint32_t widthCode,
                                  bool wordFlag, uint32_t typeFlags);
// Stores SP minus the pushed size; GetEntryFrameBase returns it.
void SaveEntryFrameBase(TargetServices& target, uint32_t widthCode, bool wordFlag, uint32_t typeFlags);
// Stores a frame base found otherwise (a frame entered past its first
// instruction).
void SetEntryFrameBase(uint32_t frameBase);
uint32_t GetEntryFrameBase();
uint32_t GetCurrentStackPointer(TargetServices& target);

// The place of a variable of the storage class whose record holds `value`,
// in a frame with the base: classes 1, 6, 8, 12 and 4 the value itself,
// and so 14, 15 and 16, the arguments and locals of a function with a
// static frame, whose value is their address; 2 and 5 base + value + 2; 3
// base - value; 7 base + value once the frame has stored it (`pushed`),
// else its register (B, code 32, for a basic type below 16, D, code 64,
// otherwise); 23 that register always; others the base.
uint32_t FrameVariableAddress(uint8_t storageClass, uint32_t value, uint32_t frameBase, bool pushed,
                              uint8_t basicType);
// True when the function's first code byte stores its first argument.
bool StoresFirstArgument(uint8_t firstOpcode);

// ---------------------------------------------------------------- floats

// The big-endian IEEE image (4 or 8 bytes) as a host double. An image whose
// first two bytes are 0 is 0; a single at or above the largest finite
// single (infinity, NaN) reads as the largest finite single.
double TargetFloatToDouble(std::span<const uint8_t> image);
// The big-endian image of 4 or 8 bytes: 0 (and a NaN) gives zero bytes; a
// value beyond the format's range gives infinity of its sign, one below it
// zero; otherwise the mantissa bits that do not fit are dropped (no
// rounding).
void DoubleToTargetFloat(double value, std::span<uint8_t> image);

// ---------------------------------------------------------------- pointers

// 0xFFFFFFFF for a far pointer word, else 0xFFFF.
uint32_t GetPointerMask(uint32_t pointerWord);
// A pointer of the storage class at the address: classes 4, 7 and 15 from
// the registers (near: D; far: A the page, X the address); otherwise near
// the big-endian word, far the word with the byte after it in bits 16-23.
uint32_t ReadTargetPointer(TargetServices& target, uint8_t storageClass, uint32_t address, uint32_t pointerWord);
// The inverse: class 4 writes nothing; classes 7 and 15 the registers
// (near: D; far: A and X); otherwise near the word, far the word, the page
// byte and a zero pad byte.
void WriteTargetPointer(TargetServices& target, uint8_t storageClass, uint32_t address, uint32_t value,
                        uint32_t pointerWord);
// "@far *" or "@near *" by the far flag.
std::string PointerQualifier(uint32_t pointerWord);
// The same into a text, with the colour escapes of the source views (0x01
// 0x05 before, 0x01 0x01 after the qualifier) when coloured.
std::string FormatPointerQualifier(uint32_t pointerWord, bool coloured);

// Every line is a stop point for stepping.
inline bool AcceptStepLine() { return true; }
inline bool IsMainCore(int core) { return core == 0; }

// ---------------------------------------------------------------- the stack walk

// What the walk needs of the function whose code holds an address.
struct StackFunction {
    uint32_t entryAddress = 0;    // where its prologue has run
    uint32_t localFrameSize = 0;  // the bytes its prologue pushes
    bool far = false;             // called with call (a page byte on the stack)
    bool interrupt = false;
    uint32_t stackArgumentBytes = 0;  // what its callers push for it
    uint32_t firstArgumentSize = 0;   // the pushed size of its register argument
    uint32_t startAddress = 0;        // its first instruction (nothing pushed yet); 0 unknown
};

// The debug information the walk consults (the kernel's tables).
class CallStackProgram {
public:
    virtual ~CallStackProgram() = default;
    // True when the address starts a source line or lies inside a C function.
    virtual bool is_source_boundary(uint32_t address) = 0;
    // The function of the statement at or below the address; none when
    // there is no node, no function or a placeholder.
    virtual std::optional<StackFunction> function_at(uint32_t address) = 0;
    // The bytes the function holding the address has pushed below its
    // return address when it stands there (stack_depths.h); none when not
    // known, and the walk takes its entry record's frame size instead.
    virtual std::optional<uint32_t> pushed_at(uint32_t address)
    {
        (void)address;
        return std::nullopt;
    }
    // The same for code without debug information (the run-time library)
    // that a C function called near: its code followed from the routine it
    // begins at; none when not known (the walk ends there).
    virtual std::optional<uint32_t> foreign_pushed_at(uint32_t address)
    {
        (void)address;
        return std::nullopt;
    }
};

// One caller found on the stack: the paged address it returns to, the base
// of its frame and the stack pointer there after the return.
struct CallerFrame {
    uint32_t address = 0;
    uint32_t frameBase = 0;
    uint32_t returnSp = 0;  // the stack pointer when the return has reached it (arguments still pushed)
};

// At most this many callers are followed (a broken stack ends the walk).
constexpr size_t MAX_CALLER_FRAMES = 256;

// The callers of the function stopped at `address` (the PC), innermost
// first, read from the target stack from SP and PPAGE; at most `limit`.
// Code without debug information between two of them (a library routine
// that calls back a C function) is walked through where its pushes are
// known and each of its return addresses follows a call.
std::vector<CallerFrame> WalkCallStack(TargetServices& target, CallStackProgram& program, uint32_t address,
                                       size_t limit = MAX_CALLER_FRAMES);
