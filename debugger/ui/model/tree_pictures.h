// The project browser's pictures as data: each a named grid of colour
// keys (one character a pixel, "." transparent) with a shared palette.
// The tree pictures (18 x 15, in the image list's order), the tab icons
// (18 x 18) and the panel's close button (12 x 12); loading a list checks
// every picture and gives the error texts of the ones that cannot be used.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct NamedPicture {
    const char* name;
    int width, height;
    std::span<const char* const> rows;
};

constexpr int TREE_PICTURE_WIDTH = 18, TREE_PICTURE_HEIGHT = 15, TREE_PICTURE_COUNT = 12;
constexpr int TAB_ICON_SIZE = 18, TAB_ICON_COUNT = 3;
constexpr int CLOSE_PICTURE_SIZE = 12;

// CDIRMAP, ODIRMAP, CFILEMAP, OFILEMAP, FUNCMAP, OFUNCMAP, FBOOKMAP,
// OFBOOKMAP, VBOOKMAP, OVBOOKMAP, VARMAP, STRUCTMAP.
std::span<const NamedPicture> TreePictureTable();
// VARSIcon, FILEIcon, FUNCIcon, in the icon list's order (the tabs Files,
// Functions and Variables show FILEIcon, FUNCIcon and VARSIcon).
std::span<const NamedPicture> TabIconTable();
const NamedPicture& ClosePicture();
// Any of the pictures above by name; null when there is none.
const NamedPicture* FindPicture(std::string_view name);

// The colour of a key as 0xRRGGBB; none for "." (transparent) and for a
// key outside the palette.
std::optional<uint32_t> PictureColour(char key);
bool IsPictureKey(char key);
// A picture that can be used: its declared size, every row as wide, every
// key in the palette.
bool IsWholePicture(const NamedPicture& p, int width, int height);

// An image list built from a table: the pictures taken (a broken one is
// left out after "CANT LOAD " + its name + " "), and whether the list is
// whole ("IMAGE LIST INCOMPLETE " when it does not end with `count`).
struct PictureList {
    std::vector<const NamedPicture*> pictures;
    std::vector<std::string> errors;
    bool complete = false;
};
PictureList LoadPictureList(std::span<const NamedPicture> table, int width, int height, size_t count);
