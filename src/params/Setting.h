/*
 * Holds one EEPROM parameter descriptor as plain getter and setter pairs, with no checks and no
 * links between fields. Settings::Add builds each descriptor through the key constructor, so
 * FirmwareName equals the collection key. The numeric slots start at -1, the two QVariant slots
 * start at Placeholder(), and the address and width start at 0, so a descriptor that was never
 * filled in still carries those values.
 */
#pragma once

#include <QString>
#include <QVariant>
#include <cstdint>

// One EEPROM parameter descriptor. Only FirmwareName, NameUserFriendly, Address, ByteCount and
// Signed carry information; the other fields keep their placeholder values, which is what a new
// descriptor starts with.
class Setting {
public:
    Setting() = default;
    // Sets only the firmware name; every other field keeps its in-class initialiser. explicit
    // stops a bare QString from turning into a Setting implicitly.
    explicit Setting(QString firmwareName) : m_firmwareName(std::move(firmwareName)) {}

    const QString& FirmwareName() const { return m_firmwareName; }
    void SetFirmwareName(const QString& v) { m_firmwareName = v; }
    const QVariant& FirmwareValue() const { return m_firmwareValue; }
    void SetFirmwareValue(const QVariant& v) { m_firmwareValue = v; }
    const QString& NameUserFriendly() const { return m_nameUserFriendly; }
    void SetNameUserFriendly(const QString& v) { m_nameUserFriendly = v; }
    // EEPROM address of the first (least significant) byte.
    int16_t Address() const { return m_address; }
    // The address is a signed 16-bit value, so anything above 32767 cannot be stored here.
    void SetAddress(int16_t v) { m_address = v; }
    // Width in bytes; for the user description the number of characters.
    int32_t ByteCount() const { return m_byteCount; }
    void SetByteCount(int32_t v) { m_byteCount = v; }
    bool Signed() const { return m_signed; }
    void SetSigned(bool v) { m_signed = v; }
    const QString& UserUnits() const { return m_userUnits; }
    void SetUserUnits(const QString& v) { m_userUnits = v; }
    double UserToFwFactor() const { return m_userToFwFactor; }
    void SetUserToFwFactor(double v) { m_userToFwFactor = v; }
    int16_t Minimum() const { return m_minimum; }
    void SetMinimum(int16_t v) { m_minimum = v; }
    int16_t Maximum() const { return m_maximum; }
    void SetMaximum(int16_t v) { m_maximum = v; }
    const QVariant& OtherAllowableValues() const { return m_otherAllowableValues; }
    void SetOtherAllowableValues(const QVariant& v) { m_otherAllowableValues = v; }
    int16_t DefaultValue() const { return m_defaultValue; }
    void SetDefaultValue(int16_t v) { m_defaultValue = v; }
    const QString& Description() const { return m_description; }
    void SetDescription(const QString& v) { m_description = v; }
    bool AllowUserEdit() const { return m_allowUserEdit; }
    void SetAllowUserEdit(bool v) { m_allowUserEdit = v; }
    bool ShowUser() const { return m_showUser; }
    void SetShowUser(bool v) { m_showUser = v; }
    const QString& Comment() const { return m_comment; }
    void SetComment(const QString& v) { m_comment = v; }
    const QString& ParameterGroup() const { return m_parameterGroup; }
    void SetParameterGroup(const QString& v) { m_parameterGroup = v; }

    // The placeholder of the value slots: -1 as a 16-bit integer.
    static QVariant Placeholder() { return QVariant::fromValue<int16_t>(-1); }

private:
    QString m_firmwareName;
    // This is a QVariant holding an int16_t -1, not an empty QVariant, so isValid() is already
    // true on an untouched descriptor.
    QVariant m_firmwareValue = Placeholder();
    QString m_nameUserFriendly;
    int16_t m_address = 0;
    int32_t m_byteCount = 0;
    bool m_signed = false;
    QString m_userUnits;
    double m_userToFwFactor = -1.0;
    int16_t m_minimum = -1;
    int16_t m_maximum = -1;
    QVariant m_otherAllowableValues = Placeholder();
    int16_t m_defaultValue = -1;
    QString m_description;
    // Editing starts allowed while ShowUser starts false, so a new descriptor is editable but
    // hidden until ShowUser is set.
    bool m_allowUserEdit = true;
    bool m_showUser = false;
    QString m_comment;
    QString m_parameterGroup;
};
