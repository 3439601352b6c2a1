// The records of backup state and configuration areas: the compiled schema
// against the hand-written golden list, exact wire bytes, defaults and
// presence, required-field checks and malformed input.

#include "SchemaDump.h"

#include "Data.pb.h"
#include "testsupport/HexBytes.h"

#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/stubs/logging.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using google::protobuf::Message;

using testsupport::Bytes;
using testsupport::Hex;

// Uses the partial serializer so that records still missing required fields produce bytes. The
// EXPECT only records a failure, and the bytes produced so far are still returned.
std::string Serialize(const Message& message) {
    std::string bytes;
    EXPECT_TRUE(message.SerializePartialToString(&bytes));
    return bytes;
}

// The whole-message parse that the RPC framing uses, without the library's
// log line about missing required fields (expected in these tests).
bool ParseWhole(Message& message, const std::string& bytes) {
    // The silencer lasts only for this call. ParseFromString fails on bytes that are well formed
    // but leave a required field unset, which is how it differs from the ParsePartialFromString
    // calls used elsewhere.
    google::protobuf::LogSilencer quiet;
    return message.ParseFromString(bytes);
}

// ---------------------------------------------------------------------------
// The schema

TEST(DataSchemaTest, CompiledSchemaMatchesGoldenList) {
    // An empty difference means the compiled schema and the golden list agree; otherwise the
    // difference becomes the failure message.
    const std::string golden = ReadGoldenFile("Data.golden");
    // Any message type of Data.proto leads to the same FileDescriptor; Node is used here.
    const std::string actual = DumpSchema(BackupData::Node::descriptor()->file());
    const std::string difference = FirstSchemaDifference(golden, actual);
    EXPECT_TRUE(difference.empty()) << difference;
}

// Looks the file up in the generated pool by the bare name "Data.proto" and checks that
// KeyValuePair's descriptor belongs to that very file.
TEST(DataSchemaTest, RegistersUnderItsBareNameWithTheDescriptorSizeThePeersUse) {
    const google::protobuf::FileDescriptor* file =
        google::protobuf::DescriptorPool::generated_pool()->FindFileByName("Data.proto");
    ASSERT_NE(nullptr, file);
    EXPECT_EQ(BackupData::KeyValuePair::descriptor()->file(), file);

    // The serialized descriptor covers every name, number, label, type,
    // default and the order; its length is fixed by the contract.
    google::protobuf::FileDescriptorProto proto;
    file->CopyTo(&proto);
    // A size check alone misses edits that keep the length, such as renaming a field to a name of
    // equal length. The golden-list test catches those.
    EXPECT_EQ(4276u, proto.ByteSizeLong());
}

// For each enum, every value from one below to one above the declared span is tried, and IsValid
// must hold exactly for the declared ones. For SelectionPriority {0, 5, 6, 7}, the scan from -1 to
// 8 also covers the gap 1 to 4, which must be rejected.
TEST(DataSchemaTest, EnumChecksAcceptExactlyTheDeclaredValues) {
    struct Case {
        const char* name;
        bool (*isValid)(int);
        std::vector<int> valid;
        int low;
        int high;
    };
    const Case cases[] = {
        {"Node.SelectionType", BackupData::Node_SelectionType_IsValid, {0, 1, 2}, -1, 3},
        {"Session.Status", BackupData::Session_Status_IsValid, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, -1, 12},
        {"ApplicationStatus.Enum", BackupData::ApplicationStatus_Enum_IsValid, {1, 2, 3, 4, 5}, -1, 7},
        {"SelectionItem.SelectionType", BackupData::SelectionItem_SelectionType_IsValid, {1, 2}, -1, 3},
        {"SelectionItem.SelectionPriority", BackupData::SelectionItem_SelectionPriority_IsValid, {0, 5, 6, 7}, -1, 8},
        {"ConnectionTestDescriptor.State", BackupData::ConnectionTestDescriptor_State_IsValid, {1, 2, 3, 4, 5}, -1,
         6},
    };
    for (const Case& c : cases) {
        for (int value = c.low; value <= c.high; ++value) {
            const bool declared = std::find(c.valid.begin(), c.valid.end(), value) != c.valid.end();
            EXPECT_EQ(declared, c.isValid(value)) << c.name << " " << value;
        }
    }
}

// ---------------------------------------------------------------------------
// Exact bytes

struct EncodingCase {
    const char* name;
    // Returns a new message on each call, so every parameterised run starts from an untouched
    // record.
    std::function<std::unique_ptr<Message>()> build;
    const char* hex;
    bool initialized;  // whether the whole-message parse accepts the bytes
};

// gtest picks up this overload through argument-dependent lookup, so failure output shows the case
// name instead of the struct's raw bytes.
void PrintTo(const EncodingCase& c, std::ostream* out) {
    *out << c.name;
}

class DataEncodingTest : public ::testing::TestWithParam<EncodingCase> {};

// Checks each case in three ways. The built record must serialize to exactly the given hex. A
// partial parse of those bytes must re-encode to the same hex. A whole parse must succeed exactly
// when the record is initialized.
TEST_P(DataEncodingTest, EncodesExactBytesAndParsesThemBack) {
    const EncodingCase& c = GetParam();
    const std::unique_ptr<Message> message = c.build();
    const std::string expected = Bytes(c.hex);

    const std::string bytes = Serialize(*message);
    EXPECT_EQ(c.hex, Hex(bytes));
    // The size computed ahead of serialization must agree with the byte count of the expected hex.
    EXPECT_EQ(expected.size(), message->ByteSizeLong());
    EXPECT_EQ(c.initialized, message->IsInitialized());

    // New() yields an empty message of the same concrete type as the case's record, so the parse
    // below uses the right schema.
    std::unique_ptr<Message> partial(message->New());
    // A partial parse accepts bytes with required fields missing, so this round trip is checked
    // even for incomplete records.
    ASSERT_TRUE(partial->ParsePartialFromString(expected));
    EXPECT_EQ(c.hex, Hex(Serialize(*partial)));

    std::unique_ptr<Message> whole(message->New());
    EXPECT_EQ(c.initialized, ParseWhole(*whole, expected));
}

// Adapts a fill function for one record type into a factory returning the Message base. This lets
// a single array hold cases of many record types; the type argument is given explicitly at each
// use.
template <typename T>
std::function<std::unique_ptr<Message>()> Make(std::function<void(T&)> fill) {
    return [fill]() {
        auto message = std::make_unique<T>();
        fill(*message);
        return std::unique_ptr<Message>(std::move(message));
    };
}

// Sets five of Node's fields. The session cases below count as initialized with only these set, so
// a Node needs no path to be complete.
void FillNode(BackupData::Node& node) {
    node.set_selectionstate("S");
    node.set_name("n");
    node.set_type("T");
    node.set_modificationtime(1);
    node.set_size(2);
}

const EncodingCase kEncodingCases[] = {
    {"EmptyRange", Make<BackupData::Range>([](auto&) {}), "", true},
    {"KeyValuePairWithEmptyValue",
     Make<BackupData::KeyValuePair>([](auto& m) {
         m.set_key("a");
         // An empty value is still present and encodes as field 2 with length 0 ("12 00"). The
         // next case leaves the value unset and is not initialized, so the value is required.
         m.set_value("");
     }),
     "0A 01 61 12 00", true},
    {"KeyValuePairWithoutValue", Make<BackupData::KeyValuePair>([](auto& m) { m.set_key("a"); }), "0A 01 61",
     false},
    {"NodeHasChildren", Make<BackupData::Node>([](auto& m) { m.set_has_children(true); }), "A0 06 01", false},
    {"NodeIsHidden", Make<BackupData::Node>([](auto& m) { m.set_is_hidden(true); }), "B0 09 01", false},
    {"NodeSelectionTypeExclusive",
     Make<BackupData::Node>([](auto& m) { m.set_selection_type(BackupData::Node::Exclusive); }), "80 01 02", false},
    {"NodeNegativeId", Make<BackupData::Node>([](auto& m) { m.set_id(-1); }),
     "28 FF FF FF FF FF FF FF FF FF 01", false},
    // Explicit defaults set to their default value are still present.
    {"NodeDefaultsSetExplicitly",
     Make<BackupData::Node>([](auto& m) {
         // The priority "Normal" equals the declared default, which fresh nodes read back (see the
         // record test below). It is emitted anyway because it was set.
         m.set_priority("Normal");
         m.set_selection_type(BackupData::Node::None);
         m.set_has_children(false);
         m.set_is_hidden(false);
     }),
     "6A 06 4E 6F 72 6D 61 6C 80 01 00 A0 06 00 B0 09 00", false},
    {"CompleteNodeInFieldOrder",
     Make<BackupData::Node>([](auto& m) {
         // Set first but emitted last ("B0 09 01" at the end): the encoder writes fields by field
         // number, not in the order they were set.
         m.set_is_hidden(true);
         FillNode(m);
         m.set_path("p");
     }),
     "0A 01 53 12 01 6E 1A 01 70 22 01 54 38 01 40 02 B0 09 01", true},
    {"SessionWithNodeWithoutStatistics",
     Make<BackupData::Session>([](auto& m) {
         // Initialized without statistics, so a Session does not require them.
         m.set_pluginname("P");
         m.set_sessiontype("Backup");
         m.set_sessionstate("InProcess");
         m.set_issuccessfully(true);
         // The nested node is written as "2A 0D": 13 bytes, made up of three 3-byte strings plus
         // two 2-byte varints. The id of 0 follows as "38 00" because it was set explicitly.
         FillNode(*m.mutable_node());
         m.set_id(0);
     }),
     "0A 01 50 12 06 42 61 63 6B 75 70 1A 09 49 6E 50 72 6F 63 65 73 73 20 01 "
     "2A 0D 0A 01 53 12 01 6E 22 01 54 38 01 40 02 38 00",
     true},
    {"SessionWhoseNodeLacksSize",
     Make<BackupData::Session>([](auto& m) {
         m.set_pluginname("P");
         m.set_sessiontype("B");
         m.set_sessionstate("C");
         m.set_issuccessfully(false);
         FillNode(*m.mutable_node());
         // Clearing size drops the two bytes "40 02", so the nested length becomes 0x0B (11). The
         // session then counts as not initialized because the required check descends into the
         // node.
         m.mutable_node()->clear_size();
     }),
     "0A 01 50 12 01 42 1A 01 43 20 00 2A 0B 0A 01 53 12 01 6E 22 01 54 38 01", false},
    {"StatisticsWithEmptyTotals", Make<BackupData::Statistics>([](auto& m) { m.mutable_selected(); }), "0A 00", true},
    {"SessionErrorWithoutSession",
     Make<BackupData::SessionError>([](auto& m) {
         // Every scalar is set, yet the record is not initialized: a field that is left unset here
         // is required.
         m.set_time(1);
         m.set_path("p");
         m.set_content("c");
         m.set_code(5);
     }),
     "08 01 12 01 70 1A 01 63 20 05", false},
    {"ApplicationStatusRunning",
     Make<BackupData::ApplicationStatus>([](auto& m) {
         // Running is stored as 3 and the instance id as 7, each as a one-byte varint after its
         // tag.
         m.set_status(BackupData::ApplicationStatus::Running);
         m.set_instance_id(7);
     }),
     "08 03 10 07", true},
    {"VMWareServerNegativePort",
     Make<BackupData::VMWareServer>([](auto& m) {
         m.set_name("");
         m.set_user("");
         m.set_password("");
         // A negative signed value is sign-extended to 64 bits, so -1 takes the full ten varint
         // bytes.
         m.set_port(-1);
     }),
     "0A 00 12 00 1A 00 20 FF FF FF FF FF FF FF FF FF 01", true},
    {"MySqlServerPortAllBits",
     Make<BackupData::MySqlServer>([](auto& m) { m.set_port(std::numeric_limits<uint32_t>::max()); }),
     "28 FF FF FF FF 0F", false},
    {"LastDayOfMonthIsTheSignBit",
     Make<BackupData::ArchivingScheduleRecord>(
         [](auto& m) { m.set_daysofmonth(std::numeric_limits<int32_t>::min()); }),
     "30 80 80 80 80 F8 FF FF FF FF 01", false},
    {"FirstDayOfMonth", Make<BackupData::ArchivingScheduleRecord>([](auto& m) { m.set_daysofmonth(1); }), "30 01",
     false},
    {"LocalCacheSizeAllBits",
     Make<BackupData::LocalCacheDestination>(
         [](auto& m) { m.set_total_size(std::numeric_limits<uint64_t>::max()); }),
     "10 FF FF FF FF FF FF FF FF FF 01", false},
    {"NetworkShareWithoutAvailable",
     Make<BackupData::NetworkShare>([](auto& m) {
         // The C++ escapes leave five bytes: two backslashes, 's', a backslash and 'x'. That is
         // the length 05 seen in the hex.
         m.set_path("\\\\s\\x");
         m.set_domain("");
         m.set_username("u");
         m.set_password("");
     }),
     "0A 05 5C 5C 73 5C 78 12 00 1A 01 75 22 00", true},
    {"NetworkShareWithoutPassword",
     Make<BackupData::NetworkShare>([](auto& m) {
         m.set_path("");
         m.set_domain("");
         m.set_username("");
         // Sets available but not password and is not initialized, while the case above sets
         // password without available and is. So password is required and available is optional.
         m.set_available(true);
     }),
     "0A 00 12 00 1A 00 28 01", false},
    {"ScriptWithDeclaredDefaultsSet",
     Make<BackupData::Script>([](auto& m) {
         // Values equal to the declared defaults are still written, giving "28 00" and "30 00".
         m.set_id(3);
         m.set_name("");
         m.set_content("");
         m.set_timeout(0);
         m.set_fail_session_on_error(false);
     }),
     "08 03 12 00 1A 00 28 00 30 00", true},
    {"ConnectionTestResultWithoutStages",
     Make<BackupData::ConnectionTestResult>([](auto& m) {
         auto* d = m.mutable_state_descriptor();
         d->set_state(BackupData::ConnectionTestDescriptor::Succeeded);
         // 1500 is 0x5DC. The low seven bits 0x5C with the continuation bit give DC, and 1500 >> 7
         // = 11 gives 0B.
         d->set_start_time_in_millisec(1500);
         d->set_finish_time_in_millisec(0);
     }),
     "0A 07 08 03 10 DC 0B 18 00", true},
    {"ConnectionTestStageWithError",
     Make<BackupData::ConnectionTestStageResult>([](auto& m) {
         // Not initialized because the stage has no name, which the stage test below shows is
         // required. The error inside is complete, with both code and message.
         auto* d = m.mutable_state_descriptor();
         d->set_state(BackupData::ConnectionTestDescriptor::Failed);
         d->set_start_time_in_millisec(0);
         d->set_finish_time_in_millisec(0);
         d->mutable_error()->set_code(12);
         d->mutable_error()->set_message("x");
     }),
     "0A 0D 08 04 10 00 18 00 22 05 08 0C 12 01 78", false},
};

// The fourth argument names each instantiated test after its case, so case names must be unique
// valid identifiers.
INSTANTIATE_TEST_SUITE_P(Records, DataEncodingTest, ::testing::ValuesIn(kEncodingCases),
                         [](const ::testing::TestParamInfo<EncodingCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Parsing: unknown values and fields are kept, repeated occurrences

TEST(DataParseTest, UndeclaredEnumValueStaysUnsetAndIsWrittenBackAfterKnownFields) {
    // Value 3 is not declared for Node.SelectionType. It is kept as an unknown field, the accessor
    // reads the default None, and re-encoding puts it after the known id.
    BackupData::Node node;
    ASSERT_TRUE(node.ParsePartialFromString(Bytes("80 01 03 28 01")));
    EXPECT_FALSE(node.has_selection_type());
    EXPECT_EQ(BackupData::Node::None, node.selection_type());
    EXPECT_EQ(1, node.id());
    EXPECT_EQ("28 01 80 01 03", Hex(Serialize(node)));
}

TEST(DataParseTest, UndeclaredValueOfRequiredEnumFailsTheWholeParse) {
    // 0 and 6 both lie just outside the declared 1 to 5.
    for (const char* hex : {"08 00 10 01", "08 06 10 01"}) {
        BackupData::ApplicationStatus status;
        EXPECT_FALSE(ParseWhole(status, Bytes(hex))) << hex;
        BackupData::ApplicationStatus partial;
        ASSERT_TRUE(partial.ParsePartialFromString(Bytes(hex))) << hex;
        EXPECT_FALSE(partial.has_status());
        // The undeclared value leaves status unset, so the required status is missing. That is why
        // the whole parse above fails.
        EXPECT_EQ(BackupData::ApplicationStatus::NotInitialized, partial.status());
    }
    BackupData::ConnectionTestDescriptor descriptor;
    // State 9 is undeclared, so it is kept as unknown and written back after the two known times.
    EXPECT_FALSE(ParseWhole(descriptor, Bytes("08 09 10 00 18 00")));
    ASSERT_TRUE(descriptor.ParsePartialFromString(Bytes("08 09 10 00 18 00")));
    EXPECT_EQ("10 00 18 00 08 09", Hex(Serialize(descriptor)));
}

TEST(DataParseTest, UndeclaredValueOfOptionalEnumStillParses) {
    BackupData::SelectionItem item;
    // Priority 3 is not one of 0, 5, 6 or 7. The whole parse still succeeds because priority is
    // optional, and the unknown value moves behind field 4 on output.
    ASSERT_TRUE(ParseWhole(item, Bytes("08 02 12 01 70 18 03 22 01 71")));
    EXPECT_EQ(BackupData::SelectionItem::Exclusive, item.type());
    EXPECT_FALSE(item.has_priority());
    EXPECT_EQ(BackupData::SelectionItem::UndefinedPriority, item.priority());
    EXPECT_EQ("08 02 12 01 70 22 01 71 18 03", Hex(Serialize(item)));
}

TEST(DataParseTest, UnknownFieldsAndWrongWireTypesAreKept) {
    struct Case {
        const char* input;
        const char* reencoded;
        bool hasOffset;
    };
    // In the second case field 9 is dropped from its place between known fields and re-emitted
    // after them. In the third and fourth, field 1 arriving with the wrong wire type is kept as
    // unknown and leaves offset unset.
    const Case cases[] = {
        {"48 05", "48 05", false},                          // unknown varint field 9
        {"10 02 4A 01 7A 08 01", "08 01 10 02 4A 01 7A", true},  // unknown string field 9 between known ones
        {"0A 00", "0A 00", false},                          // field 1 with a length-delimited wire type
        {"0D 01 02 03 04", "0D 01 02 03 04", false},        // field 1 as fixed32
    };
    for (const Case& c : cases) {
        BackupData::Range range;
        ASSERT_TRUE(ParseWhole(range, Bytes(c.input))) << c.input;
        EXPECT_EQ(c.hasOffset, range.has_offset()) << c.input;
        EXPECT_EQ(c.reencoded, Hex(Serialize(range))) << c.input;
    }
}

TEST(DataParseTest, RepeatedScalarReplacesAndRepeatedMessageMerges) {
    BackupData::Range range;
    // For a non-repeated scalar seen twice, the last occurrence wins, giving 2.
    ASSERT_TRUE(ParseWhole(range, Bytes("08 01 08 02")));
    EXPECT_EQ(2, range.offset());

    BackupData::Statistics statistics;
    // Two occurrences of the nested selected totals merge field by field: count comes from the
    // first and size from the second.
    ASSERT_TRUE(ParseWhole(statistics, Bytes("0A 02 08 03 0A 02 10 04")));
    EXPECT_EQ(3, statistics.selected().count());
    EXPECT_EQ(4, statistics.selected().size());
}

// ---------------------------------------------------------------------------
// Defaults, presence and required fields

TEST(DataRecordTest, FreshAndClearedRecordsReadTheirDeclaredDefaults) {
    BackupData::Node node;
    EXPECT_EQ("Normal", node.priority());
    node.set_priority("High");
    node.set_id(4);
    // Clear resets presence and restores declared defaults, not zero.
    node.Clear();
    EXPECT_EQ("Normal", node.priority());
    EXPECT_FALSE(node.has_priority());
    EXPECT_FALSE(node.has_id());

    BackupData::ConnectionTestDescriptor descriptor;
    EXPECT_EQ(BackupData::ConnectionTestDescriptor::NotStarted, descriptor.state());
    EXPECT_FALSE(descriptor.has_state());
    descriptor.set_state(BackupData::ConnectionTestDescriptor::Cancelled);
    descriptor.Clear();
    // After Clear the state reads 1, the same value a fresh descriptor reads as NotStarted.
    EXPECT_EQ(1, descriptor.state());

    EXPECT_EQ(BackupData::ApplicationStatus::NotInitialized, BackupData::ApplicationStatus().status());
    EXPECT_EQ(BackupData::SelectionItem::Inclusive, BackupData::SelectionItem().type());
    EXPECT_FALSE(BackupData::NetworkShare().available());
}

TEST(DataRecordTest, AbsentStatisticsReadAsZero) {
    BackupData::Session session;
    EXPECT_FALSE(session.has_statistics());
    // An unset nested record reads as the type's default instance, so every field reads zero.
    EXPECT_EQ(0, session.statistics().finishtime());
    EXPECT_EQ(0, session.statistics().errorscount());
    EXPECT_EQ(0, session.statistics().changed().size());
    // The same default object is returned, not a new one, which the pointer comparison shows.
    EXPECT_EQ(&BackupData::Statistics_Totals::default_instance(), &session.statistics().processed());
}

TEST(DataRecordTest, MergingSessionsMergesTheirNodesFieldByField) {
    BackupData::Session target;
    target.mutable_node()->set_name("kept");
    target.mutable_node()->set_size(10);
    BackupData::Session source;
    source.mutable_node()->set_size(20);
    source.mutable_node()->set_path("p");

    // Scalars set in the source overwrite the target's, while fields the source lacks, such as
    // name, are kept.
    target.MergeFrom(source);
    EXPECT_EQ("kept", target.node().name());
    EXPECT_EQ(20, target.node().size());
    EXPECT_EQ("p", target.node().path());
}

TEST(DataRecordTest, ConnectionTestResultRequiresEveryStageAndKeepsTheirOrder) {
    BackupData::ConnectionTestResult result;
    // An empty result is incomplete until its state descriptor has state and both times.
    EXPECT_FALSE(result.IsInitialized());
    auto fill = [](BackupData::ConnectionTestDescriptor* d) {
        d->set_state(BackupData::ConnectionTestDescriptor::Succeeded);
        d->set_start_time_in_millisec(1);
        d->set_finish_time_in_millisec(2);
    };
    fill(result.mutable_state_descriptor());
    EXPECT_TRUE(result.IsInitialized());

    // Stages are appended in this order and must come back in the same order after the round trip.
    for (const char* name : {"first", "second", "third"}) {
        BackupData::ConnectionTestStageResult* stage = result.add_stage_result();
        fill(stage->mutable_state_descriptor());
        stage->set_name(name);
    }
    result.mutable_stage_result(1)->set_duration_in_millisec(1500);
    ASSERT_TRUE(result.IsInitialized());

    BackupData::ConnectionTestResult back;
    ASSERT_TRUE(ParseWhole(back, Serialize(result)));
    ASSERT_EQ(3, back.stage_result_size());
    EXPECT_EQ("first", back.stage_result(0).name());
    EXPECT_EQ("second", back.stage_result(1).name());
    EXPECT_EQ("third", back.stage_result(2).name());
    // An unset optional duration reads 0 but reports itself as absent.
    EXPECT_FALSE(back.stage_result(0).has_duration_in_millisec());
    EXPECT_EQ(0, back.stage_result(0).duration_in_millisec());
    EXPECT_EQ(1500, back.stage_result(1).duration_in_millisec());

    // A stage without a name makes the whole result incomplete, and a whole parse of its bytes
    // fails.
    result.mutable_stage_result(2)->clear_name();
    EXPECT_FALSE(result.IsInitialized());
    EXPECT_FALSE(ParseWhole(back, Serialize(result)));

    // An error inside a descriptor must itself be complete.
    result.mutable_stage_result(2)->set_name("third");
    // Only the code is set, so the nested error lacks a required field and the result is
    // incomplete again.
    result.mutable_state_descriptor()->mutable_error()->set_code(12);
    EXPECT_FALSE(result.IsInitialized());
}

// ---------------------------------------------------------------------------
// Malformed input

TEST(DataParseTest, TruncatedOrJunkBytesFailCleanly) {
    const char* inputs[] = {
        "0A 05 61",                         // length beyond the end
        "28 FF FF",                         // varint cut short
        "80",                               // tag cut short
        "28 FF FF FF FF FF FF FF FF FF FF 01",  // varint longer than ten bytes
        "0F",                               // wire type 7 does not exist
        "00",                               // field number 0
        "0C",                               // end of a group that never started
        "2A FF FF FF FF 0F",                // nested length of 4 GiB
    };
    // The partial parse is used so that these failures come from broken framing, not from missing
    // required fields.
    for (const char* hex : inputs) {
        BackupData::Session session;
        EXPECT_FALSE(session.ParsePartialFromString(Bytes(hex))) << hex;
    }
}

// The session holds one length-delimited field, the node. Any prefix cuts the tag, the length or
// the body short. Length 1, for example, leaves the tag 2A with no length after it.
TEST(DataParseTest, EveryCutThroughANestedRecordFails) {
    BackupData::Session session;
    FillNode(*session.mutable_node());
    session.mutable_node()->set_selection_type(BackupData::Node::Inclusive);
    const std::string bytes = Serialize(session);  // field 5 alone: the node
    // At least a tag, a length byte and some body are needed so the cuts cover every part.
    ASSERT_GT(bytes.size(), 3u);
    for (size_t length = 1; length < bytes.size(); ++length) {
        BackupData::Session cut;
        EXPECT_FALSE(cut.ParsePartialFromString(bytes.substr(0, length))) << length;
    }
    BackupData::Session whole;
    EXPECT_TRUE(whole.ParsePartialFromString(bytes));
}

}  // namespace
