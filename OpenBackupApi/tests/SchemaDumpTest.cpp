// The schema dumper itself: every kind of item it prints, on a small schema
// built in a private pool, so that a fault in the dumper cannot hide a fault
// in the generated schemas.

#include "SchemaDump.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/text_format.h>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using google::protobuf::DescriptorPool;
using google::protobuf::FileDescriptor;
using google::protobuf::FileDescriptorProto;
using google::protobuf::TextFormat;

// Parses a text-format FileDescriptorProto and builds it into the given pool. Returns null when
// the text does not parse or the pool rejects the file, e.g. because an import is not yet in the
// pool.
const FileDescriptor* Build(DescriptorPool& pool, const char* text) {
    FileDescriptorProto proto;
    if (!TextFormat::ParseFromString(text, &proto)) return nullptr;
    return pool.BuildFile(proto);
}

TEST(SchemaDumpTest, PrintsEveryKindOfItemInDeclarationOrder) {
    DescriptorPool pool;
    // Other.proto goes in first because Sample.proto imports it, and the pool must resolve
    // .Other.Leaf while building.
    ASSERT_NE(nullptr, Build(pool, R"pb(
        name: "Other.proto" package: "Other"
        message_type { name: "Leaf" field { name: "x" number: 1 label: LABEL_OPTIONAL type: TYPE_INT32 } }
    )pb"));
    // Each field covers one case: an escaped string default, an enum default by name, a
    // self-reference and a cross-file message. It also has 0.1 and 1.5 for shortest floating text,
    // the largest uint64, a packed option and a field with no default. The nested message adds an
    // option and a negative sint64 default.
    const FileDescriptor* file = Build(pool, R"pb(
        name: "Sample.proto" package: "Sample" dependency: "Other.proto"
        options { cc_generic_services: true }
        message_type {
          name: "Node"
          field { name: "name" number: 1 label: LABEL_OPTIONAL type: TYPE_STRING default_value: "a\"b\n" }
          field { name: "kind" number: 2 label: LABEL_OPTIONAL type: TYPE_ENUM type_name: ".Sample.Kind" default_value: "Kind_B" }
          field { name: "child" number: 3 label: LABEL_REPEATED type: TYPE_MESSAGE type_name: ".Sample.Node" }
          field { name: "leaf" number: 4 label: LABEL_OPTIONAL type: TYPE_MESSAGE type_name: ".Other.Leaf" }
          field { name: "ratio" number: 5 label: LABEL_OPTIONAL type: TYPE_DOUBLE default_value: "0.1" }
          field { name: "scale" number: 6 label: LABEL_OPTIONAL type: TYPE_FLOAT default_value: "1.5" }
          field { name: "big" number: 7 label: LABEL_OPTIONAL type: TYPE_UINT64 default_value: "18446744073709551615" }
          field { name: "values" number: 8 label: LABEL_REPEATED type: TYPE_INT32 options { packed: true } }
          field { name: "zero" number: 9 label: LABEL_OPTIONAL type: TYPE_INT32 }
          nested_type {
            name: "Leaf" options { deprecated: true }
            field { name: "id" number: 1 label: LABEL_REQUIRED type: TYPE_SINT64 default_value: "-5" }
          }
          enum_type { name: "Inner" value { name: "Inner_A" number: 1 } }
        }
        enum_type { name: "Kind" value { name: "Kind_A" number: 0 } value { name: "Kind_B" number: 1 } }
        service {
          name: "Api"
          method { name: "Get" input_type: ".Sample.Node" output_type: ".Other.Leaf" }
          method { name: "Put" input_type: ".Other.Leaf" output_type: ".Sample.Node" }
        }
    )pb");
    ASSERT_NE(nullptr, file);

    // Kind is declared after Node yet prints first, because top-level enums precede messages.
    // Inside Node, the nested enum Inner precedes Leaf by the same rule.
    const std::string expected =
        "file Sample.proto package Sample syntax proto2\n"
        "import Other.proto\n"
        "option cc_generic_services true\n"
        "enum Sample.Kind\n"
        "  value Kind_A = 0\n"
        "  value Kind_B = 1\n"
        "message Sample.Node\n"
        "  field 1 name optional string default=\"a\\\"b\\n\"\n"
        "  field 2 kind optional enum Sample.Kind default=Kind_B\n"
        "  field 3 child repeated message Sample.Node\n"
        "  field 4 leaf optional message Other.Leaf\n"
        "  field 5 ratio optional double default=0.1\n"
        "  field 6 scale optional float default=1.5\n"
        "  field 7 big optional uint64 default=18446744073709551615\n"
        "  field 8 values repeated int32 [packed=true]\n"
        "  field 9 zero optional int32\n"
        "  enum Sample.Node.Inner\n"
        "    value Inner_A = 1\n"
        "  message Sample.Node.Leaf [deprecated=true]\n"
        "    field 1 id required sint64 default=-5\n"
        "service Sample.Api\n"
        "  method 0 Get Sample.Node -> Other.Leaf\n"
        "  method 1 Put Other.Leaf -> Sample.Node\n";
    EXPECT_EQ(expected, DumpSchema(file));
}

TEST(SchemaDumpTest, FirstDifferenceNamesTheLineAndBothVersions) {
    // One comparison and the text expected back from it.
    struct Case {
        const char* expected;
        const char* actual;
        const char* difference;  // empty: same lines
    };
    // Both sides go through the same line splitting, so line-end style and a missing final line
    // feed do not count as differences.
    const Case cases[] = {
        {"a\nb\n", "a\nb\n", ""},
        {"a\nb\n", "a\nb", ""},          // no final line feed
        {"a\r\nb\r\n", "a\nb\n", ""},    // golden file checked out with CRLF
        {"a\nb\n", "a\nc\n", "line 2 differs\n  expected: b\n  actual:   c"},
        {"a\n", "a\nb\n", "line 2 differs\n  expected: <end of text>\n  actual:   b"},
        {"a\nb\n", "a\n", "line 2 differs\n  expected: b\n  actual:   <end of text>"},
    };
    for (const Case& c : cases) {
        // The streamed inputs identify the failing case.
        EXPECT_EQ(c.difference, FirstSchemaDifference(c.expected, c.actual)) << c.expected << "|" << c.actual;
    }
}

// ReadGoldenFile reports a missing file by throwing, not by returning empty text.
TEST(SchemaDumpTest, MissingGoldenFileThrows) {
    EXPECT_THROW(ReadGoldenFile("NoSuchSchema.golden"), std::runtime_error);
}

}  // namespace
