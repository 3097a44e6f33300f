// External declarations, default spaces, the space/section/attribute
// pragmas, "@" placements and the end-of-unit checks of file-level symbols.
#include "tools/parser/external_decls.h"

#include <deque>
#include <string>
#include <unordered_set>
#include <vector>

#include "tools/parser/declarations.h"
#include "tools/parser/diagnostics.h"
#include "tools/parser/expr_tree.h"
#include "tools/parser/functions.h"
#include "tools/parser/initialisers.h"
#include "tools/parser/ir_writer_tree.h"
#include "tools/parser/pragmas.h"
#include "tools/parser/settings.h"
#include "tools/parser/source_files.h"

// Handles everything declared at file level: it parses each declaration, settles it against
// earlier ones of the same name, and passes it on to the alias, function or initialiser code.
// Objects left without an initialiser stay on the identifier list until finish_globals reserves
// their storage, either at a section change or at the end of the unit. Progress is kept in the
// symbol flags: SYM_DECLARED, SYM_FILE_LEVEL and SYM_EMITTED decide what is still to be written.
// Public and extern records come last, each name once, with externs declared inside functions held
// back until the file-level names are known.
bool unit_defines_something = false;
std::string current_const_section;

namespace {

// File-level symbols whose public or extern record has been written, and
// the names those records carry.
std::unordered_set<const SymbolNode*> names_written;
// Local externs wait in symbols of their own, so they can be matched with file-level names only by
// spelling, not by address.
std::unordered_set<std::string> texts_written;

void write_name_once(const SymbolNode* s, unsigned how) {
    if (!names_written.insert(s).second) return;
    texts_written.insert(std::string(symbol_name(s)));
    write_declaration(s, how);
}

// A used local extern declaration waiting for the end of the unit: what its
// extern record needs of the symbol, in nodes that outlive the function.
struct PendingExtern {
    SymbolNode symbol;
    TypeNode function;  // a function: its type, and its result's kind and size
    TypeNode result;
};
// The elements point into themselves (symbol to function, function to result), so they must never
// move; a deque that only grows at its end guarantees that.
std::deque<PendingExtern> pending_externs;
// Stands for the members of a structure result, which the record only sizes.
SymbolNode result_members;

void add_to_debug_list(SymbolNode* s) {
    if (ParserFileRecord* r = current_file_record()) r->symbols.push_back(s);
}

// Writes the user space modifiers not yet written, oldest first.
void emit_space_names() {
    std::vector<SymbolNode*> pending;
    // On a space modifier SYM_DECLARED means its name has been written, which makes repeated calls
    // harmless. The list starts with the newest entry, hence the reverse walk below.
    for (SymbolNode* m = scopes.space_modifiers; m; m = m->next)
        if (!(m->flags & SYM_DECLARED)) pending.push_back(m);
    for (auto it = pending.rbegin(); it != pending.rend(); ++it) {
        write_space_name(symbol_name(*it));
        (*it)->flags |= SYM_DECLARED;
    }
}

// The name's printable text for messages.
std::string_view name_of(const SymbolNode* s) { return symbol_name(s); }

bool is_function(const SymbolNode* s) { return s->type && s->type->kind == TK_FUNCTION; }

}  // namespace

void write_pending_space_names() { emit_space_names(); }

// Reads any run of @ modifiers and const, then a bracket pair with an optional section name
// inside. The kind of bracket selects what the section holds: parentheses set SPACE_FUNCTION,
// square brackets set SPACE_VOLATILE, braces set neither.
void parse_pragma_section() {
    uint16_t word = 0;
    while (true) {
        const Token& m = next_token();
        if (m.code == T_AT) {
            parse_space_modifier(word);
        } else if (m.code == T_CONST) {
            word |= SPACE_CONST;
        } else {
            unget_token();
            break;
        }
    }
    // Cleared so that from here on the bit can only mean that square brackets were used.
    word &= uint16_t(~SPACE_VOLATILE);
    uint16_t closing;
    const Token& open = next_token();
    if (open.code == T_LPAREN) {
        apply_default_space(word, STORAGE_EXTERN, TK_FUNCTION);
        word |= SPACE_FUNCTION;
        closing = T_RPAREN;
    } else if (open.code == T_LBRACKET) {
        apply_default_space(word, STORAGE_EXTERN, 0);
        word |= SPACE_VOLATILE;
        closing = T_RBRACKET;
    } else if (open.code == T_LBRACE) {
        apply_default_space(word, STORAGE_EXTERN, 0);
        closing = T_RBRACE;
    } else {
        unget_token();
        return;
    }
    std::string name;
    const Token& n = next_token();
    // Line and name are taken from the token before expect_token reads further. The name stays
    // empty when no identifier is given.
    int32_t line = n.line;
    if (n.code == T_IDENTIFIER)
        name = n.name->text;
    else
        unget_token();
    expect_token(closing);
    emit_space_names();
    // What has accumulated so far belongs to the old section, so it is written before the section
    // record: waiting objects for square brackets, literals for const. Parentheses or braces
    // without const flush nothing.
    if ((word & SPACE_QUALIFIERS) == SPACE_VOLATILE) {
        finish_globals(false);
    } else if (word & SPACE_CONST) {
        write_literals();
        current_const_section = name;
    }
    if (!parser_settings.an) write_section_pragma(current_source_name(), line, word, name);
}

// Parses an ordinary declaration, but files the result under scopes.attributes, where
// apply_pragma_attribute later finds it by name.
void parse_pragma_attribute() {
    SymbolNode record;
    std::span<const uint16_t> any(kBlockStorage);
    if (!parse_decl_specifiers(record, nullptr)) {
        report_diagnostic("invalid #pragma attribute syntax");
        return;
    }
    (void)any;
    SymbolNode d = copy_declaration(record);
    if (!parse_declarator(d)) {
        report_diagnostic(d.name ? "invalid #pragma attribute syntax" : "missing #pragma attribute name");
        return;
    }
    if (!d.name) {
        report_diagnostic("missing #pragma attribute name");
        return;
    }
    if (find_symbol(d.name, scopes.attributes, nullptr)) {
        report_diagnostic(format_message("duplicate #pragma attribute name %.*s", d.name->text));
        return;
    }
    // An attribute takes effect while its symbol is being declared, so a name that is already
    // declared is refused.
    if (find_symbol(d.name, scopes.identifiers, nullptr)) {
        report_diagnostic(format_message("redeclared #pragma attribute name %.*s", d.name->text));
        return;
    }
    // Later declarations are checked against this type, so its nodes must outlast the current
    // ones.
    pin_type_nodes();
    SymbolNode* a = install_symbol(scopes.attributes, d.name, d.storage, d.type);
    a->space = d.space;
    a->flags = d.flags;
    a->value = d.value;
}

// Walks both types level by level along base and returns null on a match or a message format on a
// conflict. It is not a pure check: at each pointer level the attribute's bits are merged into
// `d`.
const char* check_attribute_type(TypeNode* a, TypeNode* d) {
    while (a && d) {
        if (a->kind == TK_ARRAY || d->kind == TK_ARRAY) {
            // Only the array kind has to agree; the two sizes are not compared.
            if (a->kind != d->kind) return "type mismatch with #pragma attribute for %.*s";
        } else if (a->kind == TK_POINTER || d->kind == TK_POINTER) {
            if (a->kind != d->kind) return "type mismatch with #pragma attribute for %.*s";
            // A size of 0 means that no space was given, so a conflict needs two different
            // explicit ones.
            unsigned sa = a->info & SPACE_SIZE, sd = d->info & SPACE_SIZE;
            if (sa && sd && sa != sd) return "pointer space conflict with #pragma attribute for %.*s";
            d->info |= a->info & 0xFFFF;
        } else if (a->kind != TK_FUNCTION && d->kind != TK_FUNCTION) {
            // The walk ends at the first level where both types are plain, and their kinds are not
            // compared: an attribute on int * also fits char *.
            return nullptr;
        } else {
            if (a->kind != TK_FUNCTION || d->kind != TK_FUNCTION)
                return "type mismatch with #pragma attribute for %.*s";
            const SymbolNode* pa = a->params;
            const SymbolNode* pd = d->params;
            // Parameters are compared only when the attribute has a prototype; the declaration
            // must then have one too.
            if (pa && pa->type) {
                if (!pd || !pd->type) return "missing prototype for #pragma attribute usage";
                while (pd) {
                    // A lone unnamed void with nothing after it marks the end of a parameter list,
                    // and both lists must reach it together.
                    bool d_end = pd->type->kind == TK_VOID && !pd->name && !pd->next;
                    // The attribute's list ran out first: f(int) against f(int, char) passes the
                    // first round and fails here in the second.
                    if (!pa) return "argument mismatch in #pragma attribute for %.*s";
                    bool a_end = pa->type && pa->type->kind == TK_VOID && !pa->name && !pa->next;
                    if (d_end != a_end) return "argument mismatch in #pragma attribute for %.*s";
                    if (d_end) break;
                    if (const char* m = check_attribute_type(pa->type, pd->type)) return m;
                    pa = pa->next;
                    pd = pd->next;
                }
                // The reverse case: the declaration's list ended by null while the attribute still
                // has parameters.
                if (!pd && pa) return "argument mismatch in #pragma attribute for %.*s";
            }
        }
        a = a->base;
        d = d->base;
    }
    return nullptr;
}

// Adds the attribute's space to the symbol only if neither the space size nor the type conflicts;
// a symbol without an attribute is left as it is.
void apply_pragma_attribute(SymbolNode* s) {
    SymbolNode* a = find_symbol(s->name, scopes.attributes, nullptr);
    if (!a) return;
    const char* message = nullptr;
    unsigned sa = a->space & SPACE_SIZE, ss = s->space & SPACE_SIZE;
    if (sa && ss && sa != ss) {
        message = "space conflict with #pragma attribute for %.*s";
    } else {
        message = check_attribute_type(a->type, s->type);
        if (!message) {
            s->space |= a->space;
            return;
        }
    }
    // A static symbol that does not fit the attribute simply goes without it, with no message.
    if (s->storage != STORAGE_STATIC) report_diagnostic(format_message(message, name_of(s)));
}

// Handles what follows the @ of a declaration: either a constant address, or the address of
// another symbol. `declared_space` is the space the declaration itself spelled out, whereas
// s->space may already include a default.
void parse_address_alias(SymbolNode* s, uint16_t declared_space) {
    if (s->flags & SYM_USED) report_diagnostic(format_message("redefined alias %.*s", name_of(s)));
    ExprNode* e = parse_assignment_expr();
    if (!e) {
        report_diagnostic("bad alias expression");
        return;
    }
    int32_t address = 0;
    if (is_int_constant(e)) {
        address = e->u.value;
    } else {
        while (e->op == EOP_CONVERT && e->u.left) e = e->u.left;
        if (e->op == EOP_ADDRESS && e->u.left && e->u.left->is_leaf()) {
            // Clearing LEAF_MEMORY turns the leaf from the object's contents into its address.
            // This is done on a copy, so the parsed tree stays unchanged.
            ExprNode* copy = copy_expr_node(e->u.left);
            copy->u.leaf &= uint8_t(~LEAF_MEMORY);
            copy->type = e->type;
            e = copy;
        }
        if (!e->is_leaf()) {
            report_diagnostic("bad alias expression");
            return;
        }
        SymbolNode* target = (e->u.leaf & LEAF_SYMBOL) ? e->u.symbol : nullptr;
        if (!target) {
            s->value = e->u.value;
            return;
        }
        // A target that itself sits at a fixed address folds to a number: a target at 100 with a
        // leaf value of 2 gives 102.
        if (target->storage == STORAGE_ALIAS && !target->alias_address) {
            address = target->value + e->u.value;
        } else {
            // The target's address is not known as a number here, so the address leaf is kept with
            // the symbol and the choice of space by address below is skipped.
            s->storage = STORAGE_ALIAS;
            pin_expr_nodes();
            s->alias_address = copy_expr_node(e);
            s->flags |= SYM_EMITTED;
            return;
        }
    }
    s->value = address;
    s->storage = STORAGE_ALIAS;
    if (!is_function(s)) {
        // The address picks the space: 80 makes a plain object tiny, unless it is an array or its
        // space size was spelled out; 70000 makes it far in every case; 300 only removes a tiny
        // size, even a declared one.
        if (address >= 0 && address <= 255) {
            if (!(s->type && s->type->kind == TK_ARRAY) && !(declared_space & SPACE_SIZE))
                s->space = uint16_t((s->space & ~SPACE_SIZE) | SPACE_TINY);
        } else if (address >= 65536) {
            s->space = uint16_t((s->space & ~SPACE_SIZE) | SPACE_FAR);
        } else if ((s->space & SPACE_SIZE) == SPACE_TINY) {
            s->space &= uint16_t(~SPACE_SIZE);
        }
    }
    // A far alias gets no data start record and keeps SYM_EMITTED clear. finish_globals reserves
    // nothing for it either way, since it looks only at plain and static storage.
    if ((s->space & SPACE_SIZE) != SPACE_FAR) {
        emit_space_names();
        write_data_start(s);
        s->flags |= SYM_EMITTED;
    }
}

// Parses the specifiers once, then one declarator per round until no comma follows. Each round
// finds or installs the symbol, then continues with an @ address, a function body or an
// initialiser. A function body ends the declaration at once, without a semicolon.
void parse_external_declaration() {
    declared_something = false;
    SymbolNode record;
    std::span<const uint16_t> allowed = parser_settings.c99 ? std::span<const uint16_t>(kFileStorageC99)
                                                            : std::span<const uint16_t>(kFileStorage);
    parse_decl_specifiers(record, &allowed);
    bool implicit = decl_implicit_int;
    bool implicit_reported = false;
    // Kept to recognise an empty declarator: if no name was read and the type is still this one,
    // the declaration consists of specifiers alone, as in a bare struct definition.
    TypeNode* specifier_type = record.type;
    while (true) {
        // Each declarator starts from a fresh copy, so in int *p, q the pointer does not carry
        // over to q.
        SymbolNode n = copy_declaration(record);
        // Read and pushed back only to learn the line where the declarator starts, which a
        // function definition needs.
        const Token& first = next_token();
        int32_t start_line = first.line;
        unget_token();
        if (!parse_declarator(n) && !n.name) {
            if (n.type == specifier_type) break;  // no declarator
        }
        if (implicit && !implicit_reported && parser_settings.warning_level != 0) {
            report_diagnostic("W5implicit int type in global declaration");
            implicit_reported = true;
        }
        if (parser_settings.x && n.space != 0 && n.type) {
            TypeNode** slot = &n.type;
            // For a function, the type that gets its own copy is the result type, not the function
            // type.
            if ((*slot)->kind == TK_FUNCTION) slot = &(*slot)->base;
            if (*slot && (*slot)->kind < TK_STRUCT) *slot = copy_type_node(*slot);
        }
        bool failed = false;
        if (!n.name) {
            report_diagnostic("missing name in declaration");
            // The empty name lets parsing go on; `failed` then leads to a scratch symbol.
            n.name = intern_name("");
            failed = true;
        }
        SymbolNode* s = nullptr;
        SymbolNode* o = failed ? nullptr : find_symbol(n.name, scopes.identifiers, nullptr);
        if (o) {
            if (o->storage == STORAGE_TYPEDEF || n.storage == STORAGE_TYPEDEF) {
                report_diagnostic(format_message("redeclared typedef %.*s", n.name->text));
                failed = true;
            } else if (o->storage == STORAGE_ALIAS || n.storage == STORAGE_ALIAS) {
                report_diagnostic(format_message("redeclared localized %.*s", n.name->text));
                failed = true;
            } else {
                // The first declaration already took over the attribute's pointer spaces, so this
                // one must do the same before types_equal compares the two.
                apply_pragma_attribute(&n);
                bool same = types_equal(o->type, n.type);
                // Static after non-static is an error; the reverse, static int f(); followed by
                // int f();, is accepted.
                if (same && n.storage == STORAGE_STATIC && o->storage != STORAGE_STATIC) same = false;
                if (same && parser_settings.sa &&
                    (o->space & SPACE_QUALIFIERS) != (n.space & SPACE_QUALIFIERS))
                    same = false;
                if (!same) {
                    report_diagnostic(format_message("redeclared external %.*s", n.name->text));
                    failed = true;
                } else if (n.type->kind == TK_FUNCTION && o->type->kind == TK_FUNCTION &&
                           !o->type->params &&
                           (n.storage == STORAGE_EXTERN || n.storage == 0)) {
                    // The earlier declaration had no parameter list, so this one's type and space
                    // replace it, and later uses see the prototype if there is one.
                    apply_default_space(n.space, n.storage, TK_FUNCTION);
                    o->type = n.type;
                    o->space = n.space;
                }
            }
        }
        if (!o && !failed) {
            unsigned storage = n.storage;
            uint16_t space = n.space;
            // Inline is not kept as a storage class: a function becomes storage 0 with the
            // SPACE_INLINE bit, and anything else is reported and loses the specifier.
            if (storage == STORAGE_INLINE) {
                if (n.type->kind == TK_FUNCTION)
                    space |= SPACE_INLINE;
                else
                    report_diagnostic("invalid inline specifier");
                storage = 0;
            }
            s = install_symbol(scopes.identifiers, n.name, storage, n.type);
            s->space = space;
            if (storage != STORAGE_TYPEDEF) {
                // The attribute comes before the default, so that its space is already in place
                // when the default is applied.
                apply_pragma_attribute(s);
                apply_default_space(s->space, storage, s->type->kind);
            }
            s->flags = n.flags | SYM_DECLARED;
            s->value = n.value;
        } else if (o && !failed) {
            // A plain declaration after an extern one turns the symbol into a definition, located
            // at the current line.
            if (o->storage == STORAGE_EXTERN && n.storage == 0) {
                o->storage = 0;
                o->def_line = current_line();
            }
            if (n.storage == STORAGE_INLINE && o->type->kind == TK_FUNCTION) o->space |= SPACE_INLINE;
            merge_declared_type(o, &n);
            merge_space_flags(o, &n);
            o->flags |= SYM_DECLARED;
            s = o;
        } else {
            // A rejected declaration still needs a symbol so that its initialiser or body can be
            // parsed. It goes on a list of its own, out of reach of finish_globals and of later
            // lookups.
            SymbolNode* scratch = nullptr;
            s = install_symbol(scratch, n.name, n.storage == STORAGE_INLINE ? 0 : n.storage, n.type);
            s->next = nullptr;
            s->space = n.space;
            s->flags = n.flags | SYM_DECLARED;
            s->file_link = s;
        }
        if (s->storage != STORAGE_TYPEDEF) s->flags |= SYM_FILE_LEVEL;
        // A static is given a label number once; a redeclaration finds the low 16 bits filled and
        // keeps it.
        if (s->storage == STORAGE_STATIC && (s->value & 0xFFFF) == 0)
            s->value = int32_t(new_label_number());

        const Token& after = next_token();
        if (after.code == T_AT) {
            parse_address_alias(s, n.space);
            add_to_debug_list(s);
        } else {
            unget_token();
            if (s->type && s->type->kind == TK_FUNCTION && s->storage != STORAGE_TYPEDEF) {
                // True means that a body was parsed, so the declaration is complete and the
                // semicolon check below must not run.
                if (parse_function_definition(s, start_line)) {
                    if (specifier_type && specifier_type->kind == TK_FUNCTION)
                        report_diagnostic("invalid function declaration");
                    unit_defines_something = true;
                    add_to_debug_list(s);
                    return;
                }
                // Parameter names without types, as in int f(a, b);, have a meaning only in front
                // of a body.
                if (s->type->params && !s->type->params->type)
                    report_diagnostic("useless argument list");
            } else if (s->storage != STORAGE_TYPEDEF) {
                if (parse_global_initializer(s)) {
                    unit_defines_something = true;
                    add_to_debug_list(s);
                }
                if (pragma_align) s->flags |= SYM_EVEN_ALIGN;
            } else {
                add_to_debug_list(s);
            }
        }
        declared_something = true;
        const Token& sep = next_token();
        if (sep.code == T_COMMA) continue;
        unget_token();
        break;
    }
    // Set for this one check only, then cleared so that later errors do not resume at a semicolon.
    resync_token = T_SEMICOLON;
    expect_token(T_SEMICOLON);
    resync_token = 0;
    // Reached with the flag still false when there was no declarator and nothing parsed before has
    // set it either.
    if (!declared_something) report_diagnostic("incomplete declaration");
}

namespace {

int32_t object_size(const SymbolNode* s) {
    if (!s->type || s->type->kind == TK_VOID) return 0;
    return type_size(s->type);
}

// Picks the objects that may be moved to fill an odd byte: declared, not yet written, of known
// size and exactly one byte long.
bool fills_odd_byte(const SymbolNode* s) {
    return (s->flags & SYM_DECLARED) && !(s->flags & SYM_EMITTED) && !is_function(s) &&
           (s->storage == 0 || s->storage == STORAGE_STATIC) && s->type &&
           !(s->type->kind == TK_ARRAY && s->type->info == 0) && object_size(s) == 1;
}

void report_at(const SymbolNode* s, const std::string& text) {
    if (s->line) {
        DiagnosticPosition p;
        p.line = s->line;
        p.column = s->column;
        report_diagnostic_at(p, text);
    } else {
        report_diagnostic(text);
    }
}

}  // namespace

// With `final` false, only the storage of waiting objects is written, ahead of a section change.
// With `final` true, undefined names are reported as well, and the public and extern records
// follow. SYM_EMITTED keeps an object from being reserved twice across calls.
void finish_globals(bool final) {
    // The file-level part of the identifier list (no function is open here).
    int32_t total = 0;
    for (SymbolNode* s = scopes.identifiers; s; s = s->next) {
        if (!(s->flags & SYM_DECLARED)) {
            if (final) report_at(s, format_message("%.*s undefined", name_of(s)));
            continue;
        }
        if ((s->storage == 0 || s->storage == STORAGE_STATIC) && !(s->flags & SYM_EMITTED) &&
            (s->flags & SYM_FILE_LEVEL)) {
            if (is_function(s)) {
                // A missing body matters only for a static function that is used; other functions
                // may be defined in another unit.
                if (final && (s->flags & SYM_USED) && s->storage == STORAGE_STATIC) {
                    report_diagnostic(format_message("static function %.*s undefined", name_of(s)));
                    s->flags |= SYM_EMITTED;
                }
                continue;
            }
            if (s->type && s->type->kind == TK_ARRAY && s->type->info == 0) {
                report_diagnostic(format_message("array size unknown %.*s", name_of(s)));
                // The pretended size of 1 and SYM_EMITTED keep the same array from being reported
                // again by the second pass or a later call.
                s->type->info = 1;
                s->flags |= SYM_EMITTED;
                continue;
            }
            // Unused statics are dropped only at the end of the unit, when no further use can
            // appear; a section change before that writes them.
            if (final && s->storage == STORAGE_STATIC && !(s->flags & SYM_USED) &&
                !parser_settings.ku) {
                s->flags |= SYM_EMITTED;
                continue;
            }
            int32_t size = object_size(s);
            emit_space_names();
            write_data_start(s);
            write_reserve(uint32_t(size));
            write_data_end();
            total += size;
            s->flags |= SYM_EMITTED;
            // An odd running total would put the next object at an odd offset. With sizes 3, 2, 1
            // the total is 3 after the first, so the one-byte object is pulled forward and the
            // two-byte one starts at 4. An object of size 0 triggers no search.
            if (parser_settings.b && (total & 1) && size != 0) {
                // Move the first later one-byte object right after this one.
                SymbolNode* prev = s;
                for (SymbolNode* c = s->next; c; prev = c, c = c->next)
                    if (fills_odd_byte(c) && (c->flags & SYM_FILE_LEVEL)) {
                        // If the candidate already follows directly, the list stays as it is.
                        // Otherwise it is unlinked and inserted after `s`, where the outer loop
                        // meets it next.
                        if (prev != s) {
                            prev->next = c->next;
                            c->next = s->next;
                            s->next = c;
                            note_symbol_order_changed();
                        }
                        break;
                    }
            }
        }
    }
    if (!final) return;
    // Names come in a second pass, once storage is settled. An extern function that was emitted is
    // written as defined, other externs only if used, and statics get no record.
    for (SymbolNode* s = scopes.identifiers; s; s = s->next) {
        if (!(s->flags & SYM_DECLARED) || !(s->flags & SYM_FILE_LEVEL)) continue;
        if (s->storage == STORAGE_EXTERN) {
            if (is_function(s) && (s->flags & SYM_EMITTED))
                write_name_once(s, 1);
            else if (s->flags & SYM_USED)
                write_name_once(s, 0);
        } else if (s->storage == 0) {
            if (s->type && s->type->kind == TK_ARRAY && s->type->info == 0)
                report_diagnostic(format_message("array %.*s size unknown", name_of(s)));
            else
                write_name_once(s, 1);
        }
    }
    // A name declared extern inside functions is a reference only when the
    // unit neither defines nor declares it at file level, and then once.
    for (PendingExtern& p : pending_externs)
        if (texts_written.insert(std::string(symbol_name(&p.symbol))).second) write_declaration(&p.symbol, 0);
    pending_externs.clear();
}

// Builds a minimal stand-alone declaration: an object is recorded as int whatever its type, and a
// function keeps only the kind of its result, plus the size for a structure or union.
void defer_local_extern(const SymbolNode* s) {
    if (symbol_name(s).empty()) return;
    PendingExtern& p = pending_externs.emplace_back();
    p.symbol.name = s->name;
    p.symbol.space = s->space;
    p.symbol.storage = STORAGE_EXTERN;
    p.symbol.type = basic_type(TK_INT);
    if (s->type && s->type->kind == TK_FUNCTION) {
        const TypeNode* result = without_enum(s->type->base);
        // A function without a result type counts as returning int.
        p.result.kind = result ? result->kind : uint8_t(TK_INT);
        if (result && (result->kind == TK_STRUCT || result->kind == TK_UNION)) {
            p.result.size = type_size(result);
            p.result.members = &result_members;
        }
        p.function.kind = TK_FUNCTION;
        p.function.base = &p.result;
        p.symbol.type = &p.function;
    }
}

// Writes the public records of what is already emitted, possibly before the unit ends. Names
// written here are remembered, so finish_globals does not repeat them. Nothing happens while a
// function is open.
void write_defined_names() {
    if (in_function) return;
    for (SymbolNode* s = scopes.identifiers; s; s = s->next) {
        // All three flags are required, so the masked value is compared with the full mask and not
        // just with zero.
        if ((s->flags & (SYM_DECLARED | SYM_FILE_LEVEL | SYM_EMITTED)) !=
            (SYM_DECLARED | SYM_FILE_LEVEL | SYM_EMITTED))
            continue;
        if (s->storage == 0 || (s->storage == STORAGE_EXTERN && is_function(s))) write_name_once(s, 1);
    }
}

void reset_external_decls() {
    // The set holds symbol addresses; an entry left from an earlier run could suppress the record
    // of a new symbol at the same address.
    names_written.clear();
    texts_written.clear();
    pending_externs.clear();
    reset_space_defaults();
    unit_defines_something = false;
    current_const_section.clear();
}
