// A fresh empty office in its own temporary directory, open for the tax
// tests that read and write real tables.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <utility>

#include "store/office.h"

namespace libratex::tax::testing {

class OfficeTest : public ::testing::Test {
 protected:
  // `dir_template` is a mkdtemp template ending in XXXXXX.
  explicit OfficeTest(std::string dir_template) : template_(std::move(dir_template)) {}
  void SetUp() override {
    ASSERT_NE(mkdtemp(template_.data()), nullptr);
    dir_ = template_;
    ASSERT_TRUE(store::CreateEmptyOffice(store::Env::Default(), dir_).ok());
    ASSERT_TRUE(office_.Open(store::Env::Default(), dir_).ok());
  }
  void TearDown() override {
    (void)office_.Close();
    std::filesystem::remove_all(dir_);
  }

  std::string dir_;
  store::Office office_;

 private:
  std::string template_;
};

}  // namespace libratex::tax::testing
