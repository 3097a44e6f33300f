// The object-record store, the debug-information stores, the trace, the
// type and attribute names and the loader table.
#include <algorithm>
#include <map>
#include <random>

#include "bdmpod/loaders/loader_trace.h"
#include "bdmpod/loaders/tests/loader_fixture.h"
#include "bdmpod/loaders/type_names.h"

namespace loader_test {
namespace {

using StoreTest = LoaderTest;

// An object record as the store's reading calls hand it back, copied so that records can be
// compared after the reading position has moved on.
struct ReadBack {
    int32_t address;
    std::vector<uint8_t> bytes;
};

// Rewinds first, so it can be called at any point, and leaves the reading position at the end. The
// reported length is the record's full length even when the buffer is smaller, so records read
// this way must not exceed 4096 bytes.
std::vector<ReadBack> read_all()
{
    RewindObjectRecords();
    std::vector<ReadBack> out;
    int32_t address = 0;
    uint16_t length = 0;
    std::vector<uint8_t> buffer(4096);
    while (NextObjectRecord(address, length, buffer))
        out.push_back({address, std::vector<uint8_t>(buffer.begin(), buffer.begin() + length)});
    return out;
}

// For tests about order, where the contents do not matter, one zero byte is enough.
bool put(int32_t address, std::vector<uint8_t> bytes = {0}) { return PutObjectRecord(address, bytes); }

std::vector<int32_t> addresses(const std::vector<ReadBack>& records)
{
    std::vector<int32_t> out;
    for (const ReadBack& r : records)
        out.push_back(r.address);
    return out;
}

// The first three puts go in, before the first and after the last record; after the clear, 0x200
// has to be placed between two others.
TEST_F(StoreTest, ObjectRecordsComeBackInSignedAddressOrder)
{
    EXPECT_TRUE(read_all().empty());
    put(0x100), put(0x80), put(0x200);
    EXPECT_EQ(addresses(read_all()), (std::vector<int32_t>{0x80, 0x100, 0x200}));
    ClearObjectRecords();
    put(0x100), put(0x300), put(0x200);
    EXPECT_EQ(addresses(read_all()), (std::vector<int32_t>{0x100, 0x200, 0x300}));
    // Further puts after the rewind, in order and out of it.
    put(0x400), put(0x050), put(0x250);
    EXPECT_EQ(addresses(read_all()), (std::vector<int32_t>{0x050, 0x100, 0x200, 0x250, 0x300, 0x400}));
    ClearObjectRecords();
    // An address with the top bit set is the smallest.
    put(0x00001000), put(static_cast<int32_t>(0xFFFF0000u));
    // As a signed number 0xFFFF0000 is -65536, which is why it comes before 0x1000.
    EXPECT_EQ(addresses(read_all()), (std::vector<int32_t>{static_cast<int32_t>(0xFFFF0000u), 0x1000}));
}

TEST_F(StoreTest, EqualAddressesGoBeforeTheFirstAndAfterTheLast)
{
    put(0x100, {1}), put(0x200, {2});
    put(0x100, {3});  // equal to the first: before it
    put(0x200, {4});  // equal to the last: after it
    // The records 1 and 2 become 3, 1, 2 and then 3, 1, 2, 4: equal addresses are neither merged
    // nor replaced.
    std::vector<ReadBack> r = read_all();
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0].bytes, std::vector<uint8_t>{3});
    EXPECT_EQ(r[1].bytes, std::vector<uint8_t>{1});
    EXPECT_EQ(r[2].bytes, std::vector<uint8_t>{2});
    EXPECT_EQ(r[3].bytes, std::vector<uint8_t>{4});
}

TEST_F(StoreTest, RecordBytesCountersAndTheEnd)
{
    // A record without bytes is stored and comes back with length 0; it is not refused.
    EXPECT_TRUE(PutObjectRecord(0x10, {}));
    std::vector<uint8_t> big(256);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<uint8_t>(i);
    EXPECT_TRUE(PutObjectRecord(0x20, big));
    // The two counters are plain values set by the caller. Clearing the records further down
    // leaves them at 2 and 256.
    SetObjectRecordCount(2);
    SetObjectByteCount(256);
    std::vector<ReadBack> r = read_all();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_TRUE(r[0].bytes.empty());
    EXPECT_EQ(r[1].bytes, big);
    // At the end the outputs stay as they were.
    int32_t address = 7;
    uint16_t length = 9;
    std::vector<uint8_t> buffer(4);
    // The odd values 7 and 9 show that a failed read writes nothing to its outputs, so a caller
    // must go by the return value and not by the length.
    EXPECT_FALSE(NextObjectRecord(address, length, buffer));
    EXPECT_EQ(address, 7);
    EXPECT_EQ(length, 9);
    // A buffer smaller than the record gets what fits.
    RewindObjectRecords();
    // The first read passes the empty record at 0x10, the second meets the 256-byte one. Four
    // bytes are copied, but the length still says 256, so it must not be used as the number of
    // valid bytes in the buffer.
    NextObjectRecord(address, length, buffer);
    NextObjectRecord(address, length, buffer);
    EXPECT_EQ(length, 256);
    EXPECT_EQ(buffer, (std::vector<uint8_t>{0, 1, 2, 3}));
    ClearObjectRecords();
    EXPECT_FALSE(NextObjectRecord(address, length, buffer));
    EXPECT_EQ(GetObjectRecordCount(), 2);
    EXPECT_EQ(GetObjectByteCount(), 256);
    // Memory running out leaves the store as it was.
    put(0x100), put(0x300);
    // Makes the next allocation of the store fail. The put must report it and leave 0x100 and
    // 0x300 linked to each other.
    FailStoreAllocationsForTest(1);
    EXPECT_FALSE(put(0x200));
    EXPECT_EQ(addresses(read_all()), (std::vector<int32_t>{0x100, 0x300}));
    // The length is handed back as a 16-bit number, so 65536 bytes would read as 0; such a record
    // is refused.
    EXPECT_FALSE(PutObjectRecord(0, std::vector<uint8_t>(0x10000)));
}

TEST_F(StoreTest, EveryRecordComesBackOnceInOrderWhateverTheOrderOfArrival)
{
    // The fixed seed gives the same sequence on every run, so a failure can be repeated.
    std::mt19937 random(11);
    for (int round = 0; round < 20; ++round) {
        ClearObjectRecords();
        std::multimap<int32_t, uint8_t> expected;
        int n = static_cast<int>(random() % 200);
        for (int i = 0; i < n; ++i) {
            // Runs in order, runs backwards and jumps, some of them equal.
            int32_t address = static_cast<int32_t>(random() % 3 == 0 ? random() : random() % 64 * 0x100);
            // A round has fewer than 200 records, so the tag fits in a byte and names one record
            // within the round.
            uint8_t tag = static_cast<uint8_t>(i);
            ASSERT_TRUE(put(address, {tag}));
            expected.emplace(address, tag);
            // Reading now and then moves the store's reading position to the end between puts,
            // which must not disturb where later records go.
            if (random() % 17 == 0)
                read_all();
        }
        std::vector<ReadBack> r = read_all();
        ASSERT_EQ(r.size(), expected.size());
        EXPECT_TRUE(std::is_sorted(r.begin(), r.end(),
                                   [](const ReadBack& a, const ReadBack& b) { return a.address < b.address; }));
        std::multimap<int32_t, uint8_t> got;
        for (const ReadBack& x : r)
            got.emplace(x.address, x.bytes.at(0));
        // Equal addresses may come back in another order than they arrived, since one equal to the
        // first goes before it. Sorting by address and tag compares the contents without that
        // order.
        auto sorted = [](const std::multimap<int32_t, uint8_t>& m) {
            std::vector<std::pair<int32_t, uint8_t>> v(m.begin(), m.end());
            std::sort(v.begin(), v.end());
            return v;
        };
        EXPECT_EQ(sorted(got), sorted(expected));
    }
}

// Contexts 1 and 2 have their own records, counters and files. What is put under 2 must not show
// when the context goes back.
TEST_F(StoreTest, TheContextSelectsTheStore)
{
    EXPECT_EQ(GetStoreContext(), 1);
    put(0x100);
    SetObjectRecordCount(5);
    PutDebugFile("a.c");
    SetStoreContextForTest(2);
    EXPECT_TRUE(read_all().empty());
    EXPECT_EQ(GetObjectRecordCount(), 0);
    EXPECT_EQ(GetSourceFileCount(), 0);
    put(0x200);
    SetStoreContextForTest(3);  // any other value is store A
    EXPECT_EQ(addresses(read_all()), std::vector<int32_t>{0x100});
    EXPECT_EQ(GetObjectRecordCount(), 5);
    EXPECT_EQ(GetSourceFileCount(), 1);
}

std::vector<uint32_t> line_addresses()
{
    std::vector<uint32_t> out;
    for (const DebugLine* l : Lines())
        out.push_back(l->address);
    return out;
}

// The same address 0xFFFF0000 is the last of the lines, which compare unsigned, and the first of
// the index, which compares signed.
TEST_F(StoreTest, LinesRunInUnsignedOrderAndTheIndexInSigned)
{
    PutDebugLine(0x8000, 1, 1);
    PutDebugLine(0x8004, 1, 2);
    PutDebugLine(0x8002, 1, 3);
    EXPECT_EQ(line_addresses(), (std::vector<uint32_t>{0x8000, 0x8002, 0x8004}));
    PutDebugLine(0xFFFF0000u, 1, 4);
    PutDebugLine(0x1000, 1, 5);
    EXPECT_EQ(line_addresses(), (std::vector<uint32_t>{0x1000, 0x8000, 0x8002, 0x8004, 0xFFFF0000u}));
    // The same address as the line before goes before it; the same address
    // met walking towards the front goes after it.
    PutDebugLine(0x1000, 1, 6);
    PutDebugLine(0x8002, 1, 7);  // walking back from 6, before 3
    PutDebugLine(0x8000, 1, 8);  // walking to the front from 7, after 1
    std::vector<int32_t> numbers;
    for (const DebugLine* l : Lines())
        numbers.push_back(l->line_number);
    // By address this is 6, 5 at 0x1000, then 1, 8 at 0x8000, 7, 3 at 0x8002, 2 at 0x8004 and 4 at
    // 0xFFFF0000. Where an equal address lands depends on the line put just before it.
    EXPECT_EQ(numbers, (std::vector<int32_t>{6, 5, 1, 8, 7, 3, 2, 4}));
    EXPECT_EQ(CurrentDebugStore().line_count, 8u);

    PutDebugSymbol(0, 1, 0, nullptr, 0, -1, 0x1000, {}, "low", nullptr);
    // An index entry points to a symbol, so the symbol is put first and fetched as the last one
    // before its address is entered.
    PutDebugAddress(0x1000, GetLastSymbol());
    PutDebugSymbol(0, 1, 0, nullptr, 0, -1, static_cast<int32_t>(0xFFFF0000u), {}, "high", nullptr);
    PutDebugAddress(static_cast<int32_t>(0xFFFF0000u), GetLastSymbol());
    std::vector<const DebugAddress*> index = AddressIndex();
    ASSERT_EQ(index.size(), 2u);
    EXPECT_EQ(index[0]->symbol->name, "high");
    EXPECT_EQ(index[1]->symbol->name, "low");
}

TEST_F(StoreTest, LineAndAddressOrderHoldForAnyArrival)
{
    std::mt19937 random(5);
    std::vector<uint32_t> all;
    // i / 3 * 2 gives three puts in a row the same address: 0, 1 and 2 give 0x8000, and 3, 4 and 5
    // give 0x8002. About one put in four takes a random address instead.
    for (int i = 0; i < 3000; ++i) {
        // Mostly ascending runs, with jumps back and repeats.
        uint32_t a = random() % 4 == 0 ? static_cast<uint32_t>(random()) : 0x8000 + i / 3 * 2;
        all.push_back(a);
        ASSERT_TRUE(PutDebugLine(a, 1, i));
        ASSERT_TRUE(PutDebugSymbol(0, 1, 0, nullptr, 0, -1, static_cast<int32_t>(a), {}, "s", nullptr));
        ASSERT_TRUE(PutDebugAddress(static_cast<int32_t>(a), GetLastSymbol()));
    }
    std::vector<uint32_t> lines = line_addresses();
    // The unsigned sort gives the order expected of the lines. The index runs signed, so it is
    // checked for order by itself and not against this list.
    std::sort(all.begin(), all.end());
    EXPECT_EQ(lines, all);
    std::vector<int32_t> index;
    for (const DebugAddress* a : AddressIndex())
        index.push_back(a->address);
    EXPECT_EQ(index.size(), all.size());
    EXPECT_TRUE(std::is_sorted(index.begin(), index.end()));
    // Backwards links agree with forwards links.
    size_t back = 0;
    // The other checks follow the links forwards. Counting from the last line shows that no
    // insertion left a backward link out.
    for (const DebugLine* l = CurrentDebugStore().last_line; l != nullptr; l = l->prev)
        ++back;
    EXPECT_EQ(back, all.size());
}

std::vector<std::string> names()
{
    std::vector<std::string> out;
    for (const DebugSymbol* s : SymbolsByName())
        out.push_back(s->name);
    return out;
}

TEST_F(StoreTest, SymbolsRunInNameOrderWithSameNameChainsBySmallestScope)
{
    for (const char* n : {"b", "a", "c", "ab"})
        PutDebugSymbol(0, 1, 0, nullptr, 0, -1, 0, {}, n, nullptr);
    EXPECT_EQ(names(), (std::vector<std::string>{"a", "ab", "b", "c"}));
    // The scope sizes are 0x100, 0x80 and 0x80. The second symbol therefore takes over as head
    // from the first, and the third goes behind its equal, which gives 2, 3, 1.
    PutDebugSymbol(1, 1, 0, nullptr, 0x100, 0x200, 1, {}, "x", nullptr);
    PutDebugSymbol(1, 1, 0, nullptr, 0x100, 0x180, 2, {}, "x", nullptr);
    PutDebugSymbol(1, 1, 0, nullptr, 0x300, 0x380, 3, {}, "x", nullptr);
    // The smallest scope heads the chain and stands in the name list; equal
    // sizes keep their order of arrival.
    const DebugSymbol* head = FindSymbol("x");
    ASSERT_NE(head, nullptr);
    std::vector<int32_t> chain;
    for (const DebugSymbol* s = head; s != nullptr; s = s->same_name_next)
        chain.push_back(s->address);
    EXPECT_EQ(chain, (std::vector<int32_t>{2, 3, 1}));
    // The name list links the heads alone. When a smaller scope takes the head, it must also take
    // over the old head's neighbours and, at the end of the list, its place as last symbol.
    EXPECT_EQ(head->prev_by_name->name, "c");
    EXPECT_EQ(CurrentDebugStore().last_symbol, head);
    // A name sorting between chains finds its place from either side.
    PutDebugSymbol(0, 1, 0, nullptr, 0, -1, 0, {}, "bb", nullptr);
    // Where char is signed, \xE9 is negative and a signed comparison would put it in front of "a";
    // names compare by unsigned bytes.
    PutDebugSymbol(0, 1, 0, nullptr, 0, -1, 0, {}, "\xE9", nullptr);  // above every ASCII name
    EXPECT_EQ(names(), (std::vector<std::string>{"a", "ab", "b", "bb", "c", "x", "x", "x", "\xE9"}));
}

TEST_F(StoreTest, NameListAndChainsHoldForAnyArrival)
{
    std::mt19937 random(3);
    std::map<std::string, int> counts;
    // Up to three letters out of four allow 4 + 16 + 64 = 84 names, so 2000 symbols make long
    // chains.
    for (int i = 0; i < 2000; ++i) {
        std::string name(1 + random() % 3, 'a');
        for (char& c : name)
            c = static_cast<char>('a' + random() % 4);
        int32_t start = static_cast<int32_t>(random() % 0x1000);
        int32_t end = start + static_cast<int32_t>(random() % 0x1000);
        // The address field carries the arrival number i, from which the order of equal scopes is
        // checked below.
        ASSERT_TRUE(PutDebugSymbol(1, 1, 0, nullptr, start, end, i, {}, name, nullptr));
        ++counts[name];
    }
    std::vector<std::string> heads;
    size_t total = 0;
    for (const DebugSymbol* s = CurrentDebugStore().first_symbol; s != nullptr; s = s->next_by_name) {
        heads.push_back(s->name);
        // The limits start anew for each chain, below any real size and address, so the head
        // passes in every case.
        int32_t last_size = INT32_MIN;
        int32_t last_address = -1;
        for (const DebugSymbol* c = s; c != nullptr; c = c->same_name_next) {
            ASSERT_EQ(c->name, s->name);
            int32_t size = c->scope_end - c->scope_start;
            EXPECT_GE(size, last_size);
            if (size == last_size) {
                EXPECT_GT(c->address, last_address);  // arrival order
            }
            last_size = size;
            last_address = c->address;
            ++total;
        }
    }
    // The total shows that no symbol was lost or linked twice, the number of heads that no name
    // has two chains.
    EXPECT_EQ(total, 2000u);
    EXPECT_EQ(heads.size(), counts.size());
    EXPECT_TRUE(std::is_sorted(heads.begin(), heads.end()));
}

TEST_F(StoreTest, FilesAndTheLimits)
{
    EXPECT_TRUE(PutDebugFile("src/dir/main.c"));
    EXPECT_EQ(CurrentDebugStore().files.at(0), "src\\dir\\main.c");
    EXPECT_EQ(GetSourceFileCount(), 1);
    // One file is stored already, so 39999 more fill the list to exactly 40000. Equal names are
    // not merged; each takes a place.
    for (int i = 1; i < 40000; ++i)
        ASSERT_TRUE(PutDebugFile("f"));
    EXPECT_FALSE(PutDebugFile("one too many"));
    EXPECT_EQ(GetSourceFileCount(), 40000);

    // The arguments limit files, lines and symbols in that order: here two lines and one symbol.
    SetStoreLimitsForTest(kMaxSourceFiles, 2, 1);
    EXPECT_TRUE(PutDebugLine(1, 1, 1));
    EXPECT_TRUE(PutDebugLine(2, 1, 1));
    EXPECT_EQ(GetLineLimitReached(), 0);
    EXPECT_FALSE(PutDebugLine(3, 1, 1));
    // The flag rises when a line is refused, not when the last free place is filled, so 0 after
    // two lines and 1 after the third try.
    EXPECT_EQ(GetLineLimitReached(), 1);
    EXPECT_EQ(Lines().size(), 2u);
    EXPECT_TRUE(PutDebugSymbol(0, 1, 0, nullptr, 0, -1, 0, {}, "a", nullptr));
    EXPECT_FALSE(PutDebugSymbol(0, 1, 0, nullptr, 0, -1, 0, {}, "b", nullptr));
    // A refused symbol does not become the last symbol; a caller that ignores the failure would
    // get "a" here.
    EXPECT_EQ(GetLastSymbol()->name, "a");
    // Memory running out: nothing is stored.
    FailStoreAllocationsForTest(1);
    EXPECT_FALSE(PutDebugFile("g"));
    FailStoreAllocationsForTest(1);
    EXPECT_FALSE(PutDebugAddress(0, nullptr));
    EXPECT_TRUE(AddressIndex().empty());
}

TEST_F(StoreTest, TypesKeepWhatTheirCodeNames)
{
    uint8_t raw[] = {1, 2, 3};
    EXPECT_TRUE(PutDebugType("int", 0x101, 'S', raw));
    // Every field is filled so that the test shows which ones each code keeps: T and O keep the
    // referenced type, N keeps the size, the names and the values.
    DebugTypeParts parts;
    parts.byte_size = 8;
    parts.referenced_type = 0x101;
    parts.names = {"x"};
    parts.enum_values = {7};
    EXPECT_TRUE(PutDebugTypeEx("alias", 2, 'T', {}, parts));
    EXPECT_TRUE(PutDebugTypeEx("colour", 3, 'N', {}, parts));
    EXPECT_TRUE(PutDebugTypeEx("ptr", 4, 'O', {}, parts));
    std::vector<const DebugType*> t = Types();
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[0]->name, "int");
    EXPECT_EQ(t[0]->more->bytes, (std::vector<uint8_t>{1, 2, 3}));
    // The raw bytes are kept beside their length, which the parts given to the other types do not
    // have.
    EXPECT_EQ(t[0]->more->length, 3);
    EXPECT_EQ(t[1]->more->byte_size, 0u);  // a type name has no size of its own
    EXPECT_EQ(t[1]->more->referenced_type, 0x101u);
    EXPECT_TRUE(t[1]->more->names.empty());
    EXPECT_EQ(t[2]->more->names, std::vector<std::string>{"x"});
    EXPECT_EQ(t[2]->more->enum_values, std::vector<uint32_t>{7});
    EXPECT_EQ(t[2]->more->byte_size, 8u);
    EXPECT_EQ(t[2]->more->referenced_type, 0u);
    EXPECT_EQ(t[3]->more->referenced_type, 0x101u);
    EXPECT_TRUE(t[3]->more->enum_values.empty());
    // Memory running out while an enumeration's lists are made: the host
    // hears of it and the type is not linked.
    FailStoreAllocationsForTest(1, 2);
    EXPECT_FALSE(PutDebugTypeEx("colour", 6, 'N', {}, parts));
    EXPECT_EQ(HostLines(), std::vector<std::string>{"ERROR - Out of Memory"});
    // The list still has the four types from above, so a type whose lists could not be made is not
    // left in it half built.
    EXPECT_EQ(Types().size(), 4u);
    // A raw description of 4097 bytes is refused, again without a change to the list.
    EXPECT_FALSE(PutDebugType("huge", 5, 1, std::vector<uint8_t>(4097)));
    EXPECT_EQ(Types().size(), 4u);
}

TEST_F(StoreTest, TheTrace)
{
    // With the switches off an enter does not raise the depth either, so the leave that follows
    // has nothing to undo and reports no error.
    TraceEnter("off");
    TraceText("off");
    TraceLeave();
    EXPECT_TRUE(TraceLines().empty());
    EXPECT_EQ(TraceDepth(), 0);
    SetTraceSwitches(true, false);
    TraceEnter("HEADER");
    TraceText("X");
    ASSERT_EQ(TraceLines().size(), 2u);
    // Entering a routine writes a whole line with its line end; plain text is written as given and
    // gets none.
    EXPECT_EQ(TraceLines()[0], "[00000000]    HEADER\r\n");
    EXPECT_EQ(TraceLines()[1], "[00000000]         X");
    TraceLeave();
    TraceLeave();
    // Two leaves follow one enter. The second finds the depth at 0, writes this message and keeps
    // the depth from going negative.
    EXPECT_EQ(TraceLines().back(), "[00000000]    DEBUGTEXT : error in keeping routine depth\r\n");
    EXPECT_EQ(TraceDepth(), 0);
    for (int i = 0; i < 60; ++i)
        TraceEnter("deep");
    TraceText(std::string(300, 'y'));
    // The limit covers the whole line, prefix included, so fewer than 255 of the 300 characters
    // remain.
    EXPECT_EQ(TraceLines().back().size(), 255u);
    // Store A traces only with both switches on; store B with the first.
    ResetLoaderTrace();
    SetTraceSwitches(true, false);
    put(1);
    EXPECT_TRUE(TraceLines().empty());
    SetStoreContextForTest(2);
    put(1);
    EXPECT_EQ(TraceLines().front(), "[00000000]    PUT_OBJECT_RECORD: Loading binary records into PC memory...\r\n");
    // Putting a record enters and leaves the trace in pairs; a way out without the leave would
    // show here as a depth above 0.
    EXPECT_EQ(TraceDepth(), 0);
}

TEST_F(StoreTest, TypeAndAttributeNames)
{
    // Several rows sit at the edges of ranges, such as 25 and 26, 57 and 58, 199 and 200. In the
    // pairs shown, the pointer's code is 32 above that of its base type: 25 and 57, 150 and 182.
    const std::pair<uint16_t, const char*> types[] = {
        {0, "untyped"}, {16, "int"}, {25, "BCD float"}, {26, "reserved/unknown"}, {32, "UNKNOWN TYPE"},
        {33, "void *"}, {57, "BCD float *"}, {58, "reserved/unknown"}, {83, "data structure"},
        {120, "procedure"}, {150, "boolean"}, {182, "boolean *"}, {199, "untyped"}, {200, "reserved/unknown"},
    };
    for (const auto& [code, name] : types)
        EXPECT_EQ(TypeCodeName(code), name) << code;
    // The text is set beforehand to tell three results apart: an unknown code writes a warning,
    // the same code under format kind 3 leaves the text alone, and code 0 empties it.
    std::string text = "kept";
    AttributeName(5, text);
    EXPECT_EQ(text, "Warning - Unsupported Attribute");
    AttributeName(19, text);
    EXPECT_EQ(text, "Static Symbol");
    SetDebugFormatKindForTest(3);
    AttributeName(98, text);
    EXPECT_EQ(text, "Local Stack Variable");
    text = "kept";
    AttributeName(5, text);
    EXPECT_EQ(text, "kept");
    AttributeName(0, text);
    EXPECT_EQ(text, "");
}

TEST_F(StoreTest, TheLoaderTableAndItsFilter)
{
    // Descriptions and patterns alternate, divided by bars. The first pattern joins those of all
    // five loaders, so a new extension has to be added in two places.
    const std::string expected =
        "All Debug/Object Files | *.map;*.s19;*.695;*.elf;*.abs;*.bin;*.out;*.afx;*.dbg;*.hex|S-RECORD/Orlen-MAP "
        "Object/Debug | *.map;*.s19|IEEE-695 Object/Debug | *.695|ELF/DWARF(2.0) | "
        "*.elf;*.abs;*.bin;*.out;*.afx|ImageCraft(v1.1) | *.dbg|Intel Hexadecimal | *.hex|All Files (*.*)|*.*";
    EXPECT_EQ(LoaderFilter(), expected);
    EXPECT_EQ(LoaderFilter().size(), 278u);
    EXPECT_TRUE(LoaderTableBuilt());
    EXPECT_EQ(LoaderSlotCount(), 5);
    // Slots count from 1, so 0 and 6 are both outside the table and give null instead of a
    // neighbour.
    EXPECT_EQ(GetLoaderSlot(0), nullptr);
    EXPECT_EQ(GetLoaderSlot(6), nullptr);
    EXPECT_EQ(GetLoadError(), 0);
    EXPECT_EQ(GetRecordLength(), 0);
    // Both checksum checks start switched off; a test that needs one has to turn it on.
    EXPECT_EQ(GetSkipSRecordChecksum(), 1);
    EXPECT_EQ(GetSkipIntelHexChecksum(), 1);
    // Before any name is asked for here, the format name is already that of slot 5, the last in
    // the table.
    EXPECT_EQ(GetFormatName(), "Intel Hexadecimal");
    const char* names[] = {"S-RECORD/Orlen-MAP", "IEEE695", "ELF/DWARF", "ImageCraft(v1.1)", "Intel Hexadecimal"};
    for (int s = 1; s <= 5; ++s) {
        // Called for its side effect: asking a loader for its name also makes it the current
        // format name, which the next line reads.
        GetLoaderSlot(s)->name();
        EXPECT_EQ(GetFormatName(), names[s - 1]);
    }
    SetStoreContextForTest(2);
    EXPECT_EQ(LoaderFilter(), expected);
}

}  // namespace
}  // namespace loader_test
