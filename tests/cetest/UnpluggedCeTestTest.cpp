// The CE test window's commands, each fired with the sensors' bus converter pulled out (the
// simulator's "link unplug") once the window takes clicks: the command fails, says so, and the
// program keeps running with the bus free for the next job once the converter is back.
#include "UnpluggedFixture.h"

#include "core/CeTestFiles.h"
#include "ui/cetest/CeTestCommands.h"
#include "ui/factory/FactoryCommands.h"

namespace {
class UnpluggedCeTestButton : public UnpluggedFixture,
                              public ::testing::WithParamInterface<UnpluggedCase> {};

TEST_P(UnpluggedCeTestButton, TheCommandFailsTellsAndTheProgramKeepsRunning) {
    withInstrument = true;
    OpenWatched({QStringLiteral("/5206839174")}, [](frmMain& w) {
        QString problem;
        ASSERT_TRUE(WriteDataqPortFile(2, &problem)) << problem.toStdString();
        new CeTestCommands(w, *new FactoryCommands(w));
    });
    ExpectFailureSaid(FireUnplugged(GetParam()));
    ExpectBusBackAfterPlug();
}

INSTANTIATE_TEST_SUITE_P(EachCeTestCommand, UnpluggedCeTestButton,
                         ::testing::Values(UnpluggedCase{{"mnuCeTest", "btnStartTest"}}),
                         [](const auto& info) { return UnpluggedCaseName(info.param); });
} // namespace
