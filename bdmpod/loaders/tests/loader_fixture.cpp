/*
 * Drives a loader slot through open, read, debug and close, and gathers what it leaves behind as
 * plain values that tests can compare. Host output passes through a callback into one process-wide
 * list, which SetUp empties so that tests don't see each other's lines. The walks copy pointers
 * out of the current debug store's linked lists, so the results refer to nodes the store holds.
 */
#include "bdmpod/loaders/tests/loader_fixture.h"

#include <cstdlib>

#include "bdmpod/core/bdmpod.h"
#include "bdmpod/core/host.h"
#include "bdmpod/loaders/loader_file.h"

namespace loader_test {

namespace {

uint8_t keep_output(const char* text, int32_t)
{
    // Only one leading 'U' and one trailing line feed go: "UUp\n" is kept as "Up", and "U\n" as an
    // empty entry.
    std::string line = text;
    if (!line.empty() && line[0] == 'U')
        line.erase(0, 1);
    if (!line.empty() && line.back() == '\n')
        line.pop_back();
    HostLines().push_back(line);
    return 0;
}

}  // namespace

std::vector<std::string>& HostLines()
{
    static std::vector<std::string> lines;
    return lines;
}

void LoaderTest::SetUp()
{
    bdmpod::ResetHost();
    // Static, so the table whose address is handed over outlives SetUp.
    static const THostCallbacks callbacks = {keep_output, nullptr, nullptr};
    bdmpod::SetHostCallbacks(&callbacks, 0);
    HostLines().clear();
    ResetLoaders();
}

void LoaderTest::TearDown()
{
    FailFileReadsForTest(0);
    ResetLoaders();
    bdmpod::ResetHost();
}

Load LoaderTest::LoadFile(int slot, const std::string& file, bool debug, size_t max_records)
{
    const LoaderSlot* s = GetLoaderSlot(slot);
    Load load;
    SetLoadFileName(file);
    s->open();
    load.open_error = load.error = GetLoadError();
    if (load.error == 0) {
        for (size_t n = 0; n < max_records; ++n) {
            s->read();
            load.error = GetLoadError();
            // A record of length 0 ends the data. Reaching max_records also ends the loop, without
            // an error, so the debug step still runs.
            if (load.error != 0 || GetRecordLength() == 0)
                break;
            RecordData data;
            GetRecordData(data);
            // The length is capped at the buffer size, so the copy can't run past data.
            uint16_t length = std::min<uint16_t>(GetRecordLength(), kRecordDataSize);
            load.records.push_back({GetRecordAddress(), std::vector<uint8_t>(data.begin(), data.begin() + length)});
        }
        if (load.error == 0 && debug) {
            s->debug();
            load.error = GetLoadError();
        }
        // Reached after a read or debug error too, but not after a failed open.
        s->close();
    }
    if (load.error != 0) {
        s->error_text();
        load.error_text = GetErrorText();
    }
    return load;
}

std::vector<const DebugLine*> Lines()
{
    std::vector<const DebugLine*> out;
    for (const DebugLine* l = CurrentDebugStore().first_line; l != nullptr; l = l->next)
        out.push_back(l);
    return out;
}

std::vector<const DebugSymbol*> SymbolsByName()
{
    std::vector<const DebugSymbol*> out;
    for (const DebugSymbol* s = CurrentDebugStore().first_symbol; s != nullptr; s = s->next_by_name)
        for (const DebugSymbol* c = s; c != nullptr; c = c->same_name_next)
            out.push_back(c);
    return out;
}

std::vector<const DebugAddress*> AddressIndex()
{
    std::vector<const DebugAddress*> out;
    for (const DebugAddress* a = CurrentDebugStore().first_address; a != nullptr; a = a->next)
        out.push_back(a);
    return out;
}

std::vector<const DebugType*> Types()
{
    std::vector<const DebugType*> out;
    for (const DebugType* t = CurrentDebugStore().first_type; t != nullptr; t = t->next)
        out.push_back(t);
    return out;
}

const DebugSymbol* FindSymbol(const std::string& name)
{
    for (const DebugSymbol* s : SymbolsByName())
        if (s->name == name)
            return s;
    return nullptr;
}

const DebugType* FindType(int32_t number)
{
    // No early return: if a number occurs twice, the later entry in the list wins.
    const DebugType* found = nullptr;
    for (const DebugType* t : Types())
        if (t->number == number)
            found = t;
    return found;
}

std::string Bytes(std::initializer_list<int> bytes)
{
    std::string s;
    for (int b : bytes)
        s += static_cast<char>(b);
    return s;
}

std::string RunTool(const test_support::ScratchDir& dir, const std::string& command)
{
    // EXPECT lets the function go on after a failure and return whatever was written. The
    // redirections bind to the last command of a pipeline or list.
    EXPECT_EQ(std::system((command + " > " + dir.file("run.txt") + " 2>/dev/null").c_str()), 0) << command;
    return dir.read("run.txt");
}

}  // namespace loader_test
