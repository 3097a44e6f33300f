// Frame offsets of locals.
#include "tools/parser/frame_layout.h"

#include <algorithm>
#include <vector>

#include "tools/parser/diagnostics.h"
#include "tools/parser/external_decls.h"
#include "tools/parser/functions.h"
#include "tools/parser/ir_writer_tree.h"
#include "tools/parser/settings.h"
#include "tools/parser/statements.h"

// Gives each local of a function its place in the stack frame, working down from offset 0.
// lay_out_block orders the locals of a block, assigns their offsets, resolves shared storage, and
// then walks the nested statements, which start from the offset it reached. On leaving a block the
// running offset is restored, so sibling blocks reuse the same bytes, while the lowest offset seen
// is kept as the frame size. Both offsets are global and must be 0 before the outermost block is
// laid out.
int32_t frame_offset = 0;
int32_t lowest_frame_offset = 0;

namespace {

void walk(StatementNode* s);

std::vector<SymbolNode*> list_of(SymbolNode* first) {
    std::vector<SymbolNode*> v;
    for (SymbolNode* s = first; s; s = s->next) v.push_back(s);
    return v;
}

SymbolNode* relink(const std::vector<SymbolNode*>& v) {
    for (size_t i = 0; i < v.size(); ++i) v[i]->next = i + 1 < v.size() ? v[i + 1] : nullptr;
    return v.empty() ? nullptr : v[0];
}

bool is_argument(const SymbolNode* s) {
    return s->storage == STORAGE_PARAM || s->storage == STORAGE_REGISTER_PARAM;
}

// Blocks inside a statement marked unreachable are skipped, so their locals get no offsets and
// take no frame space.
void walk_list(StatementNode* s) {
    for (; s; s = s->next_statement)
        if (!(s->flags & STMT_UNREACHABLE)) walk(s);
}

void walk(StatementNode* s) {
    switch (s->kind) {
    case STMT_BLOCK:
        lay_out_block(s);
        break;
    case STMT_IF:
        if (s->body) walk(s->body);
        if (s->alt) walk(s->alt);
        break;
    case STMT_DO:
    case STMT_FOR:
    case STMT_WHILE:
    case STMT_SWITCH:
    case STMT_PLAIN:
    case STMT_COUNTED_LOOP:
        if (s->body) walk(s->body);
        break;
    default:
        break;
    }
}

}  // namespace

// Use counts 2, 5, 2 become 5, 2, 2. Offsets are handed out in this order, so the most used locals
// lie nearest the frame pointer.
void sort_locals_by_use(StatementNode* block) {
    if (parser_settings.s) return;
    std::vector<SymbolNode*> v = list_of(block->locals);
    // A stable bubble sort: equal counts keep their order.
    for (size_t pass = 0; pass + 1 < v.size(); ++pass)
        for (size_t i = 0; i + 1 < v.size() - pass; ++i)
            if (v[i]->use_count < v[i + 1]->use_count) std::swap(v[i], v[i + 1]);
    block->locals = relink(v);
}

void lay_out_block(StatementNode* block) {
    int32_t saved = frame_offset;
    // Offset of one spare byte left by alignment, or 0 for none; a real hole is always below 0.
    int32_t hole = 0;
    if (block->locals) sort_locals_by_use(block);
    bool packed = (function_space & SPACE_PACKED) != 0;
    for (SymbolNode* s = block->locals; s; s = s->next) {
        if (!(s->flags & SYM_DECLARED)) {
            DiagnosticPosition p;
            p.line = s->line;
            p.column = s->column;
            report_diagnostic_at(p, format_message("%.*s undefined", symbol_name(s)));
        } else if (!(s->flags & (SYM_USED | SYM_LAST_ENUM)) || (s->flags & SYM_INLINE_ACTIVE)) {
            // A local that takes no storage is turned into an extern, which keeps it out of the
            // frame.
            if (s->storage == STORAGE_AUTO || s->storage == STORAGE_REGISTER)
                s->storage = STORAGE_EXTERN;
        } else {
            if (s->storage == STORAGE_REGISTER) s->storage = STORAGE_AUTO;
            if (s->storage == STORAGE_AUTO) {
                object_size_fits(s);
                int32_t size = type_size(s->type);
                if (hole != 0 && size == 1) {
                    s->value = hole;
                    hole = 0;
                } else {
                    frame_offset -= size;
                    if (parser_settings.b && (frame_offset & 1) &&
                        ((!packed && type_needs_even_alignment(s->type)) ||
                         ((s->flags & SYM_EMITTED) && size >= 2))) {
                        --frame_offset;
                        // With a byte at -1, a 2-byte aligned local would land on -3 and moves to
                        // -4; byte -2 stays free and the next 1-byte local takes it.
                        hole = frame_offset + size;
                    }
                    s->value = frame_offset;
                }
            } else if (s->storage == STORAGE_EXTERN) {
                defer_local_extern(s);
            } else if (s->storage == STORAGE_STATIC && !(s->flags & SYM_EMITTED) &&
                       !(s->type && s->type->kind == TK_FUNCTION)) {
                write_pending_space_names();
                write_data_start(s);
                write_reserve(uint32_t(type_size(s->type)));
                write_data_end();
                // The flag keeps the data of a block-level static from being written a second
                // time.
                s->flags |= SYM_EMITTED;
            }
        }
        s->flags |= SYM_LAID_OUT;
    }
    // A second pass, because the representative may come later in the same list and has its final
    // offset only after the first pass.
    for (SymbolNode* s = block->locals; s; s = s->next) {
        if (s->storage != STORAGE_SHARED || !s->shared_with) continue;
        SymbolNode* o = s->shared_with;
        if (o->storage == STORAGE_REGISTER_PARAM) {
            s->storage = STORAGE_REGISTER;
            s->value = 0;
        } else {
            s->storage = o->storage;
            s->value = o->value;
            s->flags |= (o->flags & SYM_LAST_ENUM) | SYM_SHARED_STORAGE;
        }
        s->space = o->space;
    }
    if (frame_offset != saved && frame_offset < lowest_frame_offset) lowest_frame_offset = frame_offset;
    if (!parser_settings.s) {
        std::vector<SymbolNode*> others, arguments;
        for (SymbolNode* s = block->locals; s; s = s->next)
            (is_argument(s) ? arguments : others).push_back(s);
        // Arguments go last, by falling offset. Sharing is already resolved, so a local placed on
        // a parameter's storage is sorted among them.
        std::stable_sort(arguments.begin(), arguments.end(),
                         [](const SymbolNode* a, const SymbolNode* b) { return a->value > b->value; });
        others.insert(others.end(), arguments.begin(), arguments.end());
        block->locals = relink(others);
    }
    walk_list(block->body);
    frame_offset = saved;
}

void lay_out_function(StatementNode* body) {
    if (body) lay_out_block(body);
}

void reset_frame_layout() {
    frame_offset = 0;
    lowest_frame_offset = 0;
}
