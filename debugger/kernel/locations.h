// Locations: the one parser of the places commands name (break main,
// go file.c:120, break @0x4000, print func():var, move /u main()) and the
// evaluator's reader of names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct LocationSpec {
    bool addressGiven = false;  // the "@" form
    bool present = false;       // a location was read
    bool fileForm = false;      // a separating ":" (file, function or line form)
    uint32_t line = 0;          // the first line, or a bare number
    int32_t column = -1;        // -1: none given
    uint32_t endLine = 0;       // 0: no range
    int32_t endColumn = -1;
    uint32_t address = 0;       // the "@" form's value
    std::optional<std::string> fileName, functionName, name;
    std::string text;           // the whole scanned text, for messages
};

// The longest text one location scan takes in; a longer scan stops there.
constexpr size_t MAX_LOCATION_TEXT = 1023;

// Reads a location at the text (white space skipped first) into the spec;
// returns the text after it. A text that is no location gives present 0.
const char* ParseLocation(const char* text, LocationSpec& spec);

// No plain name, and a file, a function, or a line in the file form.
bool IsCodeLocation(const LocationSpec& spec);
// Only a number: present, no address, name, file, function or separator.
bool IsBareNumber(const LocationSpec& spec);
// A plain name is given.
bool IsNamedLocation(const LocationSpec& spec);
