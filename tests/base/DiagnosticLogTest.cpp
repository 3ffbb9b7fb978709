/*
 * Tests the diagnostic log by reading back the file it writes. A routine line ending in " - start"
 * indents what follows by four more spaces, and " - end" takes them off again. An even code leaves
 * the file empty, and code zero leaves it absent. Each test starts from a removed file, and the
 * fixture resets code and depth afterward.
 */
#include "base/DiagnosticLog.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {
QByteArray LogText() {
    QFile f(DiagnosticLog::FilePath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

class DiagnosticLogTest : public ::testing::Test {
protected:
    // Code and depth are process-wide, so they are put back after every test; otherwise the next
    // test would start logging or indented.
    void TearDown() override {
        DiagnosticLog::SetCode(0);
        DiagnosticLog::ResetDepth();
    }
    void StartWith(int code) {
        QFile::remove(DiagnosticLog::FilePath());
        DiagnosticLog::SetCode(code);
        DiagnosticLog::ResetDepth();
        DiagnosticLog::StartRun();
    }
};

TEST_F(DiagnosticLogTest, NestingIndentsRoutinesAndTheirText) {
    StartWith(3);
    LogDiagnostic("OndoModule.SearchForSensors - start");
    LogDiagnostic("Sensor.GetModelInfoAndFWVersion - start");
    LogDiagnostic("asking the sensor");
    LogDiagnostic("Sensor.GetModelInfoAndFWVersion - end");
    LogDiagnostic("OndoModule.SearchForSensors - end");
    LogDiagnostic("after");
    // Every line gets four spaces plus the current depth. A start line is written at the depth
    // before it, without its suffix, and then adds four. An end line writes nothing and takes four
    // off, so after both ends "after" is back at four spaces.
    EXPECT_EQ(LogText(), QByteArray("    OndoModule.SearchForSensors\r\n"
                                    "        Sensor.GetModelInfoAndFWVersion\r\n"
                                    "            asking the sensor\r\n"
                                    "    after\r\n"));
    EXPECT_EQ(DiagnosticLog::Depth(), 0);
}

TEST_F(DiagnosticLogTest, EndAtDepthZeroStaysAtZero) {
    StartWith(1);
    LogDiagnostic("frmMain.Form_Load - end");
    EXPECT_EQ(DiagnosticLog::Depth(), 0);
    // The start mark is matched in capitals too, and the earlier end at depth zero left the depth
    // at zero rather than below it.
    LogDiagnostic("x - START");
    EXPECT_EQ(DiagnosticLog::Depth(), 4);
}

TEST_F(DiagnosticLogTest, EvenCodeEmptiesTheFileButWritesNothing) {
    QFile::remove(DiagnosticLog::FilePath());
    DiagnosticLog::SetCode(3);
    LogDiagnostic("old entry");
    // StartWith removes the file before StartRun, so the empty file that exists afterward was
    // created by the run with even code 2, and neither later line reached it.
    StartWith(2);
    LogDiagnostic("OndoModule.SearchForSensors - start");
    LogDiagnostic("text");
    EXPECT_TRUE(QFileInfo::exists(DiagnosticLog::FilePath()));
    EXPECT_EQ(LogText(), QByteArray());
}

TEST_F(DiagnosticLogTest, CodeZeroTouchesNothing) {
    StartWith(0);
    LogDiagnostic("OndoModule.SearchForSensors - start");
    EXPECT_FALSE(QFileInfo::exists(DiagnosticLog::FilePath()));
    EXPECT_EQ(DiagnosticLog::Depth(), 0);
}
} // namespace
