/*
 * Tests IniDocument's text format, lookups and file handling. Reprint runs Parse on a string and
 * then Print, so the parameterized cases pin down how each kind of line is normalised. The file
 * tests go through Read and Write in a temporary folder, where Write emits CRLF while Print emits
 * LF. Read and Parse leave a status that GetReadStatus and ReadWhole report, and Write refuses a
 * document that came from a partial read. The editing tests cover access by section and key name
 * or by index, with the defaults returned for missing entries.
 */
#include "config/IniDocument.h"

#include "testsupport/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

// The path is never opened, since Parse reads the stream. parsed receives Parse's result when
// given, and the printed text shows what the document kept.
std::string Reprint(const std::string& text, bool* parsed = nullptr) {
    IniDocument document("unused");
    std::istringstream in(text);
    bool result = document.Parse(in);
    if (parsed) *parsed = result;
    std::ostringstream out;
    document.Print(out);
    return out.str();
}

class IniDocumentFileTest : public ::testing::Test {
protected:
    // Each test gets its own temporary folder; path_ names a config.ini inside it that does not
    // exist until a test writes it.
    testsupport::TempFolder folder_{"IniDocumentTest"};
    std::string path_ = folder_.PathOf("config.ini");
};

// Each case: the input text and what a parse followed by a print gives.
struct ReprintCase {
    // Becomes the test name's suffix through the lambda below, so it must be unique and use only
    // letters, digits or underscores.
    const char* name;
    const char* input;
    const char* printed;
    // The value Parse must return, which can be false even when some lines are kept.
    bool parsed;
};

// gtest calls this to show a failing parameter, so the case name is printed instead of its raw
// bytes.
void PrintTo(const ReprintCase& c, std::ostream* out) { *out << c.name; }

class IniReprintTest : public ::testing::TestWithParam<ReprintCase> {};

TEST_P(IniReprintTest, ParseThenPrint) {
    const ReprintCase& c = GetParam();
    bool parsed = false;
    EXPECT_EQ(c.printed, Reprint(c.input, &parsed));
    EXPECT_EQ(c.parsed, parsed);
}

// From the cases: blanks around key and value are trimmed, and a section name is what lies between
// the first '[' and the last ']'. Repeated sections merge, and a repeated key replaces its value
// in place, so A prints k=2 then j=3 before B. Comments before any section go to the top; the
// others move above their section's keys, with '#' turned into ';'. A control or high byte at the
// start of a line stops parsing, while high bytes later in a line are kept.
INSTANTIATE_TEST_SUITE_P(
    LineKinds, IniReprintTest,
    ::testing::Values(
        ReprintCase{"BlanksAroundKeyAndValue", "[S]\n  key  =  value \t\n", "[S]\nkey=value\n\n", true},
        ReprintCase{"CrLfLineEnds", "[S]\r\nk=v\r\n", "[S]\nk=v\n\n", true},
        ReprintCase{"HeaderWithTrailingComment", "[S] ; note\nk=1\n", "[S]\nk=1\n\n", true},
        ReprintCase{"TextBeforeHeader", "junk [S]\nk=1\n", "[S]\nk=1\n\n", true},
        ReprintCase{"LastClosingBracketEndsTheName", "[a]b] tail\n", "[a]b]\n\n", true},
        ReprintCase{"BlanksInsideBracketsStay", "[ S ]\n", "[ S ]\n\n", true},
        ReprintCase{"EmptyBrackets", "[]\nk=1\n", "[]\nk=1\n\n", true},
        ReprintCase{"ClosingBracketMissingOrFirst", "] [x\n[S]\n", "[S]\n\n", true},
        ReprintCase{"KeyBeforeAnySection", "k=1\n[S]\n", "[]\nk=1\n\n[S]\n\n", true},
        ReprintCase{"RepeatedSectionAndKey", "[A]\nk=1\n[B]\n[A]\nk=2\nj=3\n",
                    "[A]\nk=2\nj=3\n\n[B]\n\n", true},
        ReprintCase{"CommentsMoveToTopAndTakeSemicolon",
                    ";head\n[S]\n# hash\nk=v\n;semi\n", ";head\n\n[S]\n; hash\n;semi\nk=v\n\n", true},
        ReprintCase{"TextBeforeCommentIsLost", "[S]\nsome ;text\n", "[S]\n;text\n\n", true},
        ReprintCase{"ValueKeepsFurtherMarks", "[S]\nk=a=b;c#d\n=empty key\n",
                    "[S]\nk=a=b;c#d\n=empty key\n\n", true},
        ReprintCase{"LinesWithoutMarksDropped", "[S]\nplain words\n\n   \nk=v\n", "[S]\nk=v\n\n", true},
        ReprintCase{"OnlyComments", ";one\n#two\n", ";one\n;two\n\n", false},
        ReprintCase{"Empty", "", "", false},
        ReprintCase{"StopsAtControlCharacter", "[S]\nk=1\n\x01x=2\n[T]\n", "[S]\nk=1\n\n", false},
        ReprintCase{"StopsAtByteOrderMark", "\xEF\xBB\xBF[S]\nk=1\n", "", false},
        ReprintCase{"HighBytesInsideALineAreKept", "[S]\nk=\xC3\xA9\xFF\n", "[S]\nk=\xC3\xA9\xFF\n\n", true}),
    [](const ::testing::TestParamInfo<ReprintCase>& info) { return std::string(info.param.name); });

// CaptureStdout must start before Parse for the message to be caught. 0xEF read as a signed char
// is 239 - 256 = -17, the code printed.
TEST(IniDocumentTest, BadFirstByteIsReportedOnStandardOutputAsSignedCode) {
    ::testing::internal::CaptureStdout();
    bool parsed = true;
    Reprint("\xEF\xBB\xBF[S]\n", &parsed);
    EXPECT_EQ("Failing on char -17\n", ::testing::internal::GetCapturedStdout());
    EXPECT_FALSE(parsed);
}

TEST(IniDocumentTest, ReadStatusTellsAPartialParse) {
    IniDocument document("unused");
    std::istringstream bad("[S]\nk=1\n\x7F\n");
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(document.Parse(bad));
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(IniReadStatus::BadCharacter, document.GetReadStatus());
    EXPECT_FALSE(document.ReadWhole());
    EXPECT_EQ("1", document.GetValue("S", "k", ""));  // earlier lines stay

    IniDocument comments("unused");
    std::istringstream onlyComments(";c\n");
    EXPECT_FALSE(comments.Parse(onlyComments));
    EXPECT_EQ(IniReadStatus::NoSection, comments.GetReadStatus());
    EXPECT_TRUE(comments.ReadWhole());
}

// GetInt and GetDouble read a leading number after blanks and ignore what follows. Text with no
// number, or a number too large for int, gives 0 rather than the default; the default is used only
// when the section or key is missing.
TEST(IniDocumentTest, TypedValues) {
    IniDocument document("unused");
    document.SetValue("S", "num", " -12abc", true);
    document.SetValue("S", "word", "abc", true);
    document.SetValue("S", "real", "2.5e1x", true);
    document.SetValue("S", "huge", "99999999999", true);

    EXPECT_EQ(-12, document.GetInt("S", "num", 9));
    EXPECT_EQ(0, document.GetInt("S", "word", 9));
    EXPECT_EQ(0, document.GetInt("S", "huge", 9));
    EXPECT_EQ(9, document.GetInt("S", "missing", 9));
    EXPECT_EQ(-9, document.GetInt("Nope", "num", -9));

    EXPECT_DOUBLE_EQ(25.0, document.GetDouble("S", "real", 1.0));
    EXPECT_DOUBLE_EQ(0.0, document.GetDouble("S", "word", 1.0));
    // The default comes back rounded to six decimals, 0.1234567 to 0.123457, the same precision
    // SetDouble writes below.
    EXPECT_DOUBLE_EQ(0.123457, document.GetDouble("S", "missing", 0.1234567));

    EXPECT_TRUE(document.SetInt("T", "i", -42));
    EXPECT_TRUE(document.SetDouble("T", "d", 1.5));
    EXPECT_EQ("-42", document.GetValue("T", "i", ""));
    EXPECT_EQ("1.500000", document.GetValue("T", "d", ""));
}

TEST(IniDocumentTest, EditingByNameAndIndex) {
    IniDocument document("unused");
    // With create false, SetValue changes only an existing key and fails for a missing section or
    // key; with true it makes both.
    EXPECT_FALSE(document.SetValue("S", "k", "v", false));
    EXPECT_EQ(-1, document.FindSection("S"));
    EXPECT_TRUE(document.SetValue("S", "k", "v", true));
    EXPECT_FALSE(document.SetValue("S", "j", "v", false));
    EXPECT_TRUE(document.SetValue("S", "j", "w", true));
    EXPECT_TRUE(document.SetValue("S", "k", "v2", false));  // replaced in place

    EXPECT_EQ(2, document.KeyCount("S"));
    EXPECT_EQ("k", document.KeyName("S", 0));
    EXPECT_EQ("v2", document.GetValue(0, 0, "d"));
    // Index lookups out of range, a negative section included, give the caller's default, an empty
    // name, -1 or 0, never an error.
    EXPECT_EQ("d", document.GetValue(0, 2, "d"));
    EXPECT_EQ("d", document.GetValue(-1, 0, "d"));
    EXPECT_EQ("", document.KeyName("S", 5));
    EXPECT_EQ("", document.SectionName(3));
    EXPECT_EQ(-1, document.FindKey(7, "k"));
    EXPECT_EQ(0, document.KeyCount(7));
    // A key index past the end is ignored; index 1 is "j", which the next lines read back.
    document.SetValue(0, 9, "ignored");
    document.SetValue(0, 1, "w2");
    EXPECT_EQ("w2", document.GetValue("S", "j", ""));

    EXPECT_TRUE(document.DeleteKey("S", "k"));
    EXPECT_FALSE(document.DeleteKey("S", "k"));
    EXPECT_FALSE(document.DeleteKey("Nope", "j"));

    // AddSection does not look for an existing one; lookups find the first.
    EXPECT_EQ(1, document.AddSection("S"));
    EXPECT_EQ(0, document.FindSection("S"));
    // After the first S is deleted, the duplicate takes index 0, so lookups by name now reach it.
    EXPECT_TRUE(document.DeleteSection("S"));
    EXPECT_EQ(0, document.KeyCount("S"));  // the second, empty one is left
    EXPECT_EQ(0, document.FindSection("S"));

    document.AddHeaderComment("h");
    EXPECT_EQ("h", document.HeaderComment(0));
    EXPECT_EQ("", document.HeaderComment(1));
    EXPECT_FALSE(document.DeleteHeaderComment(1));
    EXPECT_TRUE(document.DeleteHeaderComment(0));

    // Section comments can be added by name or by index; a missing name fails, and out-of-range
    // indices give empty text or false.
    EXPECT_TRUE(document.AddSectionComment("S", "c1"));
    EXPECT_TRUE(document.AddSectionComment(0, "c2"));
    EXPECT_FALSE(document.AddSectionComment("Nope", "c"));
    EXPECT_EQ(2, document.SectionCommentCount("S"));
    EXPECT_EQ("c2", document.SectionComment("S", 1));
    EXPECT_EQ("", document.SectionComment("S", 2));
    EXPECT_TRUE(document.DeleteSectionComment("S", 0));
    EXPECT_FALSE(document.DeleteSectionComment("S", 4));
    EXPECT_TRUE(document.DeleteSectionComments(0));
    EXPECT_EQ(0, document.SectionCommentCount(0));
    EXPECT_FALSE(document.DeleteSectionComments("Nope"));

    document.Clear();
    EXPECT_EQ(0, document.SectionCount());
    // Clear removes all sections and header comments but keeps the path, so the same object can
    // still read or write its file.
    EXPECT_EQ("unused", document.GetPath());
}

TEST_F(IniDocumentFileTest, WriteUsesCrLfAndReadsBack) {
    // The input has CRLF ends, blanks around '=', a '#' comment and a header comment, so one write
    // shows every normalisation.
    WriteFile(path_, ";top\r\n[General]\r\nUser = someone\r\n# note\r\n[Other]\r\nx=1\r\n");
    IniDocument document(path_);
    ASSERT_TRUE(document.Read());
    EXPECT_EQ(IniReadStatus::Complete, document.GetReadStatus());
    EXPECT_TRUE(document.SetValue("General", "SeedingMode", "1", true));
    ASSERT_TRUE(document.Write());
    // Write uses CRLF, ends each block with an empty line, moves the comment above the keys and
    // appends the new key after User.
    EXPECT_EQ(";top\r\n\r\n[General]\r\n; note\r\nUser=someone\r\nSeedingMode=1\r\n\r\n[Other]\r\nx=1\r\n\r\n",
              ReadFile(path_));

    IniDocument again(path_);
    ASSERT_TRUE(again.Read());
    EXPECT_EQ("1", again.GetValue("General", "SeedingMode", ""));
    EXPECT_EQ("1", again.GetValue("Other", "x", ""));
}

TEST_F(IniDocumentFileTest, ReadReportsMissingAndUnreadableFiles) {
    IniDocument missing(path_);
    EXPECT_FALSE(missing.Read());
    EXPECT_EQ(IniReadStatus::Missing, missing.GetReadStatus());
    EXPECT_TRUE(missing.ReadWhole());

    IniDocument folder(folder_.String());
    EXPECT_FALSE(folder.Read());
    EXPECT_EQ(IniReadStatus::Unreadable, folder.GetReadStatus());
    EXPECT_FALSE(folder.ReadWhole());

    WriteFile(path_, "");
    IniDocument empty(path_);
    EXPECT_FALSE(empty.Read());
    EXPECT_EQ(IniReadStatus::NoSection, empty.GetReadStatus());
}

TEST_F(IniDocumentFileTest, LongLineIsReadWhole) {
    // 1 << 20 gives a 1,048,576-byte value, which must come back without truncation.
    const std::string value(1 << 20, 'v');
    WriteFile(path_, "[S]\r\nk=" + value + "\r\n");
    IniDocument document(path_);
    ASSERT_TRUE(document.Read());
    EXPECT_EQ(value, document.GetValue("S", "k", ""));
}

TEST_F(IniDocumentFileTest, FailedWriteLeavesTheFileAsItWas) {
    const std::string original = "[S]\r\nk=1\r\n";
    WriteFile(path_, original);

    // A value with a line feed would print as a line of its own.
    IniDocument injected(path_);
    ASSERT_TRUE(injected.Read());
    // create is true but the key exists, so the value is replaced. Its line feeds make Write fail
    // with a message instead of writing.
    injected.SetValue("S", "k", "x\n[General]\nServer=elsewhere", true);
    EXPECT_FALSE(injected.Write());
    EXPECT_FALSE(injected.GetWriteError().empty());
    EXPECT_EQ(original, ReadFile(path_));

    // A document that holds only the lines before a bad byte.
    const std::string partial = "[S]\r\nk=1\r\n\xEF\xBB\xBFjunk\r\n[T]\r\nx=2\r\n";
    WriteFile(path_, partial);
    IniDocument cut(path_);
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(cut.Read());
    ::testing::internal::GetCapturedStdout();
    cut.SetValue("S", "k", "2", true);
    EXPECT_FALSE(cut.Write());
    EXPECT_FALSE(cut.GetWriteError().empty());
    EXPECT_EQ(partial, ReadFile(path_));

    // A folder that cannot be written to.
    IniDocument unwritable((folder_.Path() / "missing-folder" / "config.ini").string());
    unwritable.SetValue("S", "k", "v", true);
    EXPECT_FALSE(unwritable.Write());
}

TEST_F(IniDocumentFileTest, SecretWriteCreatesAPrivateFile) {
    IniDocument document(path_);
    document.SetValue("S", "k", "v", true);
    AtomicWriteOptions options;
    // With secret set, the file is created with mode 0600, read and write for the owner only,
    // which stat checks below.
    options.secret = true;
    ASSERT_TRUE(document.Write(options));
    struct stat info {};
    ASSERT_EQ(0, ::stat(path_.c_str(), &info));
    EXPECT_EQ(0600u, info.st_mode & 0777u);
}

}  // namespace
