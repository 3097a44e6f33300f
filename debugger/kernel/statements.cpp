/*
 * Interprets command text by passing a position along it: a handler takes the start of its
 * statement and gives back where the next one begins, or null to stop the statements around it.
 * RunStatement picks the handler by the leading word, and the handlers run their bodies through
 * RunBlock, which comes back to RunStatement for the statements inside. Branches not taken are
 * stepped over as text by SkipStatement, with nothing evaluated. The one state shared between
 * calls is the nesting count, raised while a RunStatement is active.
 */
#include "debugger/kernel/statements.h"

#include <cstring>
#include <string>

#include "debugger/kernel/dispatch.h"
#include "debugger/kernel/evaluator.h"
#include "debugger/kernel/messages.h"
#include "debugger/kernel/number_text.h"
#include "debugger/kernel/run_state.h"
#include "debugger/kernel/services.h"

namespace {

int nesting = 0;

// Counts the RunStatement calls now active. The destructor lowers the count even when ok is false,
// so a refused statement leaves it balanced; with the limit of 200, the 201st level is the first
// one refused.
struct NestingGuard {
    bool ok;
    NestingGuard() : ok(++nesting <= MAX_STATEMENT_NESTING) {}
    ~NestingGuard() { --nesting; }
};

// A prefix test that does not look past the word, so "if(" and "if (" both match.
bool starts(const char* text, const char* word) { return std::strncmp(text, word, std::strlen(word)) == 0; }

void statement_error(const char* word, int message)
{
    if (*word != '\0')
        PrintError({word, ": ", GetMessageText(message), "\n"});
    else
        PrintError({GetMessageText(message), "\n"});
}

struct Condition {
    bool ok = false;
    int32_t value = 0;
    const char* after = nullptr;  // after the ")"
};

// The ")" that closes the condition starting at the text, or null.
const char* closing_parenthesis(const char* text)
{
    // The text starts behind the opening parenthesis, so the match is the ")" met at depth 0. In
    // "f(x)) go" the first ")" only brings the depth from 1 back to 0, and the second one is
    // returned.
    int depth = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        // A quoted part is jumped over, so that a parenthesis inside quotes does not count; a
        // quote that is not closed gives null.
        if (*p == '\'') {
            const char* q = std::strchr(p + 1, '\'');
            if (q == nullptr)
                return nullptr;
            p = q;
        } else if (*p == '(') {
            ++depth;
        } else if (*p == ')' && depth-- == 0) {
            return p;
        }
    }
    return nullptr;
}

// From the text after "(": an expression, then ")". The expression is
// read from the text up to its ")" alone, so that a ":" in the statement
// after it (if (x) go main.c:20) is no part of the names inside it.
Condition read_condition(const char* text)
{
    Condition c;
    const char* close = closing_parenthesis(text);
    const std::string inside = close != nullptr ? std::string(text, close) : std::string(text);
    IntegerValue v = EvaluateInteger(inside.c_str(), true);
    if (v.error != 0 || v.end == nullptr)
        return c;
    const char* end = SkipWhiteSpace(v.end);
    // Anything but white space between the expression and its ")" makes the condition fail, even
    // though a value was read.
    if (close == nullptr || *end != '\0')
        return c;
    c.ok = true;
    c.value = v.value;
    // Points into the caller's text and not into the local copy, which is gone after the return.
    c.after = close + 1;
    return c;
}

// True when the loop must end: the windows are pumped once and the stop
// flag (Escape, `stop`) is tested.
bool loop_stopped()
{
    Views().PollStopRequest();
    return StopRequested();
}

// The passes of a loop after its first test: the body copy runs while the
// condition, read again from its copy, holds (an error there ends the loop
// silently) and neither Escape nor quit stops it. A body that ends in an
// error (or a `return`) ends the loop and the statement: false.
bool repeat(int32_t value, const std::string& condition, const std::string& body, int userFlag)
{
    // The value is tested first, so a false condition ends the loop without polling. Ending by
    // stop or quit still gives true: the caller then goes on behind the loop as after a normal
    // end.
    while (value != 0 && !loop_stopped() && !QuitFlag()) {
        if (RunBlock(body.c_str(), userFlag) == nullptr)
            return false;
        Condition again = read_condition(condition.c_str());
        value = again.ok ? again.value : 0;
    }
    return true;
}

const char* run_if(const char* text, int userFlag)
{
    const char* open = SkipWhiteSpace(text + 2);
    if (*open != '(') {
        statement_error("if", 13);
        return text + 2;
    }
    Condition c = read_condition(open + 1);
    const char* body = c.ok ? NextText(c.after) : nullptr;
    if (body == nullptr) {
        statement_error("if", 13);
        return nullptr;
    }
    if (c.value != 0) {
        const char* rest = RunBlock(body, userFlag);
        if (rest == nullptr)
            return nullptr;
        // The body has run, so an else branch behind it must be stepped over here, or it would be
        // run as the next statement.
        const char* next = NextText(rest);
        if (next != nullptr && starts(next, "else")) {
            const char* other = NextText(next + 4);
            if (other == nullptr) {
                statement_error("else", 13);
                return nullptr;
            }
            return SkipStatement(other);
        }
        // Returns rest and not next: next is null at the end of the text, which the callers would
        // take for a stop.
        return rest;
    }
    const char* rest = SkipStatement(body);
    const char* next = NextText(rest);
    if (next != nullptr && starts(next, "else")) {
        const char* other = NextText(next + 4);
        if (other == nullptr) {
            statement_error("", 67);
            return nullptr;
        }
        return RunBlock(other, userFlag);
    }
    return rest;
}

const char* run_while(const char* text, int userFlag)
{
    const char* open = SkipWhiteSpace(text + 5);
    if (*open != '(') {
        statement_error("while", 13);
        return text + 5;
    }
    // Takes in everything up to the end of the text, not just the condition; read_condition finds
    // the closing ")" anew on each pass.
    const std::string condition(open + 1);
    Condition c = read_condition(open + 1);
    const char* body = c.ok ? NextText(c.after) : nullptr;
    if (body == nullptr) {
        statement_error("while", 13);
        return nullptr;
    }
    const std::string copy(body);
    // The position behind the loop comes from the original text, because the passes run on the
    // copy and their positions point into that. A condition false from the start thus only skips
    // the body.
    const char* after = SkipStatement(body);
    if (!repeat(c.value, condition, copy, userFlag))
        return nullptr;
    return after;
}

const char* run_do(const char* text, int userFlag)
{
    const char* body = NextText(text + 2);
    if (body == nullptr) {
        statement_error("do", 13);
        return nullptr;
    }
    const std::string copy(body);
    // The first pass runs in the original text, whatever the condition, since its end position is
    // what leads to the "while". Later passes use the copy.
    const char* rest = RunBlock(body, userFlag);
    const char* word = rest != nullptr ? NextText(rest) : nullptr;
    if (word == nullptr || !starts(word, "while")) {
        statement_error("do", 13);
        return word;
    }
    const char* open = SkipWhiteSpace(word + 5);
    if (*open != '(') {
        statement_error("do while", 13);
        return word + 5;
    }
    const std::string condition(open + 1);
    // This first read is made in the original text, so that c.after can be used below to find the
    // ";" once the loop is over.
    Condition c = read_condition(open + 1);
    if (!c.ok) {
        statement_error("do while", 13);
        return nullptr;
    }
    if (!repeat(c.value, condition, copy, userFlag))
        return nullptr;
    const char* semicolon = SkipWhiteSpace(c.after);
    if (*semicolon != ';') {
        statement_error("do while", 13);
        return nullptr;
    }
    // After the ";" that ends the statement, so that a do...while inside a
    // block is followed by the block's next statement.
    return semicolon + 1;
}

const char* run_command(const char* text, int userFlag)
{
    const char* rest = SkipWhiteSpace(ExecuteCommand(text, userFlag));
    // The "}" is left in place, because RunBlock must see it to count its depth down; a ";" is
    // consumed.
    if (*rest == '\0' || *rest == '}')
        return rest;
    if (*rest == ';')
        return rest + 1;
    std::string line(rest);
    PrintError({GetMessageText(68), "';': ", line, "\n"});
    return rest;
}

}  // namespace

// Null is passed through, so the result of another step can be handed in without a test of its
// own.
const char* NextText(const char* text)
{
    if (text == nullptr)
        return nullptr;
    text = SkipWhiteSpace(text);
    return *text != '\0' ? text : nullptr;
}

const char* RunStatement(const char* text, int userFlag)
{
    if (text == nullptr)
        return nullptr;
    text = SkipWhiteSpace(text);
    NestingGuard guard;
    if (!guard.ok) {
        statement_error("{}", 30);
        return nullptr;
    }
    // RunBlock tests for the brace without skipping white space, so a block with blanks before it
    // comes through here and is handed back with the "{" in front.
    if (*text == '{')
        return RunBlock(text, userFlag);
    if (starts(text, "if"))
        return run_if(text, userFlag);
    if (starts(text, "while"))
        return run_while(text, userFlag);
    if (starts(text, "do"))
        return run_do(text, userFlag);
    // Gives null like an error does, but without a message, so the enclosing blocks and loops end
    // too.
    if (starts(text, "return"))
        return nullptr;
    return run_command(text, userFlag);
}

const char* RunBlock(const char* text, int userFlag)
{
    if (text == nullptr)
        return nullptr;
    if (*text != '{')
        return RunStatement(text, userFlag);
    // Inner braces are counted here and do not recurse. In "{a; {b;} c;}" the depth goes 1, 2, 1,
    // 0, and the text behind the last "}" is returned.
    int depth = 1;
    const char* at = text + 1;
    for (;;) {
        at = NextText(at);
        // The closing brace is looked for only as the statements are run, so those before this
        // point have already taken effect when the error is printed.
        if (at == nullptr) {
            statement_error("{}", 13);
            return nullptr;
        }
        if (*at == '{') {
            ++depth;
            ++at;
            continue;
        }
        if (*at == '}') {
            ++at;
            if (--depth == 0)
                return at;
            continue;
        }
        at = RunStatement(at, userFlag);
        if (at == nullptr)
            return nullptr;
    }
}

const char* SkipStatement(const char* text)
{
    if (text == nullptr)
        return nullptr;
    // The caller must have skipped white space already: the first character alone decides whether
    // "}" or ";" ends the statement. For "{a; {b;} c;} d" the depth goes 1, 2, 1, 0 and the result
    // is " d".
    const bool braced = *text == '{';
    const char end = braced ? '}' : ';';
    const char* at = braced ? text + 1 : text;
    int depth = 1;
    for (; *at != '\0'; ++at) {
        if (*at == '{') {
            ++depth;
        } else if (*at == end) {
            if (--depth == 0)
                return at + 1;
        }
    }
    // Without its end mark the statement runs to the closing NUL, which is returned in place of
    // null; only a braced one reports an error.
    if (braced)
        statement_error("if", 13);
    return at;
}
