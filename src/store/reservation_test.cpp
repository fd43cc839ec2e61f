#include "store/reservation.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "store/navigation.h"
#include "store/office.h"

namespace libratex::store {
namespace {

class FreeReservationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/libratex_free_XXXXXX";
    dir_ = ::mkdtemp(tmpl);
    ASSERT_TRUE(CreateEmptyOffice(dir_).ok());
    ASSERT_TRUE(office_.Open(Env::Default(), dir_).ok());
    AddFamily(1, "RP");
    AddFamily(2, "  ");
  }
  void TearDown() override {
    office_.Close();
    std::filesystem::remove_all(dir_);
  }
  void AddFamily(int n, const std::string& marker) {
    Table& t = office_.LISTA17();
    ASSERT_TRUE(t.AppendBlank().ok());
    ASSERT_TRUE(t.SetNumber("RENTANUM", n).ok());
    ASSERT_TRUE(t.SetNumber("DECLANUM", 0).ok());
    ASSERT_TRUE(t.SetString("CARACTER", marker).ok());
    ASSERT_TRUE(t.Flush().ok());
    ASSERT_TRUE(t.UnlockAll().ok());
  }
  std::string Marker(int n) {
    bool found = false;
    EXPECT_TRUE(SeekFamily(office_.LISTA17(), n, &found).ok() && found);
    return office_.LISTA17().GetString("CARACTER");
  }
  std::string dir_;
  Office office_;
};

TEST_F(FreeReservationTest, ClearsOnlyTheStationsMark) {
  FreeOutcome outcome;
  ASSERT_TRUE(FreeReservation(office_.LISTA17(), 1, 1, &outcome).ok());
  EXPECT_EQ(outcome, FreeOutcome::kFreed);
  EXPECT_EQ(Marker(1), " P");  // the wealth-tax print mark stays

  ASSERT_TRUE(FreeReservation(office_.LISTA17(), 2, 1, &outcome).ok());
  EXPECT_EQ(outcome, FreeOutcome::kWasFree);
  EXPECT_EQ(Marker(2), "  ");
}

TEST_F(FreeReservationTest, UnknownFamilyAndHeldRecordAreReported) {
  FreeOutcome outcome;
  EXPECT_TRUE(FreeReservation(office_.LISTA17(), 7, 1, &outcome).IsNotFound());

  // Another station holds the family record: give up after the wait and
  // leave the mark.
  std::unique_ptr<Table> other;
  ASSERT_TRUE(Table::Open(Env::Default(), dir_ + "/LISTA17.DBF", {}, &other).ok());
  ASSERT_TRUE(other->OpenIndex(dir_ + "/LISTA17.NDX").ok());
  bool found = false;
  ASSERT_TRUE(SeekFamily(*other, 1, &found).ok() && found);
  ASSERT_TRUE(other->LockRecord().ok());
  EXPECT_TRUE(FreeReservation(office_.LISTA17(), 1, 0.5, &outcome).IsLocked());
  ASSERT_TRUE(other->UnlockAll().ok());
  EXPECT_EQ(Marker(1), "RP");
}

}  // namespace
}  // namespace libratex::store
