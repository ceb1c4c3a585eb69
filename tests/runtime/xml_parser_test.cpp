/*
 * Feeds small documents to the parser through a recording subclass, whose string shows which
 * elements were opened and closed, and in what order, before parsing ended.
 */
#include "runtime/xml_parser.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "os/files.h"
#include "support/test_home.h"

namespace qx {
namespace {

struct Recorder : CExpatImpl {
  void OnStartElement(std::string_view element, const XmlAttributes& attributes) override {
    if (element == "bad") throw std::invalid_argument("bad");
    seen.append(element).append(attributes.Find("n").value_or("")).append("(");
  }
  void OnEndElement(std::string_view) override { seen += ")"; }

  std::string seen;
};

TEST(XmlParser, WhatPrecedesAnErrorStands) {
  Recorder parser;
  // The attribute n decodes to an ampersand, and b opens and closes; then the wrong end tag stops
  // the parser before d. The next Parse must start with the error cleared.
  EXPECT_FALSE(parser.Parse("<a x='n' n='&amp;'><b/></c><d/>"));
  EXPECT_EQ(parser.seen, "a&(b()");
  EXPECT_STREQ(parser.GetErrorString(), "mismatched tag");
  EXPECT_TRUE(parser.Parse("<e/>"));
  EXPECT_EQ(parser.GetErrorCode(), 0);
}

TEST(XmlParser, AHandlersExceptionReachesTheCaller) {
  Recorder parser;
  // The throw comes before "bad" is appended, and c is not reported after it.
  EXPECT_THROW(parser.Parse("<a><bad/><c/></a>"), std::invalid_argument);
  EXPECT_EQ(parser.seen, "a(");
}

TEST(XmlParser, AnEmptyFileIsNoError) {
  const auto path = test::Home() / "empty.xml";
  Recorder parser;
  EXPECT_FALSE(parser.ParseFile(path));
  ASSERT_FALSE(os::ReplaceFile(path, ""));
  EXPECT_TRUE(parser.ParseFile(path));
  EXPECT_EQ(parser.GetErrorCode(), 0);
}

}  // namespace
}  // namespace qx
