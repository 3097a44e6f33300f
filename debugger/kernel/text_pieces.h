// Cutters of command texts into their pieces.
#pragma once

// The end of one command: the first ";" outside braces, or the place just
// after the "}" that closes the first brace group, or the end of the text.
// A "}" that takes the depth below 0 means that later ";" characters no
// longer end the command.
const char* FindStatementEnd(const char* text);
