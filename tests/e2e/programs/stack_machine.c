/* a small stack machine interpreting byte code with long values */
#include "check.h"

/* Interprets int arrays that mix opcodes with inline operands, keeping intermediate results as
   longs on a small stack. run fetches through pc until HALT returns the top; programs must keep
   within the 16 slots and reach a HALT. */
enum op { PUSH, ADD, SUB, MUL, DIV, DUP, SWAP, JNZ, DEC, HALT };

static long run(const int *code)
{
    long stack[16];
    int sp = 0, pc = 0;
    long t;
    for (;;) {
        switch (code[pc++]) {
        case PUSH: stack[sp++] = code[pc++]; break;
        case ADD: --sp; stack[sp - 1] += stack[sp]; break;
        case SUB: --sp; stack[sp - 1] -= stack[sp]; break;
        case MUL: --sp; stack[sp - 1] *= stack[sp]; break;
        case DIV: --sp; stack[sp - 1] /= stack[sp]; break;
        case DUP: stack[sp] = stack[sp - 1]; ++sp; break;
        case SWAP: t = stack[sp - 1]; stack[sp - 1] = stack[sp - 2]; stack[sp - 2] = t; break;
        /* The top is tested but not popped. The operand is an absolute index into code: 4 in the
           loop program is its first SWAP. */
        case JNZ: if (stack[sp - 1]) pc = code[pc]; else ++pc; break;
        case DEC: stack[sp - 1] -= 1; break;
        case HALT: return stack[sp - 1];
        }
    }
}

int main(void)
{
    /* (1000 * 300 - 50) / 7 */
    static const int expr[] = {PUSH, 1000, PUSH, 300, MUL, PUSH, 50, SUB, PUSH, 7, DIV, HALT};
    /* five times acc += 30000, counted down by a loop */
    static const int loop[] = {PUSH, 0, PUSH, 5, SWAP, PUSH, 30000, ADD, SWAP, DEC, JNZ, 4, SWAP, HALT};
    /* 5 * 5 - 1 gives 24; SWAP puts it above the 2, so SUB computes 2 - 24. */
    static const int square[] = {PUSH, 5, DUP, MUL, DEC, PUSH, 2, SWAP, SUB, HALT};
    CHECK(run(expr) == 42850L);
    CHECK(run(loop) == 150000L);
    CHECK(run(square) == -22L);
    return report("stack_machine");
}
