#pragma once

#include <cstdint>

// The threshold properties of one sensor on line. Each read may talk to the sensor and may
// raise the link's errors, which pass to the caller.
class ThresholdProperties {
public:
    virtual ~ThresholdProperties() = default;
    virtual int32_t SpThresh1() = 0;
    virtual int32_t SpThresh2() = 0;
    virtual int32_t SpThresh3() = 0;
    virtual int32_t SpThresh4() = 0;
    virtual int32_t SpThresh2Time() = 0;
    virtual int32_t SpThresh3Time() = 0;
    virtual int32_t SpThresh4Time() = 0;
    virtual int32_t Thresh1() = 0;
    virtual int32_t Thresh2() = 0;
    virtual int32_t Thresh3() = 0;
    virtual int32_t Thresh4() = 0;
    virtual int32_t Thresh2Time() = 0;
    virtual int32_t Thresh3Time() = 0;
    virtual int32_t Thresh4Time() = 0;
};

// Threshold properties read from any object that has the sensor's property getters (the
// Sensor class), so the threshold routines need no sensor header.
template <class SensorType> class ThresholdPropertiesOf : public ThresholdProperties {
public:
    explicit ThresholdPropertiesOf(SensorType& sensor) : m_sensor(sensor) {}
    int32_t SpThresh1() override { return m_sensor.SpThresh1(); }
    int32_t SpThresh2() override { return m_sensor.SpThresh2(); }
    int32_t SpThresh3() override { return m_sensor.SpThresh3(); }
    int32_t SpThresh4() override { return m_sensor.SpThresh4(); }
    int32_t SpThresh2Time() override { return m_sensor.SpThresh2Time(); }
    int32_t SpThresh3Time() override { return m_sensor.SpThresh3Time(); }
    int32_t SpThresh4Time() override { return m_sensor.SpThresh4Time(); }
    int32_t Thresh1() override { return m_sensor.Thresh1(); }
    int32_t Thresh2() override { return m_sensor.Thresh2(); }
    int32_t Thresh3() override { return m_sensor.Thresh3(); }
    int32_t Thresh4() override { return m_sensor.Thresh4(); }
    int32_t Thresh2Time() override { return m_sensor.Thresh2Time(); }
    int32_t Thresh3Time() override { return m_sensor.Thresh3Time(); }
    int32_t Thresh4Time() override { return m_sensor.Thresh4Time(); }

private:
    SensorType& m_sensor;
};

// The sensors on line as the threshold routines see them: the sensor table by ID tag and the
// sensor shown in the main window. Implemented by whoever owns the sensor table.
class ThresholdSensors {
public:
    virtual ~ThresholdSensors() = default;
    // The sensor with this ID tag; only called with tags 1 to 32.
    virtual ThresholdProperties& SensorWithTag(int32_t idTag) = 0;
    virtual ThresholdProperties& ShownSensor() = 0;
};
