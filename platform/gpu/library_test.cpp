/*
 * Checks how shader text is split at "//@" markers into functions looked up by name. The first two
 * tests feed strings or a bad path to the loader; the last writes real files to a temporary folder
 * and loads them together. Each test builds its own library, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/gpu/gpu.h"
#include <unistd.h>
#include <string>

namespace {

TEST(LibraryTest, SectionsBecomeNamedFunctionsWithTheFileCommonText) {
  auto library = gpu::Library::fromSource(
      "// comment before any section is ignored\n"
      "//@ common\n"
      "const float k = 2.0;\n"
      "//@ common fragment\n"
      "uniform float onlyInFragments;\n"
      "//@ vertex a_vertex b_vertex\n"
      "void main() { gl_Position = vec4(k); }\n"
      "//@ fragment a_fragment\n"
      "out vec4 color; void main() { color = vec4(1); }\n");
  ASSERT_TRUE(library);
  EXPECT_EQ(library->functionNames(), (std::vector<std::string>{"a_fragment", "a_vertex", "b_vertex"}));
  auto a = library->makeFunction("a_vertex");
  auto b = library->makeFunction("b_vertex");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->functionType(), gpu::FunctionType::Vertex);
  // Both names sit on one vertex marker, so they must share the same text.
  EXPECT_EQ(a->source(), b->source());
  // rfind with position 0 can match only at index 0, so this tests that the source starts with the
  // version line.
  EXPECT_EQ(a->source().rfind("#version 300 es\n", 0), 0u);
  EXPECT_NE(a->source().find("const float k = 2.0;"), std::string::npos);
  EXPECT_EQ(a->source().find("comment before"), std::string::npos);
  EXPECT_EQ(a->source().find("onlyInFragments"), std::string::npos);
  auto f = library->makeFunction("a_fragment");
  EXPECT_EQ(f->functionType(), gpu::FunctionType::Fragment);
  EXPECT_NE(f->source().find("onlyInFragments"), std::string::npos);
  EXPECT_NE(f->source().find("const float k = 2.0;"), std::string::npos);
  EXPECT_EQ(library->makeFunction("missing"), nullptr);
}

TEST(LibraryTest, MissingFolderOrEmptySourceIsAnError) {
  core::Error error;
  EXPECT_EQ(gpu::Library::load("/nonexistent/shaders", &error), nullptr);
  EXPECT_NE(error.message.find("/nonexistent/shaders"), std::string::npos);
  // Text with no marker defines no function, which counts as an error rather than an empty
  // library.
  EXPECT_EQ(gpu::Library::fromSource("void main() {}\n", &error), nullptr);
}

TEST(LibraryTest, FilesLoadInSortedOrderAndTheFirstDefinitionWins) {
  // The process id keeps parallel runs of this test out of each other's folder.
  auto dir = std::filesystem::temp_directory_path() / ("gpu_library_test_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  // b.glsl is written before a.glsl, so creation order would give "from b" and fail the check
  // below.
  std::ofstream(dir / "b.glsl") << "//@ vertex shared\n// from b\n//@ fragment only_b\n";
  std::ofstream(dir / "a.glsl") << "//@ vertex shared\n// from a\n";
  std::ofstream(dir / "notes.txt") << "//@ vertex ignored\n";
  auto library = gpu::Library::load(dir.string());
  ASSERT_TRUE(library);
  EXPECT_NE(library->makeFunction("shared")->source().find("from a"), std::string::npos);
  EXPECT_TRUE(library->makeFunction("only_b"));
  EXPECT_FALSE(library->makeFunction("ignored"));
  std::filesystem::remove_all(dir);
}

}  // namespace
