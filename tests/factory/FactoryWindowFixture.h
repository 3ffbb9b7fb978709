#pragma once

#include "MainWindowFixture.h"

#include "core/BusGuard.h"
#include "ui/factory/FactoryCommands.h"
#include "ui/factory/frmFactory.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

// The main window in factory mode on a simulated bus, its search done, and the factory window
// open on the shown sensor (shown, not modal, so the test drives it directly).
class FactoryWindowFixture : public MainWindowFixture {
public:
    // lastID: the search's last ID tag (a short search keeps the tests quick).
    void OpenFactory(const QString& scenario, int idTag = 1, int lastID = 4) {
        StartBus(scenario);
        StoreRange(1, lastID, idTag);
        Open({QStringLiteral("/5206839174")}); // the factory code (the default setting)
        ASSERT_TRUE(Options().factoryMode);
        new FactoryCommands(*window);
        window->show();
        ASSERT_TRUE(WaitUntil([&] { return SearchDone() && window->ShownSensor(); }));
        window->HoldStatusPoll(true);
        ASSERT_TRUE(WaitIdle());
        factory = std::make_unique<frmFactory>(*window);
        factory->show();
        // The opening reads the sensor as a job of its own (with a one-second pause); a sanitized
        // build on a loaded machine has been seen to need more than the usual bound.
        ASSERT_TRUE(WaitUntil([&] { return !factory->Text1[0]->text().isEmpty(); }, 30000));
        ASSERT_TRUE(WaitIdle());
        prompter.asked.clear();
        sim->ResetCounters();
    }

    void TearDown() override {
        if (factory) {
            factory->close();
            WaitUntil([&] { return factory->isHidden(); });
            factory.reset();
        }
        MainWindowFixture::TearDown();
    }

    bool WaitIdle(int ms = 15000) {
        return WaitUntil(
            [&] { return !window->App().Bus().Busy() && window->App().Bus().Waiting().isEmpty(); },
            ms);
    }

    // Clicks and waits until every job it started has ended.
    void Click(QAbstractButton* button) {
        button->click();
        ASSERT_TRUE(WaitIdle());
    }

    // The titles of the boxes shown since the last call.
    QStringList Boxes() {
        QStringList out;
        for (const auto& q : prompter.asked)
            out << q.title + QStringLiteral(" | ") + q.text;
        prompter.asked.clear();
        return out;
    }

    int Word(int address) const {
        const auto e = sim->Eeprom(1);
        return e[size_t(address)] + 256 * e[size_t(address) + 1];
    }

    std::unique_ptr<frmFactory> factory;
};
