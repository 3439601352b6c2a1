// The request and response schema: its compiled form against the hand-written
// list, and the exact bytes that the service expects for the encodings that
// matter (defaults, presence, negative numbers, unknown fields and values).

#include "Messages.pb.h"
#include "SchemaDump.h"
#include "testsupport/HexBytes.h"

#include <gtest/gtest.h>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/stubs/logging.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using google::protobuf::Descriptor;
using google::protobuf::DescriptorPool;
using google::protobuf::FieldDescriptor;
using google::protobuf::FileDescriptor;
using google::protobuf::Message;
using google::protobuf::MessageFactory;
using google::protobuf::Reflection;

namespace bm = BackupMessages;

using testsupport::Bytes;
using testsupport::Hex;

// Any generated message type of Messages.proto leads to the same file descriptor; EmptyRequest is
// used only as the way in, so every schema test here inspects that one file.
const FileDescriptor* MessagesFile() {
    return bm::EmptyRequest::descriptor()->file();
}

// Looks the type up by full name, so the package prefix is added here and callers pass the bare
// message name. An unknown name yields null rather than throwing, which the callers turn into a
// failed ASSERT. The result is a fresh, empty, mutable instance built from the generated prototype
// and owned by the caller.
std::unique_ptr<Message> NewMessage(const std::string& name) {
    const Descriptor* type = DescriptorPool::generated_pool()->FindMessageTypeByName("BackupMessages." + name);
    if (type == nullptr) return nullptr;
    return std::unique_ptr<Message>(MessageFactory::generated_factory()->GetPrototype(type)->New());
}

// Parse that tests required fields, as the transport parses a reply. The
// runtime logs the missing fields of a failed parse; tests keep that quiet.
bool ParseChecked(Message& message, const std::string& bytes) {
    // The silencer lasts only for this scope, so messages logged outside the parse are unaffected.
    google::protobuf::LogSilencer quiet;
    // ParseFromString fails on broken wire format and also when any required field, in this
    // message or a nested record, is still absent after reading. ParsePartialFromString only
    // checks the wire format.
    return message.ParseFromString(bytes);
}

// The partial form is used so that messages deliberately missing required fields still encode. The
// full SerializeToString would refuse those cases, and the byte comparison could not run.
std::string Serialized(const Message& message) {
    std::string out;
    EXPECT_TRUE(message.SerializePartialToString(&out));
    return out;
}

// ---------------------------------------------------------------------------
// The compiled schema

TEST(MessagesSchemaTest, MatchesGoldenList) {
    // An empty result means the dumped schema equals the golden list; otherwise the text names the
    // first mismatch and is printed with the failure.
    const std::string difference =
        FirstSchemaDifference(ReadGoldenFile("Messages.golden"), DumpSchema(MessagesFile()));
    EXPECT_TRUE(difference.empty()) << difference;
}

TEST(MessagesSchemaTest, FileShapeAndCounts) {
    const FileDescriptor* file = MessagesFile();
    EXPECT_EQ("Messages.proto", file->name());
    EXPECT_EQ("BackupMessages", file->package());
    // ASSERT stops the test here, so dependency(0) is never read when the file has no dependency.
    ASSERT_EQ(1, file->dependency_count());
    EXPECT_EQ("Data.proto", file->dependency(0)->name());
    EXPECT_EQ(0, file->service_count());
    EXPECT_EQ(0, file->enum_type_count());
    // ASSERT because the position lists below, and in ClassesMatchTheirPositions, index into this
    // list of 106 top-level types.
    ASSERT_EQ(106, file->message_type_count());

    int fields = 0;
    int singularStrings = 0;
    int nestedEnums = 0;
    std::vector<int> withSingularMessage;
    // Walks the top-level types only; the checks inside ensure that nothing is nested besides
    // enums and that no type is extensible, so the counts below cover every field in the file.
    for (int p = 0; p < file->message_type_count(); ++p) {
        const Descriptor* type = file->message_type(p);
        EXPECT_EQ(0, type->nested_type_count()) << type->name();
        EXPECT_EQ(0, type->extension_range_count()) << type->name();
        nestedEnums += type->enum_type_count();
        fields += type->field_count();
        bool hasSingularMessage = false;
        for (int f = 0; f < type->field_count(); ++f) {
            const FieldDescriptor* field = type->field(f);
            // Repeated fields are checked for their element type and then skipped, so
            // singularStrings and withSingularMessage count singular fields only.
            if (field->is_repeated()) {
                // Lists hold texts or records only.
                EXPECT_TRUE(field->type() == FieldDescriptor::TYPE_STRING ||
                            field->type() == FieldDescriptor::TYPE_MESSAGE)
                    << type->name() << "." << field->name();
                continue;
            }
            if (field->type() == FieldDescriptor::TYPE_STRING) ++singularStrings;
            if (field->type() == FieldDescriptor::TYPE_MESSAGE) hasSingularMessage = true;
        }
        // p grows by one each turn, so the recorded positions come out in ascending order and can
        // be compared with a sorted literal.
        if (hasSingularMessage) withSingularMessage.push_back(p);
    }
    EXPECT_EQ(169, fields);
    EXPECT_EQ(73, singularStrings);
    EXPECT_EQ(1, nestedEnums);
    // These are the 26 positions of types holding at least one singular record field; a type with
    // several such fields still appears once.
    const std::vector<int> expected = {10, 13, 24, 36, 37, 39, 40, 43, 44, 46, 47, 63, 64,
                                       65, 70, 71, 74, 82, 84, 90, 91, 92, 95, 96, 104, 105};
    EXPECT_EQ(expected, withSingularMessage);
}

TEST(MessagesSchemaTest, ClassesMatchTheirPositions) {
    const FileDescriptor* file = MessagesFile();
    // Each entry pins a generated class to its place in the file's declaration order; comparing
    // descriptor pointers checks identity, not just equal names.
    const struct {
        int position;
        const Descriptor* type;
    } cases[] = {
        {0, bm::EmptyRequest::descriptor()},
        {2, bm::PingRequest::descriptor()},
        {3, bm::PingResponse::descriptor()},
        {4, bm::AuthorizeRequest::descriptor()},
        {6, bm::StartRestoreRequest::descriptor()},
        {30, bm::BackupProgressResponse::descriptor()},
        {77, bm::TakeControlRequest::descriptor()},
        {79, bm::BandwidthSchedule::descriptor()},
        {90, bm::StatusResponse::descriptor()},
        {105, bm::GetSimsSettingsResponse::descriptor()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(file->message_type(c.position), c.type) << c.position;
    }
    // GetTypeName returns the package-qualified name, the same form NewMessage builds.
    EXPECT_EQ("BackupMessages.AuthorizeRequest", bm::AuthorizeRequest().GetTypeName());
    // With one nested enum in the whole file, as FileShapeAndCounts checks, this is the only enum
    // declared inside a message.
    EXPECT_EQ(bm::StartRestoreRequest::descriptor()->enum_type(0),
              bm::StartRestoreRequest_ExistingFilePolicy_descriptor());
}

TEST(MessagesSchemaTest, ExistingFilePolicyAcceptsOnlyItsValues) {
    const struct {
        int number;
        bool valid;
    } cases[] = {{0, false}, {1, true}, {2, true}, {3, false}, {-1, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.valid, bm::StartRestoreRequest_ExistingFilePolicy_IsValid(c.number)) << c.number;
    }
    // Code that takes the policy as a number tests it before the setter,
    // which asserts on an undeclared value.
    bm::StartRestoreRequest request;
    // Worked case: 2 passes IsValid and converts to Skip. Overwrite is 1, as the "20 01" bytes in
    // the restore encoding case show.
    const int fromCaller = 2;
    ASSERT_TRUE(bm::StartRestoreRequest_ExistingFilePolicy_IsValid(fromCaller));
    request.set_existingfilepolicy(static_cast<bm::StartRestoreRequest_ExistingFilePolicy>(fromCaller));
    EXPECT_EQ(bm::StartRestoreRequest::Skip, request.existingfilepolicy());
}

// ---------------------------------------------------------------------------
// Exact bytes

struct EncodingCase {
    // Shown through SCOPED_TRACE, so a failure names the case.
    const char* label;
    // A factory rather than a built message, so each call returns a new instance and the cases
    // don't share state.
    std::function<std::unique_ptr<Message>()> build;
    // The exact wire bytes; an empty string means the message encodes to nothing.
    std::string bytes;
    // Expected result of IsInitialized, and also of the checked parse of the same bytes.
    bool initialized;
};

// T must be given explicitly, because a lambda argument cannot deduce the std::function parameter
// type.
template <typename T>
std::unique_ptr<Message> Make(const std::function<void(T&)>& fill) {
    auto message = std::make_unique<T>();
    fill(*message);
    return message;
}

// body runs on m inside the inner lambda and may chain statements with semicolons. A top-level
// comma would split it into extra macro arguments, so none of the bodies use one. (void)m is the
// body for messages left empty.
#define MESSAGE(Type, body) [] { return Make<bm::Type>([](bm::Type& m) { body; }); }

// A negative int32 or int64 is sign-extended to 64 bits and sent 7 bits per byte. As a result -1
// needs nine bytes of 0xFF, each with the continuation bit set, and a final 0x01: ten bytes in
// all.
const std::string kTenByteMinusOne = Bytes("FF FF FF FF FF FF FF FF FF 01");

std::vector<EncodingCase> EncodingCases() {
    // Each field is written as a tag, number times 8 plus the wire type, then its value. For
    // example, 0A 01 75 is field 1, length-delimited, one byte "u". A field that was explicitly
    // set is written even when it holds the default (08 00 for false). An unset field is not
    // written at all. The 0E before FsBackupPlugin is its length, 14. In the schedule case, 0A 12
    // frames an 18-byte record; without the plugins field (2A 00) it becomes 0A 10, 16 bytes.
    return {
        {"messages without fields write nothing", MESSAGE(EmptyRequest, (void)m), "", true},
        {"empty response", MESSAGE(EmptyResponse, (void)m), "", true},
        {"ping request", MESSAGE(PingRequest, (void)m), "", true},
        {"ping response", MESSAGE(PingResponse, (void)m), "", true},
        {"authorize as the client sends it: every field present",
         MESSAGE(AuthorizeRequest, m.set_user("u"); m.set_password("p"); m.set_role(1);
                 m.set_sessioncreationtime(0); m.set_sessionuuid("")),
         Bytes("0A 01 75 12 01 70 18 01 20 00 2A 00"), true},
        {"re-authorisation carries user and password only",
         MESSAGE(AuthorizeRequest, m.set_user("u"); m.set_password("p")), Bytes("0A 01 75 12 01 70"), true},
        {"empty credentials count as present", MESSAGE(AuthorizeRequest, m.set_user(""); m.set_password("")),
         Bytes("0A 00 12 00"), true},
        {"authorize without password", MESSAGE(AuthorizeRequest, m.set_user("u")), Bytes("0A 01 75"), false},
        {"take control false is still written", MESSAGE(TakeControlRequest, m.set_control(false)), Bytes("08 00"),
         true},
        {"take control unset", MESSAGE(TakeControlRequest, (void)m), "", false},
        {"status with a running application",
         MESSAGE(StatusResponse, m.mutable_application_status()->set_status(BackupData::ApplicationStatus::Running);
                 m.mutable_application_status()->set_instance_id(0)),
         Bytes("0A 04 08 03 10 00"), true},
        {"status whose record lacks instance_id",
         MESSAGE(StatusResponse, m.mutable_application_status()->set_status(BackupData::ApplicationStatus::Running)),
         Bytes("0A 02 08 03"), false},
        {"start backup names its plug-in", MESSAGE(StartBackupRequest, m.set_plugin("FsBackupPlugin")),
         Bytes("0A 0E") + "FsBackupPlugin", true},
        {"restore with every field the client sets",
         MESSAGE(StartRestoreRequest, m.set_plugin("FsBackupPlugin"); m.set_time(0); m.set_restoreto("");
                 m.set_existingfilepolicy(bm::StartRestoreRequest::Overwrite)),
         Bytes("0A 0E") + "FsBackupPlugin" + Bytes("10 00 1A 00 20 01"), true},
        {"restore target and policy left unset are not written",
         MESSAGE(StartRestoreRequest, m.set_plugin("p"); m.set_time(7)), Bytes("0A 01 70 10 07"), true},
        {"restore to with a negative time",
         MESSAGE(StartRestoreToRequest, m.set_path(""); m.set_time(-2); m.set_addsuffix(false)),
         Bytes("0A 00 10 FE FF FF FF FF FF FF FF FF 01 18 00"), true},
        {"plug-in names keep their order", MESSAGE(EnumeratePluginsResponse, m.add_plugins("b"); m.add_plugins("a")),
         Bytes("0A 01 62 0A 01 61"), true},
        {"encryption flags set to false are written",
         MESSAGE(SetEncryptionKeyRequest, m.set_key("k"); m.set_force(false); m.set_reinitialize(false)),
         Bytes("0A 01 6B 10 00 18 00"), true},
        {"progress holding only the program status", MESSAGE(BackupProgressResponse, m.set_programstatus("Idle")),
         Bytes("4A 04") + "Idle", true},
        {"progress plug-in and upload speed tags",
         MESSAGE(BackupProgressResponse, m.set_currentplugin("x"); m.set_cabinetuploadspeedkbytespersecond(1)),
         Bytes("42 01 78 58 01"), true},
        {"exchange service available", MESSAGE(CheckExchangeServiceResponse, m.set_available(true)), Bytes("08 01"),
         true},
        {"dashboard with empty texts", MESSAGE(GetDashboardResponse, m.set_dashboardtemplate(""); m.set_dyn("")),
         Bytes("0A 00 12 00"), true},
        {"dashboard without dyn", MESSAGE(GetDashboardResponse, m.set_dashboardtemplate("")), Bytes("0A 00"), false},
        {"sessions of all plug-ins", MESSAGE(EnumerateSessionsRequest, (void)m), "", true},
        {"sessions reply with only the update flag",
         MESSAGE(EnumerateSessionsResponse, m.set_forceupdateallsessions(true)), Bytes("10 01"), true},
        {"session errors: range written after sessionId",
         MESSAGE(EnumerateSessionErrorsRequest, m.set_sessionid(5); m.mutable_range()->set_size(12)),
         Bytes("08 05 1A 02 10 0C"), true},
        {"session errors: fields written in number order, not declaration order",
         MESSAGE(EnumerateSessionErrorsRequest, m.set_sessionid(5); m.mutable_range()->set_size(12);
                 m.set_errorscountlimit(7)),
         Bytes("08 05 10 07 1A 02 10 0C"), true},
        {"negative session id takes ten bytes", MESSAGE(EnumerateSessionErrorsRequest, m.set_sessionid(-1)),
         Bytes("08") + kTenByteMinusOne, true},
        {"select node without priority",
         MESSAGE(SelectNodeRequest, m.set_nodepath("a"); m.set_plugin("b"); m.set_select(true)),
         Bytes("0A 01 61 12 01 62 18 01"), true},
        {"selection type None set explicitly",
         MESSAGE(SelectNodeResponse, m.set_selection_type(BackupData::Node::None); m.set_priority("")),
         Bytes("08 00 12 00"), true},
        {"available filters set to empty are written",
         MESSAGE(SaveFiltersRequest, m.set_selectedfilters("s"); m.set_availablefilters("")), Bytes("0A 01 73 12 00"),
         true},
        {"path not in selection", MESSAGE(CheckPathSelectionStatusResponse, m.set_inselection(false)),
         Bytes("08 00"), true},
        {"path selection status unset", MESSAGE(CheckPathSelectionStatusResponse, (void)m), "", false},
        {"share not available", MESSAGE(CheckShareResponse, m.set_available(false)), Bytes("08 00"), true},
        {"storage check code 0", MESSAGE(CheckServerConnectionResponse, m.set_error_code(0)), Bytes("10 00"), true},
        {"management check code -1",
         MESSAGE(CheckManagementServerConnectionResponse, m.set_error_code(-1); m.set_is_in_reserve_mode(false)),
         Bytes("08") + kTenByteMinusOne + Bytes("18 00"), true},
        {"management check without reserve mode",
         MESSAGE(CheckManagementServerConnectionResponse, m.set_error_code(0)), Bytes("08 00"), false},
        {"management check request with every text empty",
         MESSAGE(CheckServerConnectionRequest, m.set_username(""); m.set_password(""); m.set_proxytype(0);
                 m.set_proxyservername(""); m.set_proxyport(0); m.set_proxyusername("");
                 m.set_proxypassword(""); m.set_encryptionkey("")),
         Bytes("1A 00 22 00 28 00 32 00 38 00 42 00 4A 00 52 00"), true},
        {"management check request with nothing set", MESSAGE(CheckServerConnectionRequest, (void)m), "", true},
        {"local cache check with empty outcome",
         MESSAGE(CheckSandevorSettingsResponse, m.set_error_message(""); m.set_error_code(0)), Bytes("12 00 18 00"),
         true},
        {"bandwidth schedule with a negative begin",
         MESSAGE(BandwidthSchedule, m.set_begin(-1); m.set_end(0); m.set_weekends(true); m.set_plugins("")),
         Bytes("08") + kTenByteMinusOne + Bytes("10 00 18 01 22 00"), true},
        {"remove schedule record -1", MESSAGE(RemoveScheduleRecordRequest, m.set_id(-1)),
         Bytes("08") + kTenByteMinusOne, true},
        {"an empty record is written but incomplete",
         MESSAGE(AddScheduleRecordRequest, (void)m.mutable_record()), Bytes("0A 00"), false},
        {"schedule list with one complete record",
         MESSAGE(EnumerateScheduleRecordResponse, auto* r = m.add_records(); r->set_id(1); r->set_name("");
                 r->set_time(0); r->set_daysofweek(0); r->set_plugins(""); r->set_task(0); r->set_isactive(false);
                 r->set_prescriptid(0); r->set_postscriptid(0)),
         Bytes("0A 12 08 01 12 00 18 00 20 00 2A 00 30 00 38 00 40 00 48 00"), true},
        {"one incomplete element spoils the schedule list",
         MESSAGE(EnumerateScheduleRecordResponse, auto* r = m.add_records(); r->set_id(1); r->set_name("");
                 r->set_time(0); r->set_daysofweek(0); r->set_task(0); r->set_isactive(false);
                 r->set_prescriptid(0); r->set_postscriptid(0)),
         Bytes("0A 10 08 01 12 00 18 00 20 00 30 00 38 00 40 00 48 00"), false},
        {"modify VMware server without the record", MESSAGE(ModifyVMWareServerRequest, m.set_old_server("x")),
         Bytes("0A 01 78"), false},
        {"MySQL server record without port",
         MESSAGE(AddMySqlServerRequest, auto* s = m.mutable_server(); s->set_name(""); s->set_user("");
                 s->set_password(""); s->set_pathtolocalbackupfolder("")),
         Bytes("0A 08 0A 00 12 00 1A 00 22 00"), false},
        {"script without content", MESSAGE(AddScriptRequest, m.mutable_script()->set_id(1);
                                           m.mutable_script()->set_name("n")),
         Bytes("0A 05 08 01 12 01 6E"), false},
        {"failed script test",
         MESSAGE(TestScriptResponse, m.set_script_id(3); m.set_error_code(5); m.set_error_message("e");
                 m.set_output("")),
         Bytes("08 03 10 05 1A 01 65 22 00"), true},
    };
}

#undef MESSAGE

// One loop checks every case in three ways: exact encoding, required-field state, and both parse
// paths.
TEST(MessagesEncodingTest, ExactBytesPresenceAndRoundTrip) {
    for (const EncodingCase& c : EncodingCases()) {
        SCOPED_TRACE(c.label);
        const std::unique_ptr<Message> message = c.build();
        // ByteSizeLong must agree with the actual encoding, since serialisers size their buffers
        // with it.
        EXPECT_EQ(c.bytes.size(), message->ByteSizeLong());
        // Compared as hex so a mismatch prints readable bytes.
        EXPECT_EQ(Hex(c.bytes), Hex(Serialized(*message)));
        EXPECT_EQ(c.initialized, message->IsInitialized());

        // The bytes read back into the same message and encode again the same.
        std::unique_ptr<Message> back(message->New());
        // The partial parse has to accept even the incomplete cases; only wire-format errors would
        // stop it.
        ASSERT_TRUE(back->ParsePartialFromString(c.bytes));
        // Re-encoding what was read must give the same bytes, so field order and presence survive
        // a round trip.
        EXPECT_EQ(Hex(c.bytes), Hex(Serialized(*back)));

        // A reply lacking a required field, at any depth, is refused whole.
        std::unique_ptr<Message> checked(message->New());
        // A missing required field inside a nested or repeated record also makes the checked parse
        // fail. Examples are the status record lacking instance_id and the schedule list missing
        // plugins.
        EXPECT_EQ(c.initialized, ParseChecked(*checked, c.bytes));
    }
}

// ---------------------------------------------------------------------------
// Decoding: what the parser keeps, refuses and leaves absent

TEST(MessagesDecodingTest, MalformedOrIncompleteInputFailsCleanly) {
    // A type's name is resolved at run time, so one table can mix many message types and list the
    // same type more than once.
    const struct {
        const char* type;
        std::string bytes;
        bool partialParses;  // wire format well formed
        bool checkedParses;  // and every required field present
    } cases[] = {
        {"EnumeratePluginsResponse", "", true, true},
        {"ForceCleaningResponse", "", true, true},
        {"BackupProgressResponse", "", true, true},
        {"EnumerateSessionErrorsResponse", "", true, true},
        {"StartBackupRequest", "", true, false},
        {"StartRestoreToRequest", "", true, false},
        {"CheckExchangeServiceResponse", "", true, false},
        {"StatusResponse", "", true, false},
        // The application status holds a status the enumeration lacks.
        {"StatusResponse", Bytes("0A 04 08 09 10 01"), true, false},
        {"SelectNodeResponse", Bytes("08 03 12 00"), true, false},
        // One error record without its session number spoils the list.
        {"EnumerateSessionErrorsResponse", Bytes("0A 08 08 01 12 00 1A 00 20 00"), true, false},
        {"EnumerateSessionErrorsResponse", Bytes("0A 0A 08 01 12 00 1A 00 20 00 28 00"), true, true},
        // Fields in any order.
        {"EnumerateSessionErrorsRequest", Bytes("1A 02 10 0C 08 05"), true, true},
        // Broken wire format.
        {"StartBackupRequest", Bytes("0A 0E 46 73"), false, false},
        {"TakeControlRequest", Bytes("08 FF FF FF FF FF FF FF FF FF FF 01"), false, false},
        {"TakeControlRequest", Bytes("08"), false, false},
        {"EmptyRequest", Bytes("00"), false, false},
        {"EmptyResponse", Bytes("0C"), false, false},
        {"GetRootNodeResponse", Bytes("0A 05 08"), false, false},
        {"EnumerateNodesResponse", Bytes("0A 80"), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " from [" + Hex(c.bytes) + "]");
        std::unique_ptr<Message> partial = NewMessage(c.type);
        // ASSERT so a misspelt type name in the table fails at once instead of dereferencing null.
        ASSERT_NE(nullptr, partial);
        EXPECT_EQ(c.partialParses, partial->ParsePartialFromString(c.bytes));
        std::unique_ptr<Message> checked = NewMessage(c.type);
        EXPECT_EQ(c.checkedParses, ParseChecked(*checked, c.bytes));
    }
}

// Fields the schema doesn't know are kept and re-sent. Known fields are written first in number
// order, then the unknown ones in the order they arrived.
TEST(MessagesDecodingTest, UnknownFieldsAreKeptAndWrittenAfterKnownOnes) {
    const struct {
        const char* type;
        std::string input;
        std::string output;
    } cases[] = {
        // An undeclared number ahead of a declared one.
        {"StartBackupRequest", Bytes("38 05 0A 01 70"), Bytes("0A 01 70 38 05")},
        // Numbers 1 and 2 are not declared in this request.
        {"CheckServerConnectionRequest", Bytes("08 01 12 00 1A 01 75"), Bytes("1A 01 75 08 01 12 00")},
        {"AddScheduleRecordResponse", Bytes("10 01"), Bytes("10 01")},
        // A message without fields keeps all it receives.
        {"StartConnectionTestResponse", Bytes("08 01 12 01 41"), Bytes("08 01 12 01 41")},
        {"EmptyResponse", Bytes("08 01"), Bytes("08 01")},
        // A declared number in another wire type is unknown too.
        {"CheckShareResponse", Bytes("0A 00"), Bytes("0A 00")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " from [" + Hex(c.input) + "]");
        std::unique_ptr<Message> message = NewMessage(c.type);
        ASSERT_TRUE(message->ParsePartialFromString(c.input));
        EXPECT_EQ(Hex(c.output), Hex(Serialized(*message)));
        // The size includes the kept unknown bytes.
        EXPECT_EQ(c.output.size(), message->ByteSizeLong());
    }

    // Field 1 arrived length-delimited rather than as a varint, so the required flag stays absent
    // and the message is incomplete.
    bm::CheckShareResponse wrongWireType;
    ASSERT_TRUE(wrongWireType.ParsePartialFromString(Bytes("0A 00")));
    EXPECT_FALSE(wrongWireType.has_available());
    EXPECT_FALSE(wrongWireType.IsInitialized());
}

TEST(MessagesDecodingTest, UndeclaredEnumValueStaysAbsentAndIsWrittenBack) {
    // Policy 3 after plug-in and time.
    bm::StartRestoreRequest restore;
    // The checked parse succeeds because the policy is not required. Value 3 is undeclared, so it
    // goes to the unknown fields instead of the policy.
    ASSERT_TRUE(ParseChecked(restore, Bytes("20 03 0A 01 70 10 00")));
    EXPECT_FALSE(restore.has_existingfilepolicy());
    // The getter of an absent enum field returns its default, here Overwrite.
    EXPECT_EQ(bm::StartRestoreRequest::Overwrite, restore.existingfilepolicy());
    EXPECT_EQ("", restore.restoreto());
    // The stored unknown varint is written after the known fields, so the service gets the 3 back
    // unchanged.
    EXPECT_EQ(Hex(Bytes("0A 01 70 10 00 20 03")), Hex(Serialized(restore)));

    // A required enum field with an undeclared value leaves the reply incomplete.
    bm::SelectNodeResponse selected;
    // The partial parse succeeds; only the checked parse would fail, because the required
    // selection_type is missing.
    ASSERT_TRUE(selected.ParsePartialFromString(Bytes("08 03 12 00")));
    EXPECT_FALSE(selected.has_selection_type());
    EXPECT_EQ(BackupData::Node::None, selected.selection_type());
    EXPECT_FALSE(selected.IsInitialized());
    // Field 2 is known and goes first; the undeclared selection value follows as an unknown field.
    EXPECT_EQ(Hex(Bytes("12 00 08 03")), Hex(Serialized(selected)));
}

TEST(MessagesDecodingTest, NegativeNumbersReadBack) {
    bm::StartRestoreRequest restore;
    // A 10-byte varint read into the time field truncates back to -1. An empty plug-in text
    // satisfies the checked parse.
    ASSERT_TRUE(ParseChecked(restore, Bytes("0A 00 10") + kTenByteMinusOne));
    EXPECT_EQ(-1, restore.time());

    bm::RemoveScheduleRecordRequest remove;
    ASSERT_TRUE(ParseChecked(remove, Bytes("08") + kTenByteMinusOne));
    EXPECT_EQ(-1, remove.id());

    bm::CheckServerConnectionResponse check;
    ASSERT_TRUE(ParseChecked(check, Bytes("10") + kTenByteMinusOne));
    EXPECT_EQ(-1, check.error_code());
    // The checked parse passes with only the error code, so the message text is not required here
    // and reads empty.
    EXPECT_EQ("", check.error_message());
}

TEST(MessagesDecodingTest, RepeatedRecordOccurrencesMergeIntoOne) {
    // {id 1, time 5} then {id 2}: the later id wins, the time stays.
    bm::AddScheduleRecordResponse response;
    // A singular record field that occurs twice is merged, not replaced: scalars from the later
    // copy overwrite, fields only in the earlier copy remain.
    ASSERT_TRUE(response.ParsePartialFromString(Bytes("0A 04 08 01 18 05 0A 02 08 02")));
    EXPECT_EQ(2, response.record().id());
    EXPECT_EQ(5, response.record().time());
}

// ---------------------------------------------------------------------------
// Defaults and presence

TEST(MessagesDefaultsTest, SelectNodePriorityDefaultsToNormal) {
    bm::SelectNodeRequest request;
    EXPECT_FALSE(request.has_priority());
    // Unset, the getter yields the declared default "Normal", not an empty text.
    EXPECT_EQ("Normal", request.priority());

    request.set_priority("High");
    // Clear drops both the value and the presence, so the declared default shows again.
    request.Clear();
    EXPECT_FALSE(request.has_priority());
    EXPECT_EQ("Normal", request.priority());

    // Taking the field for change makes it present, starting from a copy.
    *request.mutable_priority() += "!";
    EXPECT_TRUE(request.has_priority());
    EXPECT_EQ("Normal!", request.priority());
    EXPECT_EQ("Normal", bm::SelectNodeRequest().priority());
    EXPECT_EQ("Normal", bm::SelectNodeRequest::default_instance().priority());

    // A text field without a declared default starts empty.
    bm::SetNodePriorityRequest other;
    // Calling the mutable accessor alone is enough to make the field present; its value stays
    // empty.
    other.mutable_priority();
    EXPECT_TRUE(other.has_priority());
    EXPECT_EQ("", other.priority());
}

TEST(MessagesDefaultsTest, ReauthorisationReadsDeclaredDefaults) {
    bm::AuthorizeRequest request;
    // The re-authorisation bytes carry only fields 1 and 2; the checked parse passing shows the
    // other three are optional.
    ASSERT_TRUE(ParseChecked(request, Bytes("0A 01 75 12 01 70")));
    EXPECT_FALSE(request.has_role());
    // role reads 1 while absent, so its declared default is 1 rather than the implicit 0.
    EXPECT_EQ(1, request.role());
    EXPECT_FALSE(request.has_sessioncreationtime());
    EXPECT_EQ(0, request.sessioncreationtime());
    EXPECT_FALSE(request.has_sessionuuid());
    EXPECT_EQ("", request.sessionuuid());
}

TEST(MessagesDefaultsTest, StatusWithoutBodyReadsNotInitialized) {
    bm::StatusResponse response;  // a reply of body size 0 is not parsed
    EXPECT_FALSE(response.has_application_status());
    // Reading the absent record goes through its default instance, whose status is NotInitialized;
    // the record does not become present.
    EXPECT_EQ(BackupData::ApplicationStatus::NotInitialized, response.application_status().status());
}

// Uses reflection over every top-level type, so fields added later are covered without editing the
// test.
TEST(MessagesDefaultsTest, UnsetRecordFieldsReadTheRecordDefaultWithoutBecomingPresent) {
    const FileDescriptor* file = MessagesFile();
    int checked = 0;
    for (int p = 0; p < file->message_type_count(); ++p) {
        // Each type is created by its bare name through the generated pool, the same path the
        // decoding tests use.
        std::unique_ptr<Message> message = NewMessage(file->message_type(p)->name());
        const Reflection* reflection = message->GetReflection();
        const Descriptor* type = message->GetDescriptor();
        for (int f = 0; f < type->field_count(); ++f) {
            const FieldDescriptor* field = type->field(f);
            if (field->is_repeated()) {
                // A new message has empty lists; FieldSize is used because lists have no presence.
                EXPECT_EQ(0, reflection->FieldSize(*message, field));
                continue;
            }
            EXPECT_FALSE(reflection->HasField(*message, field)) << type->name() << "." << field->name();
            if (field->type() != FieldDescriptor::TYPE_MESSAGE) continue;
            // Reading an unset record field returns a const reference to a record, not null.
            const Message& read = reflection->GetMessage(*message, field);
            // That reference is the generated prototype of the record type, the shared default
            // instance, so no record is allocated.
            EXPECT_EQ(MessageFactory::generated_factory()->GetPrototype(field->message_type()), &read)
                << type->name() << "." << field->name();
            // Presence is checked again after the read, showing that reading alone never sets it.
            EXPECT_FALSE(reflection->HasField(*message, field)) << type->name() << "." << field->name();
            ++checked;
        }
    }
    // This counts singular record fields, while FileShapeAndCounts counts the types that hold at
    // least one. Both are 26, so when both pass, each of those types holds exactly one.
    EXPECT_EQ(26, checked);

    bm::AddScriptRequest request;
    // The same rule through generated accessors: script() returns the default instance itself, and
    // only mutable_script() would make the field present.
    EXPECT_EQ(&BackupData::Script::default_instance(), &request.script());
    EXPECT_FALSE(request.has_script());
}

}  // namespace
