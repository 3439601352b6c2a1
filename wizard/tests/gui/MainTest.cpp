// The shipped program's start: it reaches its event loop (the first page)
// even when its log folder cannot be made.

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <fstream>

namespace {

TEST(MainTest, UnwritableLogFolderDoesNotStopTheProgram) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The application-data "folder" is a file: no log folder can be made
    // below it, whoever runs the test.
    const QString notAFolder = folder.filePath(QStringLiteral("data"));
    std::ofstream(notAFolder.toStdString()) << "x";

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PROGRAMDATA"), notAFolder);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QStringLiteral(TAMBERLO_WIZARD_PROGRAM), {});
    ASSERT_TRUE(program.waitForStarted(10000));

    // Still running after start-up: the wizard is up and waits for the user.
    EXPECT_FALSE(program.waitForFinished(3000)) << program.readAll().toStdString();
    EXPECT_EQ(program.state(), QProcess::Running);
    const std::string output = program.readAll().toStdString();
    EXPECT_NE(output.find("Failed to log message"), std::string::npos) << output;
    program.kill();
    program.waitForFinished(10000);
}

}  // namespace
