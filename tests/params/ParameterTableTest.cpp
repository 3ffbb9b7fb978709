#include "params/ParameterTable.h"
#include "params/ParameterCatalogue.h"
#include "params/ParameterNameLists.h"
#include "params/SettingsFileReader.h"

#include "params/Settings.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

using ParameterTable::Row;

QString Name(std::string_view s) {
    return TableName(s);
}

// The row a name list's entry means: firmware names are matched without regard to case, as
// the catalogue does.
const Row* RowForListName(const QString& name) {
    for (const Row& r : ParameterTable::Rows())
        if (Name(r.firmwareName).compare(name, Qt::CaseInsensitive) == 0)
            return &r;
    return nullptr;
}

TEST(ParameterTable, EveryNameOfEveryFirmwareListHasARow) {
    for (int n = 1; n <= ParameterModule::kNameListCount; ++n)
        for (const QString& name : ParameterModule::ParameterNameList(n))
            EXPECT_NE(RowForListName(name), nullptr) << "list " << n << ": " << name.toStdString();
}

// A firmware gives each byte one meaning: the rows one list names never share a byte.
TEST(ParameterTable, NoFirmwareListNamesTwoRowsForOneByte) {
    for (int n = 1; n <= ParameterModule::kNameListCount; ++n) {
        QSet<int> taken;
        for (const QString& name : ParameterModule::ParameterNameList(n)) {
            const Row* r = RowForListName(name);
            ASSERT_NE(r, nullptr);
            for (int a = r->address; a < r->address + r->width; ++a) {
                EXPECT_FALSE(taken.contains(a))
                    << "list " << n << ": " << name.toStdString() << " reuses byte " << a;
                taken.insert(a);
            }
        }
    }
}

// Every row is a parameter some firmware has, except the few the factory tools and the dump
// read directly: those are exactly the ones listed here, so a row added by mistake shows.
TEST(ParameterTable, EveryRowIsNamedBySomeFirmwareList) {
    QSet<QString> listed;
    for (int n = 1; n <= ParameterModule::kNameListCount; ++n)
        for (const QString& name : ParameterModule::ParameterNameList(n))
            listed.insert(name.toLower());
    QStringList unlisted;
    for (const Row& r : ParameterTable::Rows())
        if (!listed.contains(Name(r.firmwareName).toLower()))
            unlisted << Name(r.firmwareName);
    EXPECT_EQ(unlisted, (QStringList{"ManufacturingNumber", "SpStartTime", "SpEndTime",
                                     "LpStartTime", "LpEndTime"}));
}

TEST(ParameterTable, NamesAreUniqueAndRowsFitTheImage) {
    QSet<QString> firmwareNames;
    QSet<QString> properties;
    for (const Row& r : ParameterTable::Rows()) {
        const std::string name(r.firmwareName);
        EXPECT_FALSE(firmwareNames.contains(Name(r.firmwareName).toLower())) << name;
        firmwareNames.insert(Name(r.firmwareName).toLower());
        if (!r.property.empty()) {
            EXPECT_FALSE(properties.contains(Name(r.property))) << name;
            properties.insert(Name(r.property));
        }
        EXPECT_GE(r.address, 0) << name;
        EXPECT_LE(r.address + r.width, 256) << name;
        if (r.width <= 4) {
            // What a field can hold must fit its bytes.
            const int64_t span = int64_t{1} << (8 * r.width);
            EXPECT_LE(r.min, r.max) << name;
            EXPECT_GE(r.min, r.isSigned ? -span / 2 : 0) << name;
            EXPECT_LT(r.max, r.isSigned ? span / 2 : span) << name;
        }
    }
    // A name the code looks up finds the row it means, whether firmware name or property.
    EXPECT_EQ(ParameterTable::Find("mV_or_uA1"), ParameterTable::Find("MilliVolts1"));
    EXPECT_EQ(ParameterTable::FindFriendly("LinearModeRange1"), ParameterTable::Find("Range1"));
    EXPECT_EQ(ParameterTable::FindAt(ParameterTable::At("Range1")), ParameterTable::Find("Range1"));
    EXPECT_EQ(ParameterTable::Find("NoSuchParameter"), nullptr);
}

TEST(ParameterTable, TheCatalogueIsTheTable) {
    Settings catalogue;
    BuildParameterCatalogue(catalogue);
    ASSERT_EQ(catalogue.Count(), ParameterTable::kRowCount);
    for (const Row& r : ParameterTable::Rows()) {
        const QString name = Name(r.firmwareName);
        const Setting& s = catalogue.item(name);
        EXPECT_EQ(s.Address(), r.address) << name.toStdString();
        EXPECT_EQ(s.ByteCount(), r.width) << name.toStdString();
        EXPECT_EQ(s.Signed(), r.isSigned) << name.toStdString();
        EXPECT_EQ(s.NameUserFriendly(), Name(r.friendlyName)) << name.toStdString();
    }
}

// What the settings writer puts on a line the reader takes back to the same address, for every
// parameter a settings file recalls.
TEST(ParameterTable, RecalledRowsReadBackFromTheirSettingsLines) {
    int recalled = 0;
    for (const Row& r : ParameterTable::Rows()) {
        if (!r.recalled)
            continue;
        ++recalled;
        const QString line =
            ParameterTextLine(Name(r.friendlyName), r.address, r.width, QStringLiteral("1"));
        EXPECT_EQ(GetSettingAddress(line), r.address) << line.toStdString();
        EXPECT_TRUE(IsRecallableAddress(r.address)) << line.toStdString();
        EXPECT_EQ(ParameterTable::FindRecalled(r.address), &r) << line.toStdString();
    }
    EXPECT_GT(recalled, 40);
    for (const ParameterTable::BitRow& b : ParameterTable::kBitRows) {
        const QString line = Name(b.label) + QStringLiteral(" = 1");
        EXPECT_EQ(GetSettingAddress(line), b.address) << line.toStdString();
        EXPECT_TRUE(IsRecallableAddress(b.address)) << line.toStdString();
    }
    // Bytes the window has no field for stay out of a recall.
    EXPECT_FALSE(IsRecallableAddress(ParameterTable::At("SerNum")));
    EXPECT_FALSE(IsRecallableAddress(ParameterTable::At("IDTag")));
    EXPECT_FALSE(IsRecallableAddress(ParameterTable::At("EnableErrors")));
}

} // namespace
