// Declaration texts of variables and types, and the conversions of casts
// and sizeof.
#include "debugger/kernel/tests/kernel_fixture.h"

#include "debugger/kernel/debug_tables.h"
#include "debugger/kernel/descriptions.h"
#include "debugger/kernel/type_table.h"
#include "debugger/kernel/value_block.h"

namespace {

// Builds a record for the cases below. The words follow the order of the type's levels, and the
// tag is kept as a plain pointer to a structure in the calling test, which must outlive the
// record.
VariableRecord record(const char* name, uint8_t storageClass, uint32_t type, std::vector<uint32_t> words = {},
                      StructTypeRecord* tag = nullptr)
{
    VariableRecord v;
    v.name = name;
    v.storageClass = storageClass;
    v.type = type;
    v.descriptor.words = std::move(words);
    v.descriptor.tag = tag;
    return v;
}

TEST(Descriptions, DeclarationTexts)
{
    StructTypeRecord point;
    point.tag = "point";
    // The full text keeps the class word and puts two spaces after a basic type without a pointer.
    // The brief text drops "extern", uses one space and adds a bit-field's width, the low byte of
    // its word: 0x0503 gives ":3". A pointer to a function needs parentheses, an array of pointers
    // does not. Pointer word 0 reads @near, 0x40 @far.
    struct Case {
        VariableRecord v;
        const char* full;
        const char* brief;
    } cases[] = {
        {record("buf", SC_FIX, 0xC000000A, {10}), "static unsigned char  buf[10]", "static unsigned char buf[10]"},
        {record("p", SC_FIXEXT, 0x40000018, {0}), "extern int  @near *p", "int @near *p"},
        {record("fp", SC_FIXEXT, 0x60000018, {0}), "extern int  (@near *fp)()", "int (@near *fp)()"},
        {record("x", SC_ARG, TYPE_INT), "argument int  x", "argument int x"},
        {record("far", SC_AUT, 0x40000018, {0x40}), "auto int  @far *far", "auto int @far *far"},
        {record("flags", SC_MOS, TYPE_BITFIELD, {0x0503}), "bit-field  flags", "bit-field flags:3"},
        {record("pt", SC_FIXEXT, TYPE_STRUCT, {}, &point), "extern struct point pt", "struct point pt"},
        {record("pts", SC_FIX, 0xF0000048, {2, 3}, &point), "static struct point pts[2][3]",
         "static struct point pts[2][3]"},
        {record("table", SC_FIX, 0xD0000018, {4, 0}), "static int  @near *table[4]", "static int @near *table[4]"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DescribeVariable(c.v), c.full);
        EXPECT_EQ(DescribeVariableBrief(c.v), c.brief);
    }
    VariableRecord reg = record("pc", SC_PROCREG, TYPE_ULONG);
    EXPECT_EQ(DescribeVariable(reg), "machine register pc");
    // A timing register is named by its value, not its name: 1 gives $time whatever the record is
    // called, and the unknown 2 gives the question marks.
    VariableRecord timing = record("t", SC_KIVREG, TYPE_ULONG);
    timing.value = 1;
    EXPECT_EQ(DescribeVariable(timing), "timing register $time");
    timing.value = 2;
    EXPECT_EQ(DescribeVariable(timing), "????? ");
}

TEST(Descriptions, FullTypesExpandMembersButNotThroughPointers)
{
    StructTypeRecord node;
    node.tag = "node";
    node.memberCount = 2;
    // The list holds one empty record more than memberCount says. The member next refers back to
    // node, but through a pointer, so only its tag is written and the expansion ends.
    node.members = {record("value", SC_MOS, TYPE_INT), record("next", SC_MOS, 0x40000048, {0}, &node), {}};
    VariableRecord head = record("head", SC_FIXEXT, TYPE_STRUCT, {}, &node);
    std::string text = DescribeTypeFully(head, 0);
    EXPECT_EQ(text.find("extern struct node {int  value;"), 0u) << text;
    EXPECT_NE(text.find("int  value;"), std::string::npos) << text;
    EXPECT_NE(text.find("struct node @near *next;"), std::string::npos) << text;
    EXPECT_EQ(text.back(), '}');
    // A structure that holds itself (broken tables) ends all the same.
    StructTypeRecord loop;
    loop.tag = "loop";
    loop.memberCount = 1;
    loop.members = {record("self", SC_MOS, TYPE_STRUCT, {}, &loop), {}};
    // Only the return and a non-empty text are required, not the depth at which the expansion
    // stops.
    EXPECT_FALSE(DescribeTypeFully(record("l", SC_FIX, TYPE_STRUCT, {}, &loop), 0).empty());
}

TEST(Descriptions, CastsAndSizeof)
{
    ValueBlock v;
    v.type = TYPE_INT;
    v.value.integer = 0x1234;
    ASSERT_TRUE(ApplyCastType(CAST_CHAR, v, nullptr, 0));
    EXPECT_EQ(v.type, TYPE_SCHAR);  // the kit's plain char
    EXPECT_EQ(v.value.integer, 0x34);
    // Only the low 16 bits survive, and they are read as signed: 0x18000 becomes 0x8000, which is
    // -32768.
    v.value.integer = 0x18000;
    ASSERT_TRUE(ApplyCastType(CAST_SHORT, v, nullptr, 0));
    EXPECT_EQ(v.type, TYPE_SHORT);
    EXPECT_EQ(v.value.integer, -32768);
    v.value.integer = 0x1000;
    // The last argument is the number of pointer levels. One level puts 01 in the top bits above
    // long, code 0x20, and adds a descriptor word of 0 for a near pointer; the value itself stays.
    ASSERT_TRUE(ApplyCastType(CAST_LONG, v, nullptr, 1));
    EXPECT_EQ(v.type, 0x40000020u);
    EXPECT_EQ(v.descriptor.words, std::vector<uint32_t>{0});
    EXPECT_EQ(v.value.integer, 0x1000);
    // The previous cast left a pointer type, so the block is made an int again before its value
    // moves from the integer to the real member.
    v.type = TYPE_INT;
    v.value.integer = 3;
    ASSERT_TRUE(ApplyCastType(CAST_DOUBLE, v, nullptr, 0));
    EXPECT_EQ(v.type, TYPE_DOUBLE);
    EXPECT_EQ(v.value.real, 3.0);
    // A structure without a pointer, and a float value to a structure, are refused.
    EXPECT_FALSE(ApplyCastType(CAST_STRUCT, v, nullptr, 0));
    VariableRecord tag = record("s", SC_FIXEXT, TYPE_STRUCT);
    // The block has been a double since the cast above, so even with a tag and a pointer level
    // this is refused.
    EXPECT_FALSE(ApplyCastType(CAST_STRUCT, v, &tag, 1));
    EXPECT_EQ(TypedefCastFlags(TYPE_SCHAR), CAST_CHAR | CAST_SIGNED);
    EXPECT_EQ(TypedefCastFlags(TYPE_LONG_DOUBLE), 0u);

    // The result replaces the block's double with an int and clears the storage class, as a size
    // names no object. The last argument asks for a pointer's size, 2, instead of the 4 of the
    // long itself.
    SetSizeofResult(v, nullptr, CAST_LONG, false);
    EXPECT_EQ(v.type, TYPE_INT);
    EXPECT_EQ(v.value.integer, 4);
    EXPECT_EQ(v.storageClass, 0);
    SetSizeofResult(v, nullptr, CAST_LONG, true);
    EXPECT_EQ(v.value.integer, 2);
}

}  // namespace
