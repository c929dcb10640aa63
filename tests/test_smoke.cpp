// test_smoke.cpp - the shortest road through the exports: a table opened and its fields read.
#include <gtest/gtest.h>

#include "import/import.h"
#include "platform/platform.h"
#include "testkit/builder.h"
#include "testkit/capture.h"

TEST(Smoke, OpensTableAndReadsFields) {
  Capture cap;
  auto sheet = wkb::Sheet::table({{"'Name", "'When"}, {"'Smith", "^x"}});
  wkb::TempFile f(sheet.bytes);
  ASSERT_EQ(IMPORTOPEN(f.path(), 0, 0), 1);
  uint16_t h = GETIMPORTFIELDS();
  ASSERT_NE(h, 0);
  auto *list = static_cast<FIELDLIST *>(GlobalLock(h));
  EXPECT_EQ(list->count, 2);
  EXPECT_STREQ(list->entry[0].name, "Name");
  GlobalUnlock(h);
  GlobalFree(h);
  EXPECT_EQ(SETIMPORTRECORD(1), 1);
  char buf[32];
  EXPECT_EQ(GETIMPORTSTRING(0, buf, sizeof buf), 1);
  EXPECT_STREQ(buf, "Smith");
  EXPECT_EQ(IMPORTCLOSE(), 0);
  EXPECT_TRUE(cap.events.empty());
}
