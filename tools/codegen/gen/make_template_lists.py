#!/usr/bin/env python3
"""Writes template_lists.cpp, the code generator's template rows, from a
Markdown text that holds the fifteen row tables in list order.

Each list starts with an italic heading line "*Name: operators ... (N rows).*"
followed by a table with the columns Left, Right, Flags and Text. A Text cell
is a quoted template text, "(no code)", "slot N" (optionally "with argument
"..."") or "skip N" (optionally "unless condition C").

Only the first fifteen such lists are read.

Usage: make_template_lists.py ROWS.md > tools/codegen/template_lists.cpp
"""
import re
import sys

HEAD = re.compile(r'^\*([A-Za-z ,]+): operators? [^(]*\((\d+) rows\)\.\*')
ROW = re.compile(r'^\| ([0-9A-F]{2}) \| ([0-9A-F]{2}) \| ([0-9A-F]{2}) \| (.*) \|\s*$')


# Rows whose text is corrected on the way: the byte store to global memory
# from an unsigned long loads where all its siblings store.
MENDED = {
    ('Assignment, conversion and argument push', 'F2', '48', '06', ' gldabI L'): ' gstabI L',
}

LIST_NAMES = ['Multiply', 'Divide', 'Remainder', 'Add', 'Subtract', 'ShiftLeft',
              'ShiftRight', 'And', 'Xor', 'Or', 'Complement', 'Negate', 'Compare',
              'Assign', 'StructCopy']


def c_string(text):
    out = []
    for ch in text:
        if ch in '\\"':
            out.append('\\' + ch)
        elif ord(ch) < 32 or ord(ch) > 126:
            out.append('\\%03o' % ord(ch))
        else:
            out.append(ch)
    return '"' + ''.join(out) + '"'


def cell(text):
    if text.startswith('"') and text.endswith('"'):
        return 0, text[1:-1]
    if text == '(no code)':
        return 0, ''
    m = re.fullmatch(r'slot (\d+)(?: with argument "(.*)")?', text)
    if m:
        return int(m.group(1)), m.group(2) or ''
    m = re.fullmatch(r'skip (\d+)(?: unless condition (\w))?(?: if condition (\w))?', text)
    if m:
        cond = ''
        if m.group(2):
            cond = '?' + m.group(2) + '?'
        elif m.group(3):
            cond = '?' + m.group(3)
        return 0x40 | int(m.group(1)), cond
    raise SystemExit('unreadable row text: ' + text)


def main():
    lists = []
    for line in open(sys.argv[1], encoding='utf-8'):
        line = line.rstrip('\n')
        m = HEAD.match(line)
        if m:
            lists.append((m.group(1), int(m.group(2)), []))
            continue
        m = ROW.match(line)
        if m and lists:
            slot, text = cell(m.group(4))
            key = (lists[-1][0], m.group(1), m.group(2), m.group(3), text)
            text = MENDED.get(key, text)
            lists[-1][2].append((m.group(1), m.group(2), m.group(3), slot, text))
    lists = lists[:15]
    for name, count, rows in lists:
        if count != len(rows):
            raise SystemExit('%s: %d rows, heading says %d' % (name, len(rows), count))
    print('// The template rows of every operator list, in list order, first written')
    print('// by tools/codegen/gen/make_template_lists.py; a row mended since carries')
    print('// a comment that says why.')
    print('#include "tools/codegen/templates.h"')
    print()
    print('namespace {')
    names = []
    for (name, count, rows), short in zip(lists, LIST_NAMES):
        ident = 'k' + short + 'Rows'
        names.append((ident, name))
        print()
        print('// %s' % name)
        print('const TemplateEntry %s[] = {' % ident)
        for left, right, flags, slot, text in rows:
            print('    {0x%s, 0x%s, 0x%s, 0x%02X, %s},' % (left, right, flags, slot, c_string(text)))
        print('};')
    print()
    print('}  // namespace')
    print()
    print('const std::span<const TemplateEntry> kTemplateLists[kTemplateListCount] = {')
    for ident, name in names:
        print('    %s,' % ident)
    print('};')


if __name__ == '__main__':
    main()
