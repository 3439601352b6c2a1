/*
 * Loads a backup-double scenario from protobuf text form and checks it. ParseScenario accepts
 * partial messages, fills the required fields of session lists, session errors and schedule
 * records with their declared defaults, then rejects the scenario if its own required fields are
 * still missing. It also rejects a fault that names no service method, has a negative skip, count
 * or delay, or has a MISSING_FIELD path the response type cannot clear, and negative poll or delay
 * settings. After these checks pass, it adds a Version setting under "All" and "Versioning" when
 * the scenario has a version, and an "Idle" idle progress when none is given. The exported
 * reflection helpers also serve the fault path: IsClearablePath checks a dotted path against a
 * type, and ClearFieldPath clears it in a message.
 */
#include "testsupport/double/ScenarioFile.h"

#include <vector>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/io/tokenizer.h>
#include <google/protobuf/message.h>
#include <google/protobuf/text_format.h>

#include "Services.pb.h"
#include "foundation/FileText.h"

namespace servicedouble {

namespace {

using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::Reflection;

const char kVersionKey[] = "Version";
const char kIdleStatus[] = "Idle";

class ErrorText : public google::protobuf::io::ErrorCollector {
public:
    void AddError(int line, int column, const std::string& message) override {
        Add("error", line, column, message);
    }
    void AddWarning(int line, int column, const std::string& message) override {
        Add("warning", line, column, message);
    }
    const std::string& Text() const { return text_; }

private:
    void Add(const char* kind, int line, int column, const std::string& message) {
        // The parser counts from 0.
        if (!text_.empty()) text_ += "; ";
        text_ += std::string(kind) + " at line " + std::to_string(line + 1) + ", column " +
                 std::to_string(column + 1) + ": " + message;
    }
    std::string text_;
};

// Splits at every dot and keeps empty parts: "a.b" gives {"a","b"}, "a." gives {"a",""} and ""
// gives {""}. An empty part matches no field, so such paths fail IsClearablePath.
std::vector<std::string> SplitPath(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t dot = path.find('.', start);
        const std::size_t end = dot == std::string::npos ? path.size() : dot;
        parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// Sets a missing field to its declared default so that HasField becomes true. For a message field
// it creates an empty submessage, which FillRequiredFields then descends into, because that field
// now counts as set.
void SetDefault(Message* message, const FieldDescriptor* field) {
    const Reflection* reflection = message->GetReflection();
    switch (field->cpp_type()) {
    case FieldDescriptor::CPPTYPE_INT32: reflection->SetInt32(message, field, field->default_value_int32()); break;
    case FieldDescriptor::CPPTYPE_INT64: reflection->SetInt64(message, field, field->default_value_int64()); break;
    case FieldDescriptor::CPPTYPE_UINT32: reflection->SetUInt32(message, field, field->default_value_uint32()); break;
    case FieldDescriptor::CPPTYPE_UINT64: reflection->SetUInt64(message, field, field->default_value_uint64()); break;
    case FieldDescriptor::CPPTYPE_DOUBLE: reflection->SetDouble(message, field, field->default_value_double()); break;
    case FieldDescriptor::CPPTYPE_FLOAT: reflection->SetFloat(message, field, field->default_value_float()); break;
    case FieldDescriptor::CPPTYPE_BOOL: reflection->SetBool(message, field, field->default_value_bool()); break;
    case FieldDescriptor::CPPTYPE_ENUM: reflection->SetEnum(message, field, field->default_value_enum()); break;
    case FieldDescriptor::CPPTYPE_STRING: reflection->SetString(message, field, field->default_value_string()); break;
    case FieldDescriptor::CPPTYPE_MESSAGE: reflection->MutableMessage(message, field); break;
    }
}

// Looks only at the type's own fields, not nested ones; it decides whether an empty MISSING_FIELD
// path has anything to clear.
bool HasRequiredField(const Descriptor* type) {
    for (int i = 0; i < type->field_count(); ++i) {
        if (type->field(i)->is_required()) return true;
    }
    return false;
}

// Walks one path part per level. An unknown name stops the walk quietly, a repeated message
// applies the rest of the path to every element, and an unset singular submessage is left unset
// rather than created. The last part clears the whole field, even a repeated one.
void ClearParts(Message* message, const std::vector<std::string>& parts, std::size_t index) {
    const FieldDescriptor* field = message->GetDescriptor()->FindFieldByName(parts[index]);
    if (field == nullptr) return;
    const Reflection* reflection = message->GetReflection();
    if (index + 1 == parts.size()) {
        reflection->ClearField(message, field);
    } else if (field->is_repeated()) {
        for (int i = 0; i < reflection->FieldSize(*message, field); ++i) {
            ClearParts(reflection->MutableRepeatedMessage(message, field, i), parts, index + 1);
        }
    } else if (reflection->HasField(*message, field)) {
        ClearParts(reflection->MutableMessage(message, field), parts, index + 1);
    }
}

// The version shorthand: "Version" at the end of the path's list unless the
// path already lists one.
void AddVersion(ServiceDouble::Scenario* scenario, const std::string& path) {
    // The first entry for the path receives the setting; if any entry for that path already has
    // Version, nothing is added. For example, two "All" entries without Version get it on the
    // first one, and no "All" entry at all gives a new entry.
    ServiceDouble::SettingsPath* target = nullptr;
    for (auto& entry : *scenario->mutable_settings()) {
        if (entry.path() != path) continue;
        for (const auto& setting : entry.setting()) {
            if (setting.name() == kVersionKey) return;
        }
        if (target == nullptr) target = &entry;
    }
    if (target == nullptr) {
        target = scenario->add_settings();
        target->set_path(path);
    }
    ServiceDouble::Setting* setting = target->add_setting();
    setting->set_name(kVersionKey);
    setting->set_value(scenario->version());
}

// Looks up the method by name in the service descriptor. A MISSING_FIELD path is checked against
// that method's response type; an empty field requires that type to have a required field of its
// own.
bool CheckFault(const ServiceDouble::Fault& fault, std::string* error) {
    const google::protobuf::MethodDescriptor* method =
        BackupServices::CommunicationService::descriptor()->FindMethodByName(fault.method());
    if (method == nullptr) {
        *error = "fault on \"" + fault.method() + "\", which is no method of the service";
        return false;
    }
    if (fault.skip() < 0 || fault.count() < 0 || fault.delay_ms() < 0) {
        *error = "fault on " + fault.method() + ": skip, count and delay_ms must not be negative";
        return false;
    }
    if (fault.kind() == ServiceDouble::Fault::MISSING_FIELD && !IsClearablePath(method->output_type(), fault.field())) {
        *error = "MISSING_FIELD fault on " + fault.method() + ": " + method->output_type()->name() +
                 (fault.field().empty() ? " has no required field" : " has no field \"" + fault.field() + "\"");
        return false;
    }
    return true;
}

}  // namespace

// Recursive. A missing required field gets its default; fields already set keep their values. The
// walk goes into every set singular message and each element of repeated messages, so required
// fields nested at any depth are filled.
void FillRequiredFields(Message* message) {
    const Descriptor* type = message->GetDescriptor();
    const Reflection* reflection = message->GetReflection();
    for (int i = 0; i < type->field_count(); ++i) {
        const FieldDescriptor* field = type->field(i);
        if (field->is_required() && !reflection->HasField(*message, field)) SetDefault(message, field);
        if (field->cpp_type() != FieldDescriptor::CPPTYPE_MESSAGE) continue;
        if (field->is_repeated()) {
            for (int k = 0; k < reflection->FieldSize(*message, field); ++k) {
                FillRequiredFields(reflection->MutableRepeatedMessage(message, field, k));
            }
        } else if (reflection->HasField(*message, field)) {
            FillRequiredFields(reflection->MutableMessage(message, field));
        }
    }
}

// Every part before the last must name a message field, singular or repeated, and the last may
// name any field. For example, "a.b" fails when a is an int32.
bool IsClearablePath(const Descriptor* type, const std::string& path) {
    if (path.empty()) return HasRequiredField(type);
    const std::vector<std::string> parts = SplitPath(path);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const FieldDescriptor* field = type->FindFieldByName(parts[i]);
        if (field == nullptr) return false;
        if (i + 1 == parts.size()) return true;
        if (field->cpp_type() != FieldDescriptor::CPPTYPE_MESSAGE) return false;
        type = field->message_type();
    }
    return false;
}

// With an empty path, only the message's own required fields are cleared; nested ones stay.
void ClearFieldPath(Message* message, const std::string& path) {
    if (!path.empty()) {
        ClearParts(message, SplitPath(path), 0);
        return;
    }
    const Descriptor* type = message->GetDescriptor();
    for (int i = 0; i < type->field_count(); ++i) {
        if (type->field(i)->is_required()) message->GetReflection()->ClearField(message, type->field(i));
    }
}

bool ParseScenario(const std::string& text, ServiceDouble::Scenario* scenario, std::string* error) {
    ErrorText errors;
    google::protobuf::TextFormat::Parser parser;
    parser.RecordErrorsTo(&errors);
    // Records may leave required fields out; they are filled below, and the
    // scenario's own required fields are checked after that.
    parser.AllowPartialMessage(true);
    // Starts from an empty message so the scenario holds only what the text gives.
    scenario->Clear();
    if (!parser.ParseFromString(text, scenario)) {
        *error = errors.Text().empty() ? "the scenario cannot be parsed" : errors.Text();
        return false;
    }
    for (auto& list : *scenario->mutable_recent_sessions()) FillRequiredFields(&list);
    if (scenario->has_final_sessions()) FillRequiredFields(scenario->mutable_final_sessions());
    for (auto& entry : *scenario->mutable_session_errors()) {
        for (auto& sessionError : *entry.mutable_error()) FillRequiredFields(&sessionError);
    }
    for (auto& record : *scenario->mutable_schedule_record()) FillRequiredFields(&record);
    // Runs after the filling above, so only gaps the filling does not cover are reported, such as
    // the scenario's own required fields.
    if (!scenario->IsInitialized()) {
        *error = "the scenario lacks required fields: " + scenario->InitializationErrorString();
        return false;
    }
    for (const auto& fault : scenario->fault()) {
        if (!CheckFault(fault, error)) return false;
    }
    if (scenario->status_polls_before_running() < 0 || scenario->polls_after_cancel() < 0 ||
        scenario->shutdown_exit_delay_ms() < 0) {
        *error = "status_polls_before_running, polls_after_cancel and shutdown_exit_delay_ms must not be negative";
        return false;
    }
    // The Version settings are added only after all checks pass, using the scenario's version as
    // the value.
    if (scenario->has_version()) {
        AddVersion(scenario, "All");
        AddVersion(scenario, "Versioning");
    }
    if (!scenario->has_idle_progress()) scenario->mutable_idle_progress()->set_programstatus(kIdleStatus);
    return true;
}

bool LoadScenario(const std::string& path, ServiceDouble::Scenario* scenario, std::string* error) {
    std::string text;
    // An empty file is the empty scenario.
    if (!ReadWholeFile(path, text).Succeeded()) {
        *error = "cannot read the scenario " + path;
        return false;
    }
    if (!ParseScenario(text, scenario, error)) {
        *error = path + ": " + *error;
        return false;
    }
    return true;
}

}  // namespace servicedouble
