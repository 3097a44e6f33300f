/*
 * Holds the object records, debug information and loader state of two stores; the accessors work
 * on the one that store_context selects. Object records are linked cheaply while they arrive in
 * order and are sorted on rewind if they did not. Debug lines, symbols and addresses live in pools
 * and are joined into sorted lists by pointers, so a pool must keep its entries in place as it
 * grows. Running out of memory while storing is reported as false, and a test seam shared by both
 * stores can force it.
 */
#include "bdmpod/loaders/stores.h"

#include <algorithm>
#include <new>

#include "bdmpod/core/strings.h"
#include "bdmpod/loaders/loader_common.h"
#include "bdmpod/loaders/loader_trace.h"
#include "bdmpod/loaders/type_names.h"

namespace bdmpod::loaders {

namespace {

// The records are owned through raw pointers, in one of two forms. In order, they hang on `first`
// by their `next` links and the index is empty. While unordered, the index owns them, `first` and
// `last` only mirror its ends, and the `next` links must not be followed. RewindObjectRecords
// turns the second form back into the first.
struct ObjectStore {
    ObjectRecord* first = nullptr;
    ObjectRecord* last = nullptr;
    ObjectRecord* cursor = nullptr;
    bool unordered = false;
    // While the store is unordered it lists every record.
    std::vector<ObjectRecord*> sort_index;
    // Putting or clearing records does not change these two counts; they hold what their setters
    // were given until ResetStores sets them to 0.
    int32_t record_count = 0;
    int32_t byte_count = 0;
};

struct LoaderState {
    uint16_t record_length = 0;
    uint32_t record_address = 0;
    RecordData record_data{};
    std::string format_name;
    std::string error_text;
    std::string load_file_name;
    uint8_t load_error = 0;
    // Both checksum tests are skipped from the start; a host that wants them must set the value to
    // 0.
    uint8_t skip_srecord_checksum = 1;
    uint8_t skip_intel_hex_checksum = 1;
};

struct Store {
    ObjectStore objects;
    DebugStore debug;
    LoaderState state;
};

uint8_t store_context = 1;
Store stores[2];
int failing_allocations = 0;
int allocations_before_failing = 0;
uint32_t file_limit = kMaxSourceFiles;
uint32_t line_limit = kMaxLines;
uint32_t symbol_limit = kMaxSymbols;

Store& current() { return stores[store_context == 2 ? 1 : 0]; }
ObjectStore& objects() { return current().objects; }
DebugStore& debug() { return current().debug; }
LoaderState& state() { return current().state; }

// Store A traces when both switches are on, store B with the first alone.
bool traces() { return TraceEnabled() && (store_context == 2 || StoreTraceEnabled()); }

// False when the test seam makes this allocation fail.
bool may_allocate()
{
    // Lets the set number of allocations pass, then fails the set number, then lets the rest
    // through. With 2 to fail after 3, calls one to three succeed, four and five fail, and six
    // succeeds.
    if (failing_allocations > 0 && allocations_before_failing > 0) {
        --allocations_before_failing;
        return true;
    }
    if (failing_allocations > 0) {
        --failing_allocations;
        return false;
    }
    return true;
}

void trace_bytes(std::string_view label, std::span<const uint8_t> bytes)
{
    TraceText(label);
    for (uint8_t b : bytes)
        TraceText(ByteToHex(b));
    TraceLine(".");
}

// Deletes through the index or through the links, never both: a filled index lists every record,
// while the links are then incomplete. The two counts stay as they were.
void free_object_records(ObjectStore& s)
{
    if (!s.sort_index.empty()) {
        for (ObjectRecord* r : s.sort_index)
            delete r;
    } else {
        for (ObjectRecord* r = s.first; r != nullptr;) {
            ObjectRecord* next = r->next;
            delete r;
            r = next;
        }
    }
    std::vector<ObjectRecord*>().swap(s.sort_index);
    s.first = s.last = s.cursor = nullptr;
    s.unordered = false;
}

// Finger insertion into a doubly linked list ordered by `key`.
template <class Node, class Less, class Greater>
void finger_insert(Node*& first, Node*& last, Node*& finger, Node* node, Less less, Greater greater)
{
    // The search starts at the node inserted last, so input that is nearly sorted needs few steps.
    // The new node must come with null links, since the ends of the list are not written. Equal
    // keys land by direction: with 10, 20, 30 and the finger at 30, a new 20 goes after the old
    // one; with the finger at 10 it goes before it.
    if (first == nullptr) {
        first = last = finger = node;
        return;
    }
    if (less(node, finger)) {
        Node* e = finger;
        while (e != nullptr && less(node, e))
            e = e->prev;
        if (e == nullptr) {
            node->next = first;
            first->prev = node;
            first = node;
        } else {
            node->prev = e;
            node->next = e->next;
            if (e->next != nullptr)
                e->next->prev = node;
            else
                last = node;
            e->next = node;
        }
    } else {
        Node* e = finger;
        while (e != nullptr && greater(node, e))
            e = e->next;
        if (e == nullptr) {
            node->prev = last;
            last->next = node;
            last = node;
        } else {
            node->next = e;
            node->prev = e->prev;
            if (e->prev != nullptr)
                e->prev->next = node;
            else
                first = node;
            e->prev = node;
        }
    }
    finger = node;
}

// Scope sizes compare as signed 32-bit differences.
int32_t scope_size(const DebugSymbol& s)
{
    // The subtraction is done unsigned so it cannot overflow. A scope from 0 to -1 gives -1,
    // smaller than a scope of one address, which gives 0.
    return static_cast<int32_t>(static_cast<uint32_t>(s.scope_end) - static_cast<uint32_t>(s.scope_start));
}

// The new symbol joins the chain that `head` heads; the closing trace line.
std::string join_chain(DebugStore& d, DebugSymbol* head, DebugSymbol* symbol, bool towards_front)
{
    int32_t size = scope_size(*symbol);
    DebugSymbol* before = nullptr;
    DebugSymbol* e = head;
    while (e != nullptr && scope_size(*e) <= size) {
        before = e;
        e = e->same_name_next;
    }
    if (e == head) {
        // The new symbol takes the head's place in the name list.
        symbol->prev_by_name = head->prev_by_name;
        symbol->next_by_name = head->next_by_name;
        if (head->prev_by_name != nullptr)
            head->prev_by_name->next_by_name = symbol;
        else
            d.first_symbol = symbol;
        if (head->next_by_name != nullptr)
            head->next_by_name->prev_by_name = symbol;
        else
            d.last_symbol = symbol;
        // The old head can now be reached only through the chain. Its name links are cleared and
        // the finger moves to the new head, because a search starting from the old one would find
        // no neighbours.
        head->prev_by_name = head->next_by_name = nullptr;
        symbol->same_name_next = head;
        d.symbol_finger = symbol;
        return towards_front ? "Success1." : "Success3.";
    }
    // The loop took at least one step to get here, so `before` is not null. The head keeps its
    // place in the list, and the finger can stay where it is.
    before->same_name_next = symbol;
    symbol->same_name_next = e;
    if (e != nullptr)
        return towards_front ? "Success1." : "Success3.";
    return towards_front ? "Success2." : "Success4.";
}

// Links a symbol into the list sorted by name and returns the closing trace text. The search runs
// from the finger backwards for a smaller name and forwards otherwise. An equal name goes to
// join_chain instead, so each name stands in the list once. The finger must point at a listed
// symbol whenever the list is not empty.
std::string place_by_name(DebugStore& d, DebugSymbol* symbol)
{
    if (d.first_symbol == nullptr) {
        d.first_symbol = d.last_symbol = d.symbol_finger = symbol;
        return "Success6. First symbol created.";
    }
    const std::string& name = symbol->name;
    DebugSymbol* f = d.symbol_finger;
    if (name.compare(f->name) < 0) {
        DebugSymbol* e = f;
        while (e != nullptr && name.compare(e->name) < 0)
            e = e->prev_by_name;
        if (e == nullptr) {
            symbol->next_by_name = d.first_symbol;
            d.first_symbol->prev_by_name = symbol;
            d.first_symbol = symbol;
        } else if (e->name == name) {
            return join_chain(d, e, symbol, true);
        } else {
            symbol->prev_by_name = e;
            symbol->next_by_name = e->next_by_name;
            if (e->next_by_name != nullptr)
                e->next_by_name->prev_by_name = symbol;
            else
                d.last_symbol = symbol;
            e->next_by_name = symbol;
        }
    } else {
        DebugSymbol* e = f;
        while (e != nullptr && name.compare(e->name) > 0)
            e = e->next_by_name;
        if (e == nullptr) {
            symbol->prev_by_name = d.last_symbol;
            d.last_symbol->next_by_name = symbol;
            d.last_symbol = symbol;
        } else if (e->name == name) {
            return join_chain(d, e, symbol, false);
        } else {
            symbol->next_by_name = e;
            symbol->prev_by_name = e->prev_by_name;
            if (e->prev_by_name != nullptr)
                e->prev_by_name->next_by_name = symbol;
            else
                d.first_symbol = symbol;
            e->prev_by_name = symbol;
        }
    }
    d.symbol_finger = symbol;
    return "Success5.";
}

}  // namespace

uint8_t GetStoreContext() { return store_context; }
void SetStoreContextForTest(uint8_t context) { store_context = context; }

// ---------------------------------------------------------------- objects

bool PutObjectRecord(int32_t address, std::span<const uint8_t> data)
{
    ObjectStore& s = objects();
    bool tr = traces();
    if (tr)
        TraceEnter("PUT_OBJECT_RECORD: Loading binary records into PC memory...");
    auto fail = [&] {
        if (tr) {
            TraceLine("Error - During Memory Allocation of object_record_new.");
            TraceLeave();
        }
        return false;
    };
    // The record keeps its length in 16 bits, so 65535 bytes is the most it can hold; more is
    // refused in the same way as a failed allocation.
    if (data.size() > 0xFFFF)
        return fail();
    ObjectRecord* record = nullptr;
    try {
        if (!may_allocate())
            return fail();
        auto made = std::make_unique<ObjectRecord>();
        made->address = address;
        made->length = static_cast<uint16_t>(data.size());
        made->data.assign(data.begin(), data.end());
        // Room in the sort index first, so linking cannot fail half-way.
        bool in_order = s.first == nullptr ||
                        (!s.unordered && (address <= s.first->address || address >= s.last->address));
        // Only an address strictly between the first and the last, or any record once the store is
        // unordered, needs the index. On the first such record the whole list has to move into it,
        // so the list is counted to reserve room for all of them and the new one.
        if (!in_order) {
            size_t listed = s.sort_index.size();
            if (listed == 0)
                for (ObjectRecord* r = s.first; r != nullptr; r = r->next)
                    ++listed;
            s.sort_index.reserve(listed + 1);
        }
        // From here on the record is a raw pointer that the store has to free, which
        // free_object_records does.
        record = made.release();
    } catch (const std::bad_alloc&) {
        return fail();
    }
    if (tr) {
        TraceLine("Object Record: Address = $" + LongToHex(static_cast<uint32_t>(address)));
        TraceLine("Object Record: Length = $" + LongToHex(record->length));
        if (record->length != 0)
            trace_bytes("Object Record: Data Bytes = $", record->data);
    }
    if (s.first == nullptr) {
        s.first = s.last = record;
        s.unordered = false;
    } else if (!s.unordered) {
        // A record with the first address goes ahead of it, one with the last address behind it.
        // After 100 and 200, a 150 fits neither end and makes the store unordered.
        if (address <= s.first->address) {
            record->next = s.first;
            s.first = record;
        } else if (address >= s.last->address) {
            s.last->next = record;
            s.last = record;
        } else {
            s.unordered = true;
        }
    }
    if (s.unordered) {
        // The index is empty only at the change to unordered; the records linked so far are then
        // taken over in list order, ahead of the new one.
        if (s.sort_index.empty())
            for (ObjectRecord* r = s.first; r != nullptr; r = r->next)
                s.sort_index.push_back(r);
        s.sort_index.push_back(record);
        s.first = s.sort_index.front();
        s.last = s.sort_index.back();
    }
    if (tr) {
        TraceLine("Success.");
        TraceLeave();
    }
    return true;
}

// Must run before the records are read, since putting them does not set the cursor. An unordered
// store is sorted here once, however many records came out of order; records with the same address
// keep the order they had in the index.
void RewindObjectRecords()
{
    ObjectStore& s = objects();
    if (s.unordered) {
        std::stable_sort(s.sort_index.begin(), s.sort_index.end(),
                         [](const ObjectRecord* a, const ObjectRecord* b) { return a->address < b->address; });
        s.unordered = false;
        // The links from before the sort are stale, so each one is written anew, and the last
        // becomes null to end the walk.
        for (size_t i = 0; i < s.sort_index.size(); ++i)
            s.sort_index[i]->next = i + 1 < s.sort_index.size() ? s.sort_index[i + 1] : nullptr;
        s.first = s.sort_index.front();
        s.last = s.sort_index.back();
        // The list owns the records again. The index must be empty, or the next record out of
        // order would be added to a stale one.
        s.sort_index.clear();
    }
    s.cursor = s.first;
}

bool NextObjectRecord(int32_t& address, uint16_t& length, std::span<uint8_t> buffer)
{
    ObjectStore& s = objects();
    if (s.cursor == nullptr)
        return false;
    address = s.cursor->address;
    length = s.cursor->length;
    // A short buffer gets only the first bytes, but `length` still tells the full size: a buffer
    // of 16 for a record of 32 receives 16 bytes and the length 32. The caller has to compare the
    // two.
    std::copy_n(s.cursor->data.begin(), std::min(buffer.size(), s.cursor->data.size()), buffer.begin());
    s.cursor = s.cursor->next;
    return true;
}

void ClearObjectRecords() { free_object_records(objects()); }
int32_t GetObjectRecordCount() { return objects().record_count; }
void SetObjectRecordCount(int32_t count) { objects().record_count = count; }
int32_t GetObjectByteCount() { return objects().byte_count; }
void SetObjectByteCount(int32_t count) { objects().byte_count = count; }

// ------------------------------------------------------- debug information

const DebugStore& CurrentDebugStore() { return debug(); }

namespace {

// The type record and its more record, not yet linked; null when memory ran
// out (traced).
DebugType* make_type(bool tr, const std::string& name, int32_t number, int32_t type_code,
                     std::span<const uint8_t> bytes, std::unique_ptr<DebugMoreRecord>& more)
{
    DebugStore& d = debug();
    if (tr) {
        TraceLine("Debug Type: Name = " + name);
        TraceLine("Debug Type: Type = $" + LongToHex(static_cast<uint32_t>(type_code)) + "(" +
                  TypeCodeName(static_cast<uint16_t>(type_code)) + ")");
        TraceLine("Debug Type: Number = $" + LongToHex(static_cast<uint32_t>(number)));
        TraceLine("Debug Type: More Length = $" + LongToHex(static_cast<uint32_t>(bytes.size())));
        if (!bytes.empty())
            trace_bytes("Debug Type: More Bytes = $", bytes);
    }
    // The type and its more record each ask may_allocate once, even when there are no bytes, so a
    // test that counts allocations must reckon with two for each type.
    if (bytes.size() > kMoreBytesMax || !may_allocate()) {
        if (tr)
            TraceLine("Error - During Memory Allocation of debug_type_new.");
        return nullptr;
    }
    if (!may_allocate()) {
        if (tr)
            TraceLine("Error - During Memory Allocation of debug_more_new.");
        return nullptr;
    }
    // The more record is filled before the pool grows, so running out of memory here leaves no
    // entry in the pool.
    more = std::make_unique<DebugMoreRecord>();
    more->length = static_cast<uint16_t>(bytes.size());
    more->bytes.assign(bytes.begin(), bytes.end());
    DebugType& t = d.type_pool.emplace_back();
    t.number = number;
    t.type_code = type_code;
    t.name = ShortString(name);
    return &t;
}

void link_type(bool tr, DebugType* t)
{
    DebugStore& d = debug();
    if (d.first_type == nullptr) {
        d.first_type = t;
        if (tr)
            TraceLine("Note - This is the first created debug type record.");
    } else {
        d.last_type->next = t;
    }
    d.last_type = t;
}

// The common body of PutDebugType and PutDebugTypeEx; `parts` is null for the first, and then only
// the raw bytes are kept. Types are appended in the order they arrive, and a number already in use
// is not looked for.
bool put_type(const std::string& name, int32_t number, int32_t type_code, std::span<const uint8_t> bytes,
              const DebugTypeParts* parts)
{
    bool tr = traces();
    if (tr)
        TraceEnter("PUT_DEBUG_TYPE:");
    bool stored = false;
    try {
        std::unique_ptr<DebugMoreRecord> more;
        DebugType* t = make_type(tr, name, number, type_code, bytes, more);
        if (t != nullptr) {
            try {
                if (parts != nullptr) {
                    DebugMoreRecord& m = *more;
                    m.byte_size = static_cast<uint32_t>(parts->byte_size);
                    // The type code decides which parts are copied; the others given are ignored.
                    // A code not listed here keeps the byte size alone, while 'n' and 'T' set it
                    // back to 0.
                    switch (type_code) {
                    case 'N':
                        m.enum_values = parts->enum_values;
                        m.names = parts->names;
                        break;
                    case 'Z':
                        m.element_type = static_cast<uint32_t>(parts->element_type);
                        m.member_types = parts->member_types;
                        m.dimension_flags = parts->dimension_flags;
                        m.names = parts->names;
                        m.total_size = static_cast<uint32_t>(parts->total_size);
                        break;
                    case 'S':
                        m.names = parts->names;
                        m.member_types = parts->member_types;
                        m.member_data = parts->member_data;
                        break;
                    case 'U':
                        m.names = parts->names;
                        m.member_types = parts->member_types;
                        break;
                    case 'O':
                    case 'P':
                        m.referenced_type = static_cast<uint32_t>(parts->referenced_type);
                        break;
                    case 'n':
                    case 'T':
                        m.referenced_type = static_cast<uint32_t>(parts->referenced_type);
                        m.byte_size = 0;
                        break;
                    case 'X':
                        m.procedure_value = static_cast<uint32_t>(parts->procedure_value);
                        break;
                    default:
                        break;
                    }
                    // These two codes count as a third allocation for the test seam.
                    if ((type_code == 'N' || type_code == 'Z') && !may_allocate())
                        throw std::bad_alloc();
                }
                // The type is linked only after its parts are copied, so a failure while copying
                // cannot leave a half-filled type in the list.
                t->more = std::move(more);
                link_type(tr, t);
                stored = true;
            } catch (const std::bad_alloc&) {
                // The type that failed is the last entry of the pool, and nothing points to it
                // yet, so it can simply be taken off.
                debug().type_pool.pop_back();
                PrintMessageLine("ERROR - Out of Memory");
            }
        }
    } catch (const std::bad_alloc&) {
        if (tr)
            TraceLine("Error - During Memory Allocation of debug_type_new.");
    }
    if (tr) {
        if (stored)
            TraceLine("Success.");
        TraceLeave();
    }
    return stored;
}

}  // namespace

bool PutDebugType(const std::string& name, int32_t number, int32_t type_code, std::span<const uint8_t> bytes)
{
    return put_type(name, number, type_code, bytes, nullptr);
}

bool PutDebugTypeEx(const std::string& name, int32_t number, int32_t type_code, std::span<const uint8_t> bytes,
                    const DebugTypeParts& parts)
{
    return put_type(name, number, type_code, bytes, &parts);
}

// Appends a name whose file number is its position counted from 1. A name put twice takes two
// numbers, which keeps a loader's own numbering in step. Slashes become backslashes, so
// "src/main.c" is kept as "src\main.c". The limit and a lack of memory both return false.
bool PutDebugFile(const std::string& name)
{
    DebugStore& d = debug();
    bool tr = traces();
    if (tr) {
        TraceEnter("PUT_DEBUG_FILE: Get source filename...");
        TraceLine("Debug Filename: Filename = " + name);
    }
    bool stored = false;
    if (d.files.size() < file_limit) {
        try {
            if (!may_allocate())
                throw std::bad_alloc();
            std::string kept = ShortString(name);
            std::replace(kept.begin(), kept.end(), '/', '\\');
            d.files.push_back(std::move(kept));
            stored = true;
        } catch (const std::bad_alloc&) {
        }
    }
    if (tr) {
        if (stored) {
            TraceLine("Debug Filename: Index = $" + LongToHex(static_cast<uint32_t>(d.files.size())));
            TraceLine("Success.");
        } else {
            TraceLine("Error during debug_file_new memory allocation.");
        }
        TraceLeave();
    }
    return stored;
}

bool PutDebugLine(uint32_t address, int32_t file_number, int32_t line_number)
{
    DebugStore& d = debug();
    bool tr = traces();
    if (tr) {
        TraceEnter("PUT_DEBUG_LINE: Source level Debug - Line number information.");
        TraceLine("Debug Line: File Number = $" + LongToHex(static_cast<uint32_t>(file_number)));
        TraceLine("Debug Line: Line Number = $" + LongToHex(static_cast<uint32_t>(line_number)));
        TraceLine("Debug Line: Address = $" + LongToHex(address));
    }
    auto leave = [&](std::string_view text, bool result) {
        if (tr) {
            TraceLine(text);
            TraceLeave();
        }
        return result;
    };
    // The sum is made in 64 bits, so it cannot wrap at the highest limit. The flag lets
    // GetLineLimitReached tell a full store from a lack of memory, and it stays set until
    // ResetStores.
    if (d.line_count + 1ULL > line_limit) {
        d.line_limit_reached = 1;
        return leave("Attempted to load too many Lines.", false);
    }
    DebugLine* line;
    try {
        if (!may_allocate())
            throw std::bad_alloc();
        line = &d.line_pool.emplace_back();
    } catch (const std::bad_alloc&) {
        return leave("Error during debug_line_new memory allocation.", false);
    }
    line->file_number = file_number;
    line->line_number = line_number;
    line->address = address;
    // This has to be read before the insertion, which sets first_line.
    bool first = d.first_line == nullptr;
    ++d.line_count;
    finger_insert(
        d.first_line, d.last_line, d.line_finger, line,
        [](const DebugLine* a, const DebugLine* b) { return LessUnsigned(a->address, b->address); },
        [](const DebugLine* a, const DebugLine* b) { return GreaterUnsigned(a->address, b->address); });
    return leave(first ? "Success. Note - This is the first source line record." : "Success.", true);
}

// Takes over `more` and `extra_info`; when the put fails they are freed with the call. The symbol
// enters only the name list here, and a loader that wants it found by address passes GetLastSymbol
// to PutDebugAddress.
bool PutDebugSymbol(uint8_t attribute, uint8_t class_byte, int32_t type_number, std::unique_ptr<DebugMoreRecord> more,
                    int32_t scope_start, int32_t scope_end, int32_t address, const std::vector<LocationRange>& locations,
                    const std::string& name, std::unique_ptr<ExtraInfoItem> extra_info)
{
    DebugStore& d = debug();
    bool tr = traces();
    if (tr) {
        TraceEnter("PUT_DEBUG_SYMBOL: Symbols/Variables/Procedures");
        TraceLine("Debug Symbol : Name = " + name);
        TraceLine("Debug Symbol : Address = $" + LongToHex(static_cast<uint32_t>(address)));
        TraceLine("Debug Symbol : Type = $" + WordToHex(static_cast<uint16_t>(type_number)) + "(" +
                  TypeCodeName(static_cast<uint16_t>(type_number)) + ")");
        std::string attribute_name;
        AttributeName(attribute, attribute_name);
        TraceLine("Debug Symbol : Attribute = $" + ByteToHex(attribute) + "(" + attribute_name + ")");
        TraceLine("Debug Symbol : Scope = $" + LongToHex(static_cast<uint32_t>(scope_start)) + "-$" +
                  LongToHex(static_cast<uint32_t>(scope_end)) + "(Not Necessarily Finalized)");
        if (more != nullptr) {
            TraceLine("Debug Symbol: More Length = $" + LongToHex(more->length));
            if (more->length != 0)
                trace_bytes("Debug Type: More Bytes = $", more->bytes);
        } else {
            TraceLine("Debug Symbol : More Length = 0");
            TraceLine("Debug Symbol : More = NIL");
        }
        if (extra_info == nullptr) {
            TraceLine("Debug Symbol : ExtraInfo Length = 0");
            TraceLine("Debug Symbol : ExtraInfo = NIL");
        }
        for (const ExtraInfoItem* e = extra_info.get(); e != nullptr; e = e->next.get()) {
            TraceLine("Debug Symbol: ExtraInfo Length = $" + WordToHex(static_cast<uint16_t>(e->bytes.size())));
            TraceLine("Debug Symbol: ExtraInfo Type = $" + WordToHex(e->kind));
            if (!e->bytes.empty())
                trace_bytes("Debug Type: ExtraInfo Bytes = $", e->bytes);
        }
    }
    auto leave = [&](std::string_view text, bool result) {
        if (tr) {
            TraceLine(text);
            TraceLeave();
        }
        return result;
    };
    // GetLastSymbol still gives the earlier symbol after this refusal, so a caller must go by the
    // returned value before using it.
    if (d.symbol_count + 1ULL > symbol_limit)
        return leave("Attempted to load too many symbols.", false);
    DebugSymbol* s;
    try {
        if (!may_allocate())
            throw std::bad_alloc();
        s = &d.symbol_pool.emplace_back();
        try {
            s->locations = locations;
            s->name = ShortString(name);
        } catch (const std::bad_alloc&) {
            // The entry was added before its name and locations were copied; it is taken off again
            // so that the pool holds no symbol missing from the list and the count.
            d.symbol_pool.pop_back();
            throw;
        }
    } catch (const std::bad_alloc&) {
        d.last_symbol_put = nullptr;
        return leave("Error during debug_symbol_new memory allocation.", false);
    }
    s->attribute = attribute;
    s->class_byte = class_byte;
    s->type_number = type_number;
    s->more = std::move(more);
    s->scope_start = scope_start;
    s->scope_end = scope_end;
    s->address = address;
    s->extra_info = std::move(extra_info);
    d.last_symbol_put = s;
    ++d.symbol_count;
    // The symbol is linked by the call made for this text, so place_by_name has to run even when
    // nothing is traced.
    return leave(place_by_name(d, s), true);
}

// Adds one entry to the list sorted by address. Several symbols may share an address, and each
// gets its own entry. The entry only points at the symbol, which stays owned by the symbol pool.
bool PutDebugAddress(int32_t address, DebugSymbol* symbol)
{
    DebugStore& d = debug();
    bool tr = traces();
    if (tr) {
        TraceEnter("PUT_DEBUG_ADDRESS: Address of symbols (Sorted by address)...");
        TraceLine("Debug Address : $" + LongToHex(static_cast<uint32_t>(address)));
        TraceLine("Debug Name : " + (symbol != nullptr ? symbol->name : std::string()));
        TraceLine("Debug Symbol Record Pointer : " +
                  LongToHex(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(symbol))));
    }
    auto leave = [&](std::string_view text, bool result) {
        if (tr) {
            TraceLine(text);
            TraceLeave();
        }
        return result;
    };
    DebugAddress* entry;
    try {
        if (!may_allocate())
            throw std::bad_alloc();
        entry = &d.address_pool.emplace_back();
    } catch (const std::bad_alloc&) {
        return leave("Error during debug_address_new memory allocation.", false);
    }
    entry->address = address;
    entry->symbol = symbol;
    bool first = d.first_address == nullptr;
    finger_insert(
        d.first_address, d.last_address, d.address_finger, entry,
        [](const DebugAddress* a, const DebugAddress* b) { return a->address < b->address; },
        [](const DebugAddress* a, const DebugAddress* b) { return a->address > b->address; });
    return leave(first ? "Success1. First Address of symbol." : "Success.", true);
}

// Points into the current store's symbol pool, so it must not be used after ResetStores. Null when
// the last put ran out of memory.
DebugSymbol* GetLastSymbol() { return debug().last_symbol_put; }
int32_t GetSourceFileCount() { return static_cast<int32_t>(debug().files.size()); }
uint8_t GetLineLimitReached() { return debug().line_limit_reached; }
uint8_t GetDebugFormatKind() { return debug().debug_format_kind; }
uint8_t GetCompilerKind() { return debug().compiler_kind; }
void SetCompilerKind(uint8_t kind) { debug().compiler_kind = kind; }
uint8_t GetSmallPointerSize() { return debug().small_pointer_size; }
uint8_t GetLargePointerSize() { return debug().large_pointer_size; }
uint8_t GetElfLoaderOption() { return debug().elf_loader_option; }
bool ConfirmSegmentPaging() { return true; }

// The parameter types make the comparison unsigned, so line address 80000000 hexadecimal sorts
// after 7FFFFFFF instead of before 0.
bool LessUnsigned(uint32_t a, uint32_t b) { return a < b; }
bool GreaterUnsigned(uint32_t a, uint32_t b) { return a > b; }

// The count covers calls of may_allocate in either store. With 1 to fail after 2, a PutDebugTypeEx
// of code 'Z' passes its first two and fails at the third, after its parts are copied.
void FailStoreAllocationsForTest(int count, int after)
{
    failing_allocations = count;
    allocations_before_failing = after;
}

// The limits hold for each store separately and are the highest count allowed: with a line limit
// of 2, the third line is refused.
void SetStoreLimitsForTest(uint32_t files, uint32_t lines, uint32_t symbols)
{
    file_limit = files;
    line_limit = lines;
    symbol_limit = symbols;
}

void SetDebugFormatKindForTest(uint8_t kind) { debug().debug_format_kind = kind; }

// ------------------------------------------------------------ loader state

uint16_t GetRecordLength() { return state().record_length; }
void SetRecordLength(uint16_t length) { state().record_length = length; }
uint32_t GetRecordAddress() { return state().record_address; }
void SetRecordAddress(uint32_t address) { state().record_address = address; }
void GetRecordData(RecordData& data) { data = state().record_data; }
void SetRecordData(const RecordData& data) { state().record_data = data; }
void SetFormatName(const std::string& name) { state().format_name = ShortString(name); }
std::string GetFormatName() { return state().format_name; }
std::string GetErrorText() { return state().error_text; }
void SetErrorText(const std::string& text) { state().error_text = ShortString(text); }
std::string GetLoadFileName() { return state().load_file_name; }
// Unlike the format name and the error text, the file name does not go through ShortString, so the
// loaders get the path as it was set.
void SetLoadFileName(const std::string& name) { state().load_file_name = name; }
uint8_t GetLoadError() { return state().load_error; }
void SetLoadError(uint8_t code) { state().load_error = code; }
uint8_t GetSkipSRecordChecksum() { return state().skip_srecord_checksum; }
void SetSkipSRecordChecksum(uint8_t skip) { state().skip_srecord_checksum = skip; }
uint8_t GetSkipIntelHexChecksum() { return state().skip_intel_hex_checksum; }
void SetSkipIntelHexChecksum(uint8_t skip) { state().skip_intel_hex_checksum = skip; }

void ResetStores()
{
    for (Store& s : stores) {
        // The records must be freed one by one, as the store holds raw pointers and overwriting
        // them would lose the memory.
        free_object_records(s.objects);
        s.objects.record_count = s.objects.byte_count = 0;
        // Replacing the debug store ends its pools, so pointers to types, lines, symbols and
        // addresses taken earlier are no longer valid.
        s.debug = DebugStore();
        s.state = LoaderState();
    }
    store_context = 1;
    failing_allocations = allocations_before_failing = 0;
    file_limit = kMaxSourceFiles;
    line_limit = kMaxLines;
    symbol_limit = kMaxSymbols;
}

}  // namespace bdmpod::loaders
