/*
 * Turns a compiled protobuf file descriptor into canonical line-per-item text, and compares two
 * such texts line by line. DumpSchema writes the file header, imports and file options, then
 * top-level enums, messages, file-scope extensions and services. It hands each item to DumpEnum,
 * DumpMessage, DumpField or DumpService, which all write into one shared ostringstream and indent
 * two blanks per nesting depth. Quote, Number and Floating format values so that strings, integers
 * and floating defaults print the same under any global locale. OptionTexts reads each item's set
 * options by reflection: file options become their own lines and other items get a bracketed
 * suffix. ReadGoldenFile loads the hand-written expected text, and FirstSchemaDifference, built on
 * SplitLines, reports the first line that disagrees.
 */
#include "SchemaDump.h"

#include "foundation/FileText.h"
#include "foundation/OsError.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/message.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace {

using google::protobuf::Descriptor;
using google::protobuf::EnumDescriptor;
using google::protobuf::EnumValueDescriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::FileDescriptor;
using google::protobuf::Message;
using google::protobuf::MethodDescriptor;
using google::protobuf::Reflection;
using google::protobuf::ServiceDescriptor;

// Two blanks per nesting level, so depth 2 gives four blanks.
std::string Indent(int depth) {
    return std::string(static_cast<size_t>(depth) * 2, ' ');
}

// Wraps text in double quotes with C escapes. \n, \r, \t, the quote and the backslash are escaped
// by name; other bytes below 0x20 or from 0x7f up become two lowercase hex digits, e.g. byte 0xe9
// becomes \xe9 via kHex[14] and kHex[9]. Iterating as unsigned char keeps bytes above 0x7f
// positive for the shift and mask.
std::string Quote(const std::string& text) {
    static const char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        default:
            if (c < 0x20 || c >= 0x7f) {
                out += "\\x";
                out += kHex[c >> 4];
                out += kHex[c & 0xf];
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += "\"";
    return out;
}

// Uses stream text in the classic locale, so a global locale with digit grouping cannot split
// 18446744073709551615 into groups.
template <typename T>
std::string Number(T value) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << value;
    return out.str();
}

// Shortest text that reads back as the same value, so that a default
// written as 0.5 prints as 0.5 and not as 0.50000000000000000.
template <typename T>
std::string Floating(T value) {
    // NaN and the infinities are handled first. NaN never compares equal to itself, so the
    // round-trip search below could never match it.
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    // Tries precisions from 1 up to max_digits10 and returns the first text that parses back
    // equal. E.g. float 1.5 prints as "2" at precision 1, which reads back as 2, so precision 2
    // gives "1.5".
    for (int precision = 1; precision <= std::numeric_limits<T>::max_digits10; ++precision) {
        std::ostringstream out;
        out.imbue(std::locale::classic());
        out.precision(precision);
        out << value;
        std::istringstream in(out.str());
        in.imbue(std::locale::classic());
        T back{};
        in >> back;
        if (back == value) return out.str();
    }
    // Reached only if no precision read back equal; plain stream formatting is then used.
    return Number(value);
}

// Gives the text of an explicit default by C++ type: integers via Number, floating values via
// Floating, enums by value name, strings quoted. Message fields have no default value and give
// "?".
std::string DefaultText(const FieldDescriptor* field) {
    switch (field->cpp_type()) {
    case FieldDescriptor::CPPTYPE_INT32: return Number(field->default_value_int32());
    case FieldDescriptor::CPPTYPE_INT64: return Number(field->default_value_int64());
    case FieldDescriptor::CPPTYPE_UINT32: return Number(field->default_value_uint32());
    case FieldDescriptor::CPPTYPE_UINT64: return Number(field->default_value_uint64());
    case FieldDescriptor::CPPTYPE_DOUBLE: return Floating(field->default_value_double());
    case FieldDescriptor::CPPTYPE_FLOAT: return Floating(field->default_value_float());
    case FieldDescriptor::CPPTYPE_BOOL: return field->default_value_bool() ? "true" : "false";
    case FieldDescriptor::CPPTYPE_ENUM: return field->default_value_enum()->name();
    case FieldDescriptor::CPPTYPE_STRING: return Quote(field->default_value_string());
    case FieldDescriptor::CPPTYPE_MESSAGE: break;
    }
    return "?";
}

// "?" covers any label value outside the three named ones.
std::string LabelText(const FieldDescriptor* field) {
    switch (field->label()) {
    case FieldDescriptor::LABEL_OPTIONAL: return "optional";
    case FieldDescriptor::LABEL_REQUIRED: return "required";
    case FieldDescriptor::LABEL_REPEATED: return "repeated";
    }
    return "?";
}

// Starts from the declared type name, so a sint64 field prints "sint64" and not its C++ type. For
// a referenced message or enum it then adds the full name, e.g. "enum Sample.Kind".
std::string TypeText(const FieldDescriptor* field) {
    std::string text = field->type_name();  // "int32", "string", "message", "enum", ...
    if (field->message_type() != nullptr) {
        text += " " + field->message_type()->full_name();
    } else if (field->enum_type() != nullptr) {
        text += " " + field->enum_type()->full_name();
    }
    return text;
}

// One "name=value" per option that is set, in field-number order.
std::vector<std::string> OptionTexts(const Message& options) {
    // ListFields yields only the fields that are set, which is why an item left with default
    // options prints no options.
    std::vector<const FieldDescriptor*> fields;
    const Reflection* reflection = options.GetReflection();
    reflection->ListFields(options, &fields);
    std::vector<std::string> texts;
    for (const FieldDescriptor* field : fields) {
        // A repeated option prints only its element count, e.g. "uninterpreted_option=(2)".
        if (field->is_repeated()) {
            // uninterpreted_option and the like: never present in compiled code.
            texts.push_back(field->name() + "=(" + Number(reflection->FieldSize(options, field)) + ")");
            continue;
        }
        std::string value;
        switch (field->cpp_type()) {
        case FieldDescriptor::CPPTYPE_INT32: value = Number(reflection->GetInt32(options, field)); break;
        case FieldDescriptor::CPPTYPE_INT64: value = Number(reflection->GetInt64(options, field)); break;
        case FieldDescriptor::CPPTYPE_UINT32: value = Number(reflection->GetUInt32(options, field)); break;
        case FieldDescriptor::CPPTYPE_UINT64: value = Number(reflection->GetUInt64(options, field)); break;
        case FieldDescriptor::CPPTYPE_DOUBLE: value = Floating(reflection->GetDouble(options, field)); break;
        case FieldDescriptor::CPPTYPE_FLOAT: value = Floating(reflection->GetFloat(options, field)); break;
        case FieldDescriptor::CPPTYPE_BOOL: value = reflection->GetBool(options, field) ? "true" : "false"; break;
        case FieldDescriptor::CPPTYPE_ENUM: value = reflection->GetEnum(options, field)->name(); break;
        case FieldDescriptor::CPPTYPE_STRING: value = Quote(reflection->GetString(options, field)); break;
        // Message-valued options are not expanded.
        case FieldDescriptor::CPPTYPE_MESSAGE: value = "{...}"; break;
        }
        texts.push_back(field->name() + "=" + value);
    }
    return texts;
}

// Joins the option texts after a leading blank, e.g. " [a=1, b=2]". With no options it returns an
// empty string, so the item line ends right after its name.
std::string OptionSuffix(const Message& options) {
    std::vector<std::string> texts = OptionTexts(options);
    if (texts.empty()) return "";
    std::string suffix = " [";
    for (size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) suffix += ", ";
        suffix += texts[i];
    }
    return suffix + "]";
}

// Writes the enum line, then one line one level deeper per value in declaration order, with its
// number and options.
void DumpEnum(const EnumDescriptor* type, int depth, std::ostringstream& out) {
    out << Indent(depth) << "enum " << type->full_name() << OptionSuffix(type->options()) << "\n";
    for (int i = 0; i < type->value_count(); ++i) {
        const EnumValueDescriptor* value = type->value(i);
        out << Indent(depth + 1) << "value " << value->name() << " = " << value->number()
            << OptionSuffix(value->options()) << "\n";
    }
}

// Produces lines such as "field 2 kind optional enum Sample.Kind default=Kind_B". The extension,
// default and oneof parts appear only when they apply, and options come last.
void DumpField(const FieldDescriptor* field, int depth, std::ostringstream& out) {
    out << Indent(depth) << (field->is_extension() ? "extension " : "field ") << field->number() << " "
        << field->name() << " " << LabelText(field) << " " << TypeText(field);
    if (field->is_extension()) {
        // For an extension, the containing type is the message being extended, not the scope the
        // extension was declared in.
        out << " extends " << field->containing_type()->full_name();
    }
    // has_default_value is true only for an explicit default, so a plain int32 with none prints no
    // default part.
    if (field->has_default_value()) {
        out << " default=" << DefaultText(field);
    }
    if (field->containing_oneof() != nullptr) {
        out << " oneof " << field->containing_oneof()->name();
    }
    out << OptionSuffix(field->options()) << "\n";
}

// Order inside a message: fields, extension ranges, extensions declared in it, nested enums, then
// nested messages. Each is one level deeper, and nested messages recurse.
void DumpMessage(const Descriptor* type, int depth, std::ostringstream& out) {
    out << Indent(depth) << "message " << type->full_name() << OptionSuffix(type->options()) << "\n";
    for (int i = 0; i < type->field_count(); ++i) {
        DumpField(type->field(i), depth + 1, out);
    }
    for (int i = 0; i < type->extension_range_count(); ++i) {
        const Descriptor::ExtensionRange* range = type->extension_range(i);
        // The stored end is exclusive, so a range declared as 100 to 199 is stored with end 200
        // and printed as "100 to 199".
        out << Indent(depth + 1) << "extensions " << range->start << " to " << (range->end - 1) << "\n";
    }
    for (int i = 0; i < type->extension_count(); ++i) {
        DumpField(type->extension(i), depth + 1, out);
    }
    for (int i = 0; i < type->enum_type_count(); ++i) {
        DumpEnum(type->enum_type(i), depth + 1, out);
    }
    for (int i = 0; i < type->nested_type_count(); ++i) {
        DumpMessage(type->nested_type(i), depth + 1, out);
    }
}

// Only top-level services are passed in, so the service line has no indent and its methods are one
// level deep.
void DumpService(const ServiceDescriptor* service, std::ostringstream& out) {
    out << "service " << service->full_name() << OptionSuffix(service->options()) << "\n";
    for (int i = 0; i < service->method_count(); ++i) {
        const MethodDescriptor* method = service->method(i);
        // index() is the method's position within the service, counted from 0.
        out << Indent(1) << "method " << method->index() << " " << method->name() << " "
            << method->input_type()->full_name() << " -> " << method->output_type()->full_name()
            << OptionSuffix(method->options()) << "\n";
    }
}

// Splits on '\n' and drops one '\r' before it. A final '\n' adds no empty line because the loop
// stops once start reaches the size. Trace "a\nb\n": "a", then "b", then start is 4, which equals
// the size, and the loop ends. "a\n\nb" keeps its empty middle line, and empty text gives no
// lines.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

}  // namespace

// A null file gives empty text. File-scope extensions are printed after the messages and before
// the services.
std::string DumpSchema(const FileDescriptor* file) {
    std::ostringstream out;
    if (file == nullptr) return "";
    out << "file " << file->name() << " package " << file->package() << " syntax "
        << FileDescriptor::SyntaxName(file->syntax()) << "\n";
    for (int i = 0; i < file->dependency_count(); ++i) {
        out << "import " << file->dependency(i)->name() << "\n";
    }
    for (const std::string& option : OptionTexts(file->options())) {
        std::string line = option;
        // Option names hold no '=', so the first '=' is the separator. Replacing it gives "option
        // cc_generic_services true", while any '=' inside a quoted value stays.
        line[option.find('=')] = ' ';
        out << "option " << line << "\n";
    }
    for (int i = 0; i < file->enum_type_count(); ++i) {
        DumpEnum(file->enum_type(i), 0, out);
    }
    for (int i = 0; i < file->message_type_count(); ++i) {
        DumpMessage(file->message_type(i), 0, out);
    }
    for (int i = 0; i < file->extension_count(); ++i) {
        DumpField(file->extension(i), 0, out);
    }
    for (int i = 0; i < file->service_count(); ++i) {
        DumpService(file->service(i), out);
    }
    return out.str();
}

// TAMBERLO_SOURCE_DIR must be defined when compiling. A read failure becomes a std::runtime_error
// built from the path and read.error through OsErrorMessage.
std::string ReadGoldenFile(const std::string& name) {
    const std::string path = std::string(TAMBERLO_SOURCE_DIR) + "/OpenBackupApi/tests/golden/" + name;
    std::string contents;
    const FileReadResult read = ReadWholeFile(path, contents);
    if (!read.Succeeded()) {
        throw std::runtime_error(OsErrorMessage("cannot read golden file " + path, read.error));
    }
    return contents;
}

std::string FirstSchemaDifference(const std::string& expected, const std::string& actual) {
    const std::vector<std::string> want = SplitLines(expected);
    const std::vector<std::string> got = SplitLines(actual);
    const size_t count = std::max(want.size(), got.size());
    for (size_t i = 0; i < count; ++i) {
        const std::string* w = i < want.size() ? &want[i] : nullptr;
        const std::string* g = i < got.size() ? &got[i] : nullptr;
        if (w != nullptr && g != nullptr && *w == *g) continue;
        std::ostringstream out;
        // The reported line number is 1-based.
        out << "line " << (i + 1) << " differs\n"
            << "  expected: " << (w != nullptr ? *w : std::string("<end of text>")) << "\n"
            << "  actual:   " << (g != nullptr ? *g : std::string("<end of text>"));
        return out.str();
    }
    // An empty result means every line matched.
    return "";
}
