#include "old_files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "test_scratch.h"

namespace migrate {
namespace {
namespace fs = std::filesystem;
using testing::Scratch;

TEST(DeleteFilesWithPrefix, DeletesExactlyPrefixDotAnything) {
    Scratch scratch;
    fs::create_directory(scratch.file("idx"));
    const std::string outside = scratch.write("target.dat");
    const char *doomed[] = {"ABC.dat", "ABC.idx", "ABC.", "ABC.a.b"};
    const char *kept[] = {"ABC", "ABCD.dat", "abc.dat", "XABC.dat", "ABC_x.dat", "AB.dat"};
    for (const char *name : doomed) scratch.write(std::string("idx/") + name);
    for (const char *name : kept) scratch.write(std::string("idx/") + name);
    fs::create_directory(scratch.file("idx/ABC.dir"));
    scratch.write("idx/ABC.dir/inner.dat");
    fs::create_symlink(outside, scratch.file("idx/ABC.lnk"));

    EXPECT_EQ(deleteFilesWithPrefix(scratch.file("idx/ABC")), std::nullopt);

    for (const char *name : doomed) EXPECT_FALSE(fs::exists(scratch.file(std::string("idx/") + name))) << name;
    for (const char *name : kept) EXPECT_TRUE(fs::exists(scratch.file(std::string("idx/") + name))) << name;
    EXPECT_TRUE(fs::exists(scratch.file("idx/ABC.dir/inner.dat")));
    EXPECT_FALSE(fs::is_symlink(fs::symlink_status(scratch.file("idx/ABC.lnk"))));
    EXPECT_TRUE(fs::exists(outside)) << "the link, not its target, is deleted";
}

TEST(DeleteFilesWithPrefix, NameWithoutSeparatorIsJoinedToTheDirectoryValue) {
    // "dir" + "ABC" names files "dirABC.*" beside dir, not inside it.
    Scratch scratch;
    fs::create_directory(scratch.file("dir"));
    const std::string joined = scratch.write("dirABC.dat");
    const std::string inside = scratch.write("dir/ABC.dat");

    EXPECT_EQ(deleteFilesWithPrefix(scratch.file("dirABC")), std::nullopt);
    EXPECT_FALSE(fs::exists(joined));
    EXPECT_TRUE(fs::exists(inside));
}

TEST(DeleteFilesWithPrefix, PrefixWithoutDirectoryWorksInTheCurrentDirectory) {
    Scratch scratch;
    const std::string doomed = scratch.write("ABC.dat");
    const std::string kept = scratch.write("ABCD.dat");
    const fs::path previous = fs::current_path();
    fs::current_path(scratch.path());
    const auto result = deleteFilesWithPrefix("ABC");
    fs::current_path(previous);

    EXPECT_EQ(result, std::nullopt);
    EXPECT_FALSE(fs::exists(doomed));
    EXPECT_TRUE(fs::exists(kept));
}

TEST(DeleteFilesWithPrefix, MissingDirectoryIsNoError) {
    Scratch scratch;
    const std::string file = scratch.write("plain");
    EXPECT_EQ(deleteFilesWithPrefix(scratch.file("absent/ABC")), std::nullopt);
    EXPECT_EQ(deleteFilesWithPrefix(file + "/ABC"), std::nullopt);
}

TEST(DeleteFilesWithPrefix, UnreadableDirectoryIsReported) {
    // A link to itself cannot be opened as a directory, whoever runs the test.
    Scratch scratch;
    fs::create_symlink(scratch.file("loop"), scratch.file("loop"));
    const auto result = deleteFilesWithPrefix(scratch.file("loop/ABC"));

    ASSERT_TRUE(result.has_value());
    EXPECT_NE(result->find(scratch.file("loop")), std::string::npos) << *result;
}

}  // namespace
}  // namespace migrate
