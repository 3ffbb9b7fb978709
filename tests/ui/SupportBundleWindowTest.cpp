// Help > Save Support Bundle: reached from the menu, with the waveforms box and the viewer's
// warning, saved as one bus job that no timer or click inside its waits can break into.
#include "MainWindowFixture.h"

#include "bundle/archive/BundleArchive.h"
#include "bundle/archive/BundledSensors.h"
#include "ui/main/SupportBundleCommands.h"
#include "ui/waveform/frmScopeWarning.h"

#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>

namespace {
class SupportBundleWindow : public MainWindowFixture {
public:
    frmMain& OpenOnTwoSensors() {
        StartBus(QStringLiteral(R"({"sensors": [
                   {"id": 1, "code": 102, "firmware": 72, "target": "40 in", "eeprom": {"91": 8}},
                   {"id": 2, "code": 146, "firmware": 65, "target": "60 in"}]})"));
        StoreRange(1, 2, 1);
        frmMain& w = Open();
        w.show();
        EXPECT_TRUE(WaitUntil([&] {
            return SearchDone() && w.CurrentIDTag() == 1 && w.tmrUpdateStatus->isActive();
        }));
        return w;
    }

    // Answers the bundle's dialog (waveforms ticked or not) and the viewer's warning as a user
    // does, taking a picture of the dialog on the way when asked for.
    void AnswerDialogs(bool waveforms) {
        m_driver.setInterval(5);
        QObject::disconnect(&m_driver, nullptr, nullptr, nullptr);
        QObject::connect(&m_driver, &QTimer::timeout, [this, waveforms] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* d = qobject_cast<frmSupportBundle*>(modal)) {
                d->chkBundleWaveforms->setChecked(waveforms);
                const QString shots = qEnvironmentVariable("KESTA_DIALOG_SHOTS");
                if (!shots.isEmpty())
                    d->grab().save(shots + QStringLiteral("/frmSupportBundle.png"));
                dialogShown = true;
                d->cmdSaveBundle->click();
            } else if (auto* warning = qobject_cast<frmScopeWarning*>(modal)) {
                warningShown = true;
                warning->EnterDisplay->click();
            }
        });
        m_driver.start();
    }

    QString Path(const QString& name) const { return m_dir.filePath(name); }

    bool dialogShown = false;
    bool warningShown = false;

private:
    QTimer m_driver;
    QTemporaryDir m_dir;
};
} // namespace

TEST_F(SupportBundleWindow, TheHelpMenuSavesTheBusWithWaveformsAsOneBusJob) {
    frmMain& w = OpenOnTwoSensors();
    auto* help = w.menuBar()->findChild<QMenu*>(QStringLiteral("mnutopHelp"));
    ASSERT_NE(help, nullptr);
    ASSERT_TRUE(help->actions().contains(w.mnuSaveSupportBundle));
    AnswerDialogs(true);
    prompter.fileNames << Path("case");
    sim->ResetCounters();
    const int searchesBefore =
        Messages().filter(QRegularExpression("^Searching for Sensors")).size();
    bool busyInside = false;
    // Inside the waveform transfer's wait: the poll's timer, the start-up timer, a search from
    // the menu and the bundle's own entry again.
    WhenBusSees(100, [&] {
        busyInside = w.App().Bus().Busy();
        w.tmrUpdateStatus->start(0);
        w.tmrStartUp->start(0);
        w.mnuSearchForSensors->trigger();
        w.mnuSaveSupportBundle->trigger();
    });
    w.mnuSaveSupportBundle->trigger();
    ASSERT_TRUE(WaitUntil(
        [&] {
            return Messages().filter(QRegularExpression("^Support bundle saved to")).size() == 1;
        },
        60000))
        << Messages().join("\n").toStdString();
    ASSERT_TRUE(Fired()) << "the waveform transfer let the window's events run";
    EXPECT_TRUE(busyInside);
    EXPECT_TRUE(dialogShown);
    EXPECT_TRUE(warningShown) << "the viewer's warning comes before any waveform is taken";
    const QStringList m = Messages();
    // (indexOf with a pattern wants the whole line to match it)
    const int saved = m.indexOf(QRegularExpression("^Support bundle saved to.*"));
    ASSERT_GE(saved, 0);
    EXPECT_TRUE(m[saved].contains("(2 sensor(s), 2 waveform(s))")) << m[saved].toStdString();
    // The search asked for inside came after the bundle, not within it.
    const int first = m.indexOf("Reading the sensor with ID Tag 1 for the bundle");
    ASSERT_GE(first, 0);
    EXPECT_TRUE(
        m.mid(first, saved - first).filter(QRegularExpression("^Searching for Sensors")).isEmpty())
        << m.join("\n").toStdString();
    ASSERT_TRUE(WaitUntil([&] {
        return Messages().filter(QRegularExpression("^Searching for Sensors")).size() >
                   searchesBefore &&
               SearchDone();
    }));

    QString error;
    const auto contents = BundleArchive::ReadFile(Path("case.tar.gz"), &error);
    ASSERT_TRUE(contents) << error.toStdString();
    const auto sensors = BundledSensors::Read(*contents, &error);
    ASSERT_TRUE(sensors) << error.toStdString();
    ASSERT_EQ(sensors->size(), 2);
    const auto eeprom = sim->Eeprom(1);
    EXPECT_TRUE(std::equal(eeprom.begin(), eeprom.end(), sensors->at(0).eeprom.begin()));
    EXPECT_TRUE(contents->files.contains("sensors/2/waveform.plot"));
    EXPECT_TRUE(contents->manifest.value("program").toString() == "kesta");
    // The entry chosen again inside opened its dialogs only once the bus was free; its file
    // dialog was cancelled, so one bundle was saved in all.
    EXPECT_TRUE(WaitUntil([&] { return prompter.fileDialogs.size() == 2; }));
    EXPECT_EQ(Messages().filter(QRegularExpression("^Support bundle saved to")).size(), 1);
    EXPECT_TRUE(WaitUntil([&] { return !w.App().Bus().Busy() && w.tmrUpdateStatus->isActive(); }));
}
