// The office directory on a real disk, shared by several users: links are
// never followed when a file is created or emptied, and new files can be
// written by the office's group whatever the creating user's umask.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "store/office.h"
#include "store/testing.h"

namespace libratex::store {
namespace {

namespace fs = std::filesystem;

class SharedDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp creates a uniquely named directory. The office sits inside it, and "elsewhere" lies
    // outside the office as a target for links.
    char tmpl[] = "/tmp/libratex_shared_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    dir_ = (root_ / "office").string();
    fs::create_directories(root_ / "elsewhere");
    ASSERT_OK(CreateEmptyOffice(dir_));
  }
  void TearDown() override { fs::remove_all(root_); }
  static std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  fs::path root_;
  std::string dir_;
};

TEST_F(SharedDirTest, LinksAreNeverFollowedWhenAnIndexIsBuilt) {
  const fs::path theirs = root_ / "elsewhere" / "theirs.txt";
  std::ofstream(theirs) << "keep";
  struct Case {
    const char* name;
    fs::path target;
  };
  // One link points to an existing outside file. The other is dangling, so following it would
  // create a new outside file.
  const Case cases[] = {{"to another file", theirs}, {"dangling", root_ / "elsewhere" / "new.ndx"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path link = fs::path(dir_) / "LISTA17.NDX";
    // create_symlink throws if the link path already exists, so the link from the previous case is
    // removed first.
    fs::remove(link);
    fs::create_symlink(c.target, link);
    Office office;
    Status s = office.Open(Env::Default(), dir_);
    ASSERT_FALSE(s.ok());
    EXPECT_NE(s.ToString().find("LISTA17.NDX"), std::string::npos) << s.ToString();
    // Open must fail, naming the index file and saying it is a symbolic link. After both cases,
    // the outside file still reads "keep" and the dangling target was never created.
    EXPECT_NE(s.ToString().find("enlace simbólico"), std::string::npos) << s.ToString();
  }
  EXPECT_EQ(Read(theirs), "keep");
  EXPECT_FALSE(fs::exists(root_ / "elsewhere" / "new.ndx"));
}

TEST_F(SharedDirTest, ATableThatIsALinkIsNotWrittenThrough) {
  const fs::path theirs = root_ / "elsewhere" / "LISTA17.DBF";
  // The real table is moved outside the office and replaced by a link to it. Open must refuse it
  // and leave the moved table's bytes as they were.
  fs::rename(fs::path(dir_) / "LISTA17.DBF", theirs);
  fs::create_symlink(theirs, fs::path(dir_) / "LISTA17.DBF");
  const std::string before = Read(theirs);
  Office office;
  Status s = office.Open(Env::Default(), dir_);
  ASSERT_FALSE(s.ok());
  EXPECT_NE(s.ToString().find("LISTA17.DBF"), std::string::npos) << s.ToString();
  EXPECT_EQ(Read(theirs), before);
}

TEST_F(SharedDirTest, NewFilesTakeTheModeOfTheOfficeTables) {
  for (const char* t : {"RENTEXTO.DBF", "LISTA17.DBF", "RENTA17.DBF", "RENTABLA.DBF"})
    ASSERT_EQ(::chmod((dir_ + "/" + t).c_str(), 0664), 0);
  // A umask of 022 would remove group write from new files. The index files built by Open must
  // still match the tables' 0664. The old umask is restored before any assertion can end the test.
  const mode_t old = ::umask(022);
  Office office;
  Status s = office.Open(Env::Default(), dir_);
  ::umask(old);
  ASSERT_OK(s);
  ASSERT_OK(office.Close());
  for (const char* n :
       {"LISTA17.NDX", "RENTA17.NDX", "IMPRE17.NDX", "PATRI17.NDX", "RENTEXTO.NDX"}) {
    SCOPED_TRACE(n);
    struct stat st;
    ASSERT_EQ(::stat((dir_ + "/" + n).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0664u);
    struct stat table;
    ASSERT_EQ(::stat((dir_ + "/RENTEXTO.DBF").c_str(), &table), 0);
    // Each new index must belong to the same group as the office table RENTEXTO.DBF.
    EXPECT_EQ(st.st_gid, table.st_gid);
  }
}

}  // namespace
}  // namespace libratex::store
