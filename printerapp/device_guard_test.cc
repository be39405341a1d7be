// The device rules with fake devices: what is really closed, and when.
#include "printerapp/device_guard.h"

#include <gtest/gtest.h>

#include <vector>

namespace printerapp {
namespace {

class DeviceRegistryTest : public ::testing::Test {
 protected:
  using Device = DeviceRegistry::Device;

  // Fake devices are addresses of these slots.
  Device Fake(int n) { return &slots_[n]; }
  DeviceRegistry::OpenFunction OpenOwn(int n) {
    return [this, n] {
      ++opens_;
      return Fake(n);
    };
  }

  int slots_[8] = {};
  int opens_ = 0;
  std::vector<Device> closed_;
  DeviceRegistry registry_{[this](Device d) { closed_.push_back(d); }};
};

TEST_F(DeviceRegistryTest, CloseOfAnUnusedDeviceIsRealAtOnce) {
  registry_.Opened(Fake(0));
  EXPECT_TRUE(registry_.IsOpen(Fake(0)));
  registry_.Close(Fake(0));
  EXPECT_EQ(closed_, std::vector<Device>{Fake(0)});
  EXPECT_FALSE(registry_.IsOpen(Fake(0)));
}

TEST_F(DeviceRegistryTest, CloseWaitsForTheLastUser) {
  registry_.Opened(Fake(0));
  const DeviceRegistry::Use a = registry_.Acquire(Fake(0), OpenOwn(5));
  const DeviceRegistry::Use b = registry_.Acquire(Fake(0), OpenOwn(6));
  EXPECT_EQ(a.device, Fake(0));
  EXPECT_FALSE(a.own);
  EXPECT_EQ(b.device, Fake(0));
  // One lock for the writers of a shared device.
  ASSERT_NE(a.writing, nullptr);
  EXPECT_EQ(a.writing, b.writing);
  EXPECT_EQ(registry_.Users(Fake(0)), 2);
  EXPECT_EQ(opens_, 0);

  registry_.Close(Fake(0));
  EXPECT_TRUE(closed_.empty()) << "closed while two jobs write to it";
  registry_.Release(a);
  EXPECT_TRUE(closed_.empty()) << "closed while a job writes to it";
  registry_.Release(b);
  EXPECT_EQ(closed_, std::vector<Device>{Fake(0)});
  EXPECT_FALSE(registry_.IsOpen(Fake(0)));
}

TEST_F(DeviceRegistryTest, ReleaseWithoutACloseKeepsTheDeviceOpen) {
  registry_.Opened(Fake(0));
  registry_.Release(registry_.Acquire(Fake(0), OpenOwn(5)));
  EXPECT_TRUE(closed_.empty());
  EXPECT_TRUE(registry_.IsOpen(Fake(0)));
  EXPECT_EQ(registry_.Users(Fake(0)), 0);
  registry_.Close(Fake(0));
  EXPECT_EQ(closed_, std::vector<Device>{Fake(0)});
}

struct GoneCase {
  const char* name;
  bool opened;          // PAPPL opened the handed device at all
  bool closed_before;   // and closed it before the job's first callback
  bool closing_in_use;  // or asked to close it while another job still writes to it
  bool null_handed;
};

// A device that is gone when the job starts: the job opens its own,
// writes there, and closes it itself; the handed one is never touched.
TEST_F(DeviceRegistryTest, GoneDeviceIsReplacedByTheJobsOwn) {
  const GoneCase cases[] = {
      {"closed by the previous job's end", true, true, false, false},
      {"being closed, another job still on it", true, false, true, false},
      {"never opened (a freed, stale pointer)", false, false, false, false},
      {"none handed", false, false, false, true},
  };
  for (const GoneCase& c : cases) {
    SCOPED_TRACE(c.name);
    DeviceRegistry registry([this](Device d) { closed_.push_back(d); });
    closed_.clear();
    opens_ = 0;
    DeviceRegistry::Use earlier;
    if (c.opened) registry.Opened(Fake(0));
    if (c.closed_before) registry.Close(Fake(0));
    if (c.closing_in_use) {
      earlier = registry.Acquire(Fake(0), OpenOwn(4));
      registry.Close(Fake(0));
    }
    const std::vector<Device> closed_before = closed_;
    const DeviceRegistry::Use use = registry.Acquire(c.null_handed ? nullptr : Fake(0), OpenOwn(3));
    EXPECT_EQ(opens_, 1);
    EXPECT_EQ(use.device, Fake(3));
    EXPECT_TRUE(use.own);
    EXPECT_EQ(use.writing, nullptr);
    EXPECT_EQ(closed_, closed_before);
    registry.Release(use);
    ASSERT_EQ(closed_.size(), closed_before.size() + 1);
    EXPECT_EQ(closed_.back(), Fake(3));
    if (c.closing_in_use) {
      registry.Release(earlier);
      EXPECT_EQ(closed_.back(), Fake(0));
    }
  }
}

TEST_F(DeviceRegistryTest, NoDeviceToBeHad) {
  const DeviceRegistry::Use use = registry_.Acquire(nullptr, [] { return DeviceRegistry::Device{nullptr}; });
  EXPECT_EQ(use.device, nullptr);
  EXPECT_FALSE(use.own);
  registry_.Release(use);
  EXPECT_TRUE(closed_.empty());
}

// Closing null does nothing; a device the registry never saw opened is
// closed at once.
TEST_F(DeviceRegistryTest, NullAndUnknownDevices) {
  registry_.Close(nullptr);
  EXPECT_TRUE(closed_.empty());
  registry_.Opened(nullptr);
  EXPECT_FALSE(registry_.IsOpen(nullptr));
  registry_.Close(Fake(2));
  EXPECT_EQ(closed_.back(), Fake(2));
}

}  // namespace
}  // namespace printerapp
