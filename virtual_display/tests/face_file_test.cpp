// SPDX-License-Identifier: MIT
// --face FILE: the face's rows reach FILE through a temporary file beside it,
// which a symbolic link planted under a foreseeable name cannot redirect.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "display_state.h"
#include "session_outputs.h"
#include "temp_dir.h"

namespace vdisplay {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(FaceFile, PlantedLinksAtTheTemporaryNameAreNotFollowed) {
  test::TempDir dir;
  const fs::path face = dir.Path() / "face.txt";
  const fs::path victim = dir.Path() / "victim";
  std::ofstream(victim) << "keep\n";
  // The names a temporary file beside the face could be expected to take.
  for (const std::string& name : {face.string() + ".new." + std::to_string(getpid()),
                                  face.string() + ".new", face.string() + ".tmp"}) {
    fs::create_symlink(victim, name);
  }

  FaceFile file(face.string());
  std::string error;
  ASSERT_TRUE(file.Update(DisplayState{}, error)) << error;
  EXPECT_EQ(ReadFile(face), FaceText(DisplayState{}));
  EXPECT_EQ(ReadFile(victim), "keep\n");
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(face)));
  size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.Path())) ++entries;
  EXPECT_EQ(entries, 5u);  // the face, the victim, the three links: nothing left over
}

}  // namespace
}  // namespace vdisplay
