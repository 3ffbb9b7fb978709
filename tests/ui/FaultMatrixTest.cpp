// The window on a bus that misbehaves: each kind of fault at 1 % and 10 % of the frames, on the
// wire-timed simulator. It searches, polls, and programs one changed value into one of two
// sensors. Whatever happens, "Programming complete" means the sensor holds exactly what was
// meant, no byte of either sensor ever takes a value nobody meant, and the other sensor is
// never touched. The window stays usable in every case, and at 1 % programming completes.
#include "EditFixture.h"

namespace {
struct FaultCase {
    const char* kind;
    int percent;
    int seed;
};

// Readable in test lists: "late 10% seed 2".
void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.kind << ' ' << c.percent << "% seed " << c.seed;
}

std::string CaseName(const ::testing::TestParamInfo<FaultCase>& info) {
    std::string kind = info.param.kind;
    std::replace(kind.begin(), kind.end(), '-', '_');
    return kind + "_" + std::to_string(info.param.percent) + "pc_seed" +
           std::to_string(info.param.seed);
}

class FaultMatrix : public EditFixture, public ::testing::WithParamInterface<FaultCase> {};

constexpr int kDescription = 41;
constexpr int kDescriptionLength = 32;
constexpr int kStatusCommand = 3;
constexpr int kPolls = 7;

TEST_P(FaultMatrix, ProgrammingNeverClaimsWhatTheSensorDoesNotHold) {
    const FaultCase c = GetParam();
    wireTimed = true;
    StartBus(QStringLiteral(R"({"seed": %1, "faults": [{"kind": "%2", "share": %3}],
                 "sensors": [{"id": 1, "code": 146, "firmware": 65, "target": "40 in"},
                             {"id": 2, "code": 102, "firmware": 72, "plus": true,
                              "target": "48 in"}]})")
                 .arg(c.seed)
                 .arg(QLatin1String(c.kind))
                 .arg(c.percent / 100.0));
    const auto first = sim->Eeprom(1);
    const auto second = sim->Eeprom(2);
    auto meant = first;
    const QByteArray text = QByteArray("Fault run").leftJustified(kDescriptionLength, ' ');
    for (int i = 0; i < kDescriptionLength; ++i)
        meant[static_cast<size_t>(kDescription + i)] = static_cast<uint8_t>(text[i]);

    StoreRange(1, 2, 1);
    frmMain& w = Open();
    w.show();
    const auto showing = [&] {
        return SearchDone() && w.CurrentIDTag() == 1 && w.tmrUpdateStatus->isActive() &&
               !w.Editor().InEditMode();
    };
    bool usable = WaitUntil(showing, 30000);
    // The poll runs through the faults (and may lose and find the sensor) for a few ticks.
    const int polled = sim->FramesReceived(kStatusCommand);
    WaitUntil([&] { return sim->FramesReceived(kStatusCommand) >= polled + kPolls; }, 30000);
    usable = usable && WaitUntil(showing, 30000);
    bool claimed = false;
    if (usable) {
        TypeAndLeave(w.txtUserDescription, "Fault run");
        if (w.Editor().InEditMode()) {
            w.cmdProgramSettings->click();
            claimed = Messages().contains("Programming complete");
        }
    }
    WaitUntil([&] { return SearchDone(); }, 30000);

    const auto after = sim->Eeprom(1);
    EXPECT_EQ(sim->Eeprom(2), second) << "the other sensor is never written";
    if (claimed)
        EXPECT_EQ(after, meant) << "complete means every byte is as meant";
    for (size_t a = 0; a < after.size(); ++a)
        EXPECT_TRUE(after[a] == first[a] || after[a] == meant[a])
            << "address " << a << " holds " << int(after[a]) << ", which nobody meant";
    EXPECT_TRUE(usable) << "the window searches, shows the sensor and polls whatever the fault";
    // One frame in a hundred going wrong leaves room for the programming run to get through; a
    // write that was lost on the way (writes are not answered) is caught by the read-back, and
    // then the window says which value did not take.
    if (c.percent == 1) {
        const QStringList m = Messages();
        const bool toldWhatDidNotTake =
            m.contains("Programming incomplete: program the sensor again") &&
            std::any_of(m.begin(), m.end(), [](const QString& l) {
                return l.startsWith("UserDescription did not take: wrote \"Fault run\"");
            });
        EXPECT_TRUE(claimed || toldWhatDidNotTake) << m.join("\n").toStdString();
    }
    RecordProperty("usable", usable ? "yes" : "no");
    RecordProperty("complete", claimed ? "yes" : "no");
    std::printf("fault %s %d%% seed %d: window usable %s, programming %s\n", c.kind, c.percent,
                c.seed, usable ? "yes" : "no", claimed ? "complete" : "not complete");
}

std::vector<FaultCase> Cases() {
    std::vector<FaultCase> cases;
    for (const char* kind : {"drop", "checksum", "wrong-id", "short", "late", "garbage"})
        for (int percent : {1, 10})
            for (int seed : {1, 2})
                cases.push_back({kind, percent, seed});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EachFault, FaultMatrix, ::testing::ValuesIn(Cases()), CaseName);
} // namespace
