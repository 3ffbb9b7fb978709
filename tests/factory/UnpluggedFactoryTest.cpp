// The factory window's tools and the range tools, each fired with the bus converter pulled out
// (the simulator's "link unplug") once its window takes clicks: the tool fails, says so, and the
// program keeps running with the bus free for the next job once the converter is back.
#include "UnpluggedFixture.h"

#include "ui/factory/FactoryCommands.h"

namespace {
class UnpluggedFactoryButton : public UnpluggedFixture,
                               public ::testing::WithParamInterface<UnpluggedCase> {};

TEST_P(UnpluggedFactoryButton, TheToolFailsTellsAndTheProgramKeepsRunning) {
    OpenWatched({QStringLiteral("/5206839174")}, [](frmMain& w) { new FactoryCommands(w); });
    ExpectFailureSaid(FireUnplugged(GetParam()));
    ExpectBusBackAfterPlug();
}

UnpluggedCase Tool(const char* button,
                   std::vector<std::pair<const char*, const char*>> typed = {}) {
    return UnpluggedCase{{"mnuInternal", button}, std::move(typed)};
}

INSTANTIATE_TEST_SUITE_P(
    EachFactoryTool, UnpluggedFactoryButton,
    ::testing::Values(
        Tool("cmdReadEE", {{"txtReadEEadr", "40"}}), Tool("cmdReadEE2", {{"txtReadEEadr2", "40"}}),
        Tool("cmdReadEE4", {{"txtReadEEadr4", "40"}}),
        Tool("cmdWriteEE", {{"txtWriteEEAdr", "200"}, {"txtWriteEEdata", "1"}}),
        Tool("cmdWriteEE2", {{"txtWriteEEAdr2", "200"}, {"txtWriteEEdata2", "1"}}),
        Tool("cmdWriteEE4", {{"txtWriteEEAdr4", "200"}, {"txtWriteEEdata4", "1"}}),
        Tool("cmdReadManyEE"), Tool("cmdWriteManyEE"),
        Tool("btnEepromDump", {{"txtEepromDumpPath", "%file"}}),
        Tool("btnLoadEeepromFromFile", {{"txtSettingsFilePath", "%image"}}),
        Tool("cmdProgramSN", {{"txtIDforSN", "1"}, {"txtSN", "24007"}}), Tool("chkPlus"),
        Tool("cmdCrowbarEEPROM"), Tool("cmdIncRange"), Tool("cmdDecRange"),
        Tool("cmdIncTemperature"), Tool("cmdDecTemperature"),
        Tool("cmdProgLockout", {{"txtLockoutMicroSeconds", "400"}}),
        Tool("cmdProgramTemp", {{"txtLockoutTemperature", "25"}}), Tool("cmdBoot"),
        Tool("cmdIdTagsTo1"), Tool("cmdAllTriggersInternal"), Tool("cmdAllTriggersManual"),
        Tool("cmdShowAllRanges"), Tool("Command1", {{"txtPortNumber", "1"}}),
        Tool("cmdSendCommand"), Tool("btnSensorCodeFromPM"), Tool("cmdMeasure"),
        Tool("cmdMeasureAll"), Tool("cmdMeasureAndSave", {{"txtFilePath", "%file"}}),
        Tool("cmdGetScopePlot", {{"txtWriteEEAdr", "26"}}),
        UnpluggedCase{{"mnuBlockDistance", "cmdProgramUnit"}, {{"txtLockout", "1470"}}},
        UnpluggedCase{{"mnuWriteSettingsFile"}}),
    [](const auto& info) { return UnpluggedCaseName(info.param); });
} // namespace
