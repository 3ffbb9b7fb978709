#include "sensitivity/ThresholdModule.h"
#include "sensor/Sensor.h"

#include <gtest/gtest.h>

// The adapter must fit the real sensor class: this stops building if its getter names change.
template class ThresholdPropertiesOf<Sensor>;

namespace {

// Stands in for a sensor: every getter answers a value of its own.
struct PlainSensor {
    int32_t SpThresh1() { return 1; }
    int32_t SpThresh2() { return 2; }
    int32_t SpThresh3() { return 3; }
    int32_t SpThresh4() { return 4; }
    int32_t SpThresh2Time() { return 22; }
    int32_t SpThresh3Time() { return 33; }
    int32_t SpThresh4Time() { return 44; }
    int32_t Thresh1() { return 10; }
    int32_t Thresh2() { return 20; }
    int32_t Thresh3() { return 30; }
    int32_t Thresh4() { return 40; }
    int32_t Thresh2Time() { return 200; }
    int32_t Thresh3Time() { return 300; }
    int32_t Thresh4Time() { return 400; }
};

class OneSensor : public ThresholdSensors {
public:
    ThresholdProperties& SensorWithTag(int32_t) override { return adapter; }
    ThresholdProperties& ShownSensor() override { return adapter; }
    PlainSensor sensor;
    ThresholdPropertiesOf<PlainSensor> adapter{sensor};
};

TEST(ThresholdAdapter, EachPropertyComesFromTheSensorGetterOfTheSameName) {
    OneSensor sensors;
    EXPECT_EQ(GetShortPingThresholds(7, sensors), (ThresholdSet{1, 2, 3, 4, 22, 33, 44}));
    EXPECT_EQ(GetLongPingThresholds(7, sensors), (ThresholdSet{10, 20, 30, 40, 200, 300, 400}));
    EXPECT_TRUE(GetShortPingThresholdSet(102, 4, 7, &sensors));
    EXPECT_EQ(ShortPingThresholdSet().Thresh2Time, 200);
}

} // namespace
