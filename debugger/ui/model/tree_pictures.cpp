/*
 * Holds the pixel drawings as rows of colour letters and turns them into checked lists for the
 * window layer. The static tables pair a name and a declared size with rows; lookups hand out
 * spans, references or pointers into those tables, so nothing is copied or freed. LoadPictureList
 * sends its table through IsWholePicture, which tests the letters with IsPictureKey, and that in
 * turn asks PictureColour for the palette entry. There is no changing state, so the functions can
 * be called in any order.
 */
#include "debugger/ui/model/tree_pictures.h"

#include <cstring>
#include <iterator>

namespace {

// The key is matched exactly, case included: 'g' is the grey 0x808080 while 'G' is the green
// 0x28883C. The colour is 0xRRGGBB, so 0xF8D870 has red F8, green D8 and blue 70.
struct PaletteEntry {
    char key;
    uint32_t rgb;
};
// The dot has no entry here on purpose of meaning: a key that is missing yields no colour, which
// is how a transparent pixel is told from a black one (0x000000). A new letter in a drawing needs
// an entry here first, or IsWholePicture rejects the whole picture.
constexpr PaletteEntry palette[] = {
    {'k', 0x000000},  // outline
    {'w', 0xFFFFFF},  // paper, highlights
    {'g', 0x808080},  // text lines
    {'l', 0xC0C0C0},  // the page's fold
    {'y', 0xF8D870},  // folder
    {'o', 0xC09028},  // folder shade
    {'b', 0x2060C0},  // lines of an opened file
    {'p', 0x8040A8},  // functions
    {'G', 0x28883C},  // variables
    {'c', 0x50B0D8},  // a variable's box
    {'n', 0x205080},  // its shade
};

// Drawn for this program, one character a pixel.
constexpr const char* cdirmap[] = {
    "..................",
    "..................",
    "..kkkkk...........",
    ".kyyyyyk..........",
    ".kyyyyyykkkkkkkk..",
    ".kyyyyyyyyyyyyyyk.",
    ".kywwwwwwwwwwwwyk.",
    ".kyyyyyyyyyyyyyyk.",
    ".kyyyyyyyyyyyyyyk.",
    ".kyyyyyyyyyyyyyyk.",
    ".kyyyyyyyyyyyyyyk.",
    ".kooooooooooooook.",
    ".kkkkkkkkkkkkkkkk.",
    "..................",
    "..................",
};
constexpr const char* odirmap[] = {
    "..................",
    "..................",
    "..kkkkk...........",
    ".kyyyyyk..........",
    ".kyyyyyykkkkkkk...",
    ".kyyyyyyyyyyyyyk..",
    ".kyykkkkkkkkkkkkkk",
    ".kykyyyyyyyyyyyyok",
    ".kkyyyyyyyyyyyyok.",
    ".kkyyyyyyyyyyyyok.",
    ".kyyyyyyyyyyyyok..",
    ".kyyyyyyyyyyyyok..",
    ".kkkkkkkkkkkkkkk..",
    "..................",
    "..................",
};
constexpr const char* cfilemap[] = {
    "..................",
    "....kkkkkkkk......",
    "....kwwwwwwkk.....",
    "....kwwwwwwklk....",
    "....kwggggwkkkk...",
    "....kwwwwwwwwwk...",
    "....kwggggggwwk...",
    "....kwwwwwwwwwk...",
    "....kwgggggggwk...",
    "....kwwwwwwwwwk...",
    "....kwggggggwwk...",
    "....kwwwwwwwwwk...",
    "....kkkkkkkkkkk...",
    "..................",
    "..................",
};
// Same drawing as cfilemap with the text lines in 'b' instead of 'g'. Keep the two outlines equal,
// so that a file changes colour but not shape when its picture is swapped.
constexpr const char* ofilemap[] = {
    "..................",
    "....kkkkkkkk......",
    "....kwwwwwwkk.....",
    "....kwwwwwwklk....",
    "....kwbbbbwkkkk...",
    "....kwwwwwwwwwk...",
    "....kwbbbbbbwwk...",
    "....kwwwwwwwwwk...",
    "....kwbbbbbbbwk...",
    "....kwwwwwwwwwk...",
    "....kwbbbbbbwwk...",
    "....kwwwwwwwwwk...",
    "....kkkkkkkkkkk...",
    "..................",
    "..................",
};
constexpr const char* funcmap[] = {
    "..................",
    "..................",
    "........k.........",
    ".......kpk........",
    "......kpppk.......",
    ".....kpppppk......",
    "....kpppwpppk.....",
    "...kpppwwwpppk....",
    "....kpppwpppk.....",
    ".....kpppppk......",
    "......kpppk.......",
    ".......kpk........",
    "........k.........",
    "..................",
    "..................",
};
// This is odirmap with a small cross of 'p' pixels in the folder's front; a change to the folder's
// outline has to be made in both.
constexpr const char* ofuncmap[] = {
    "..................",
    "..................",
    "..kkkkk...........",
    ".kyyyyyk..........",
    ".kyyyyyykkkkkkk...",
    ".kyyyyyyyyyyyyyk..",
    ".kyykkkkkkkkkkkkkk",
    ".kykyyyyyyyyyyyyok",
    ".kkyyyyyypyyyyyok.",
    ".kkyyyyypppyyyyok.",
    ".kyyyyyyypyyyyok..",
    ".kyyyyyyyyyyyyok..",
    ".kkkkkkkkkkkkkkk..",
    "..................",
    "..................",
};
constexpr const char* fbookmap[] = {
    "..................",
    "....kkkkkkkkkkk...",
    "...kppppppppppk...",
    "...kppwwwwwwppk...",
    "...kppppppppppk...",
    "...kppppppppppk...",
    "...kppppppppppk...",
    "...kppppppppppk...",
    "...kppppppppppk...",
    "...kppppppppppk...",
    "...kkkkkkkkkkkk...",
    "...kwwwwwwwwwwk...",
    "....kkkkkkkkkkk...",
    "..................",
    "..................",
};
// Differs from ovbookmap just in the band along the bottom, 'p' here and 'G' there, the same
// letters that tell fbookmap from vbookmap.
constexpr const char* ofbookmap[] = {
    "..................",
    "..................",
    "..kkkkkk..kkkkkk..",
    ".kwwwwwwkkwwwwwwk.",
    ".kwggggwkkwggggwk.",
    ".kwwwwwwkkwwwwwwk.",
    ".kwggggwkkwggggwk.",
    ".kwwwwwwkkwwwwwwk.",
    ".kwggggwkkwggggwk.",
    ".kwwwwwwkkwwwwwwk.",
    ".kppppppkkppppppk.",
    "..kkkkkkkkkkkkkk..",
    "..................",
    "..................",
    "..................",
};
constexpr const char* vbookmap[] = {
    "..................",
    "....kkkkkkkkkkk...",
    "...kGGGGGGGGGGk...",
    "...kGGwwwwwwGGk...",
    "...kGGGGGGGGGGk...",
    "...kGGGGGGGGGGk...",
    "...kGGGGGGGGGGk...",
    "...kGGGGGGGGGGk...",
    "...kGGGGGGGGGGk...",
    "...kGGGGGGGGGGk...",
    "...kkkkkkkkkkkk...",
    "...kwwwwwwwwwwk...",
    "....kkkkkkkkkkk...",
    "..................",
    "..................",
};
constexpr const char* ovbookmap[] = {
    "..................",
    "..................",
    "..kkkkkk..kkkkkk..",
    ".kwwwwwwkkwwwwwwk.",
    ".kwggggwkkwggggwk.",
    ".kwwwwwwkkwwwwwwk.",
    ".kwggggwkkwggggwk.",
    ".kwwwwwwkkwwwwwwk.",
    ".kwggggwkkwggggwk.",
    ".kwwwwwwkkwwwwwwk.",
    ".kGGGGGGkkGGGGGGk.",
    "..kkkkkkkkkkkkkk..",
    "..................",
    "..................",
    "..................",
};
constexpr const char* varmap[] = {
    "..................",
    "..................",
    "..................",
    "..................",
    "......kkkkkk......",
    ".....kwcccccck....",
    ".....kcccccccn....",
    ".....kcccccccn....",
    ".....kcccccccn....",
    ".....kcccccccn....",
    "......nnnnnnn.....",
    "..................",
    "..................",
    "..................",
    "..................",
};
constexpr const char* structmap[] = {
    "..................",
    "..kkkkkk..........",
    "..kwcccn..........",
    "..kcccccn.........",
    "..knnnnnn.........",
    "....k.............",
    "....kkkkkkkk......",
    "....k...kGGGn.....",
    "....k...knnnn.....",
    "....k.............",
    "....kkkkkkkk......",
    "........kGGGn.....",
    "........knnnn.....",
    "..................",
    "..................",
};
// The tab icons repeat the tree drawings one row lower and are padded with empty rows to 18. Here
// the box of varmap begins after 5 empty rows instead of 4, takes 7 rows and is followed by 6, and
// 5 + 7 + 6 = 18.
constexpr const char* varsicon[] = {
    "..................",
    "..................",
    "..................",
    "..................",
    "..................",
    "......kkkkkk......",
    ".....kwcccccck....",
    ".....kcccccccn....",
    ".....kcccccccn....",
    ".....kcccccccn....",
    ".....kcccccccn....",
    "......nnnnnnn.....",
    "..................",
    "..................",
    "..................",
    "..................",
    "..................",
    "..................",
};
constexpr const char* fileicon[] = {
    "..................",
    "..................",
    "....kkkkkkkk......",
    "....kwwwwwwkk.....",
    "....kwwwwwwklk....",
    "....kwggggwkkkk...",
    "....kwwwwwwwwwk...",
    "....kwggggggwwk...",
    "....kwwwwwwwwwk...",
    "....kwgggggggwk...",
    "....kwwwwwwwwwk...",
    "....kwggggggwwk...",
    "....kwwwwwwwwwk...",
    "....kkkkkkkkkkk...",
    "..................",
    "..................",
    "..................",
    "..................",
};
constexpr const char* funcicon[] = {
    "..................",
    "..................",
    "..................",
    "........k.........",
    ".......kpk........",
    "......kpppk.......",
    ".....kpppppk......",
    "....kpppwpppk.....",
    "...kpppwwwpppk....",
    "....kpppwpppk.....",
    ".....kpppppk......",
    "......kpppk.......",
    ".......kpk........",
    "........k.........",
    "..................",
    "..................",
    "..................",
    "..................",
};
constexpr const char* closemap[] = {
    "............",
    "............",
    "..kk....kk..",
    "...kk..kk...",
    "....kkkk....",
    ".....kk.....",
    "....kkkk....",
    "...kk..kk...",
    "..kk....kk..",
    "............",
    "............",
    "............",
};

// Taking the array by reference lets the compiler count the rows, so N is the real number of
// strings, while w and h are merely declared. IsWholePicture later compares the two. The span
// refers to the array without copying it, so the rows must have static storage, as the drawings
// above do.
template <size_t N>
constexpr NamedPicture picture(const char* name, int w, int h, const char* const (&rows)[N])
{
    return {name, w, h, std::span<const char* const>(rows, N)};
}

// The position in this table becomes the position in the loaded list, so reordering entries
// changes which picture an index selects. An added picture also needs a matching expected count,
// because LoadPictureList compares the totals for equality.
const NamedPicture tree_pictures[] = {
    picture("CDIRMAP", 18, 15, cdirmap),     picture("ODIRMAP", 18, 15, odirmap),
    picture("CFILEMAP", 18, 15, cfilemap),   picture("OFILEMAP", 18, 15, ofilemap),
    picture("FUNCMAP", 18, 15, funcmap),     picture("OFUNCMAP", 18, 15, ofuncmap),
    picture("FBOOKMAP", 18, 15, fbookmap),   picture("OFBOOKMAP", 18, 15, ofbookmap),
    picture("VBOOKMAP", 18, 15, vbookmap),   picture("OVBOOKMAP", 18, 15, ovbookmap),
    picture("VARMAP", 18, 15, varmap),       picture("STRUCTMAP", 18, 15, structmap),
};
const NamedPicture tab_icons[] = {
    picture("VARSIcon", 18, 18, varsicon),
    picture("FILEIcon", 18, 18, fileicon),
    picture("FUNCIcon", 18, 18, funcicon),
};
const NamedPicture close_picture = picture("CLOSEMAP", 12, 12, closemap);

}  // namespace

std::span<const NamedPicture> TreePictureTable() { return tree_pictures; }
std::span<const NamedPicture> TabIconTable() { return tab_icons; }
const NamedPicture& ClosePicture() { return close_picture; }

// Compares contents, case included, so "VARSIcon" is found and "VARSICON" is not. The tree
// pictures are searched first, then the tab icons, then the close button, and the first match
// wins. The result points into a static table and stays valid for the whole run.
const NamedPicture* FindPicture(std::string_view name)
{
    for (std::span<const NamedPicture> table : {TreePictureTable(), TabIconTable()})
        for (const NamedPicture& p : table)
            if (name == p.name)
                return &p;
    return name == close_picture.name ? &close_picture : nullptr;
}

// No value covers both the transparent dot and an unknown letter; a caller that must tell them
// apart uses IsPictureKey, which accepts the dot and refuses the unknown letter.
std::optional<uint32_t> PictureColour(char key)
{
    for (const PaletteEntry& e : palette)
        if (e.key == key)
            return e.rgb;
    return std::nullopt;
}

bool IsPictureKey(char key) { return key == '.' || PictureColour(key).has_value(); }

// The size is compared before the rows are read, so a tab icon of 18 rows tested against a height
// of 15 fails at once. The row count is checked separately from the declared height, since the two
// come from different sources.
bool IsWholePicture(const NamedPicture& p, int width, int height)
{
    if (p.width != width || p.height != height || p.rows.size() != static_cast<size_t>(height))
        return false;
    for (const char* row : p.rows) {
        // The null test has to come first, because strlen must not be given a null pointer. A row
        // of 17 or 19 characters in an 18 wide picture rejects the whole picture, so a drawer can
        // index any accepted row up to the width.
        if (row == nullptr || std::strlen(row) != static_cast<size_t>(width))
            return false;
        for (const char* c = row; *c != '\0'; ++c)
            if (!IsPictureKey(*c))
                return false;
    }
    return true;
}

// The list stores pointers to the table's entries, so the table must outlive it. A broken picture
// is left out without a gap and the ones after it move up by one index; callers should look at
// complete before they rely on positions.
PictureList LoadPictureList(std::span<const NamedPicture> table, int width, int height, size_t count)
{
    PictureList list;
    for (const NamedPicture& p : table) {
        if (IsWholePicture(p, width, height))
            list.pictures.push_back(&p);
        else
            list.errors.push_back(std::string("CANT LOAD ") + (p.name != nullptr ? p.name : "") + " ");
    }
    // Equality is required, so too many pictures count as incomplete as well as too few. With 12
    // expected and one broken, 11 are kept and errors holds two texts: the one naming the picture
    // and the one for the list.
    list.complete = list.pictures.size() == count;
    if (!list.complete)
        list.errors.push_back("IMAGE LIST INCOMPLETE ");
    return list;
}
