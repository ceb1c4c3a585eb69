#include "runtime/library_loader.h"

#include <gtest/gtest.h>

namespace qx {
namespace {

TEST(LibraryLoader, FindsALibraryBesideTheProgram) {
  const CLibraryLoader library("qx_versioned_module");
  ASSERT_TRUE(library.IsLoaded());
  const auto twice = reinterpret_cast<int (*)(int)>(library.GetProcAddress("Twice"));
  ASSERT_NE(twice, nullptr);
  EXPECT_EQ(twice(21), 42);
  EXPECT_EQ(library.GetProcAddress("Thrice"), nullptr);
  EXPECT_EQ(library.GetVersionString(", "), "1, 20, 300, 65535");
}

TEST(LibraryLoader, AppendsTheExtensionWhereItIsMissing) {
  EXPECT_STREQ(CLibraryLoader("a").GetName(), "a.so");
  EXPECT_STREQ(CLibraryLoader("a.so").GetName(), "a.so");
  EXPECT_STREQ(CLibraryLoader("a.SO").GetName(), "a.SO.so");
  EXPECT_STREQ(CLibraryLoader("a", false).GetName(), "a");
}

TEST(LibraryLoader, AMissingLibraryOffersNothing) {
  for (const char* name : {"qx_missing_module.so", ""}) {
    const CLibraryLoader library(name, false);
    EXPECT_FALSE(library.IsLoaded());
    EXPECT_EQ(library.GetProcAddress("malloc"), nullptr);
    EXPECT_EQ(library.GetVersionString(), "-1.-1.-1.-1");
  }
}

TEST(LibraryLoader, TheVersionIsTheLibrarysOwn) {
  EXPECT_EQ(GetLibraryVersionString("qx_versioned_module"), "1.20.300.65535");
  EXPECT_EQ(GetLibraryVersionString("qx_missing_module"), "unknown");
  ASSERT_TRUE(CLibraryLoader("qx_unversioned_module").IsLoaded());
  EXPECT_EQ(GetLibraryVersionString("qx_unversioned_module"), "unknown");
}

}  // namespace
}  // namespace qx
