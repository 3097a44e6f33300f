// The statement interpreter: if/else, while, do...while, return and braced
// blocks, run directly on the command text (loops keep copies of their
// condition and body and read them again on every pass).
#pragma once

// Runs one statement; returns the text after it (a ";" that ends a command
// is consumed), or null when the line ends or an error stops it.
const char* RunStatement(const char* text, int userFlag);
// One statement, or the statements of a braced block up to its "}".
const char* RunBlock(const char* text, int userFlag);
// Steps over one statement without running it.
const char* SkipStatement(const char* text);
// Skips white space; null when nothing is left.
const char* NextText(const char* text);

// Nesting of statements inside one another is bounded: deeper statements
// report "stack overflow" instead of exhausting the host stack.
constexpr int MAX_STATEMENT_NESTING = 200;
