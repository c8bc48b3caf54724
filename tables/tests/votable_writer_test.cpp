#include "tables/votable_writer.h"

#include <gtest/gtest.h>

#include "table_test_support.h"
#include "tables/votable_reader.h"

namespace rimag::cli {
namespace {

using test::CollectedTable;
using Rows = std::vector<std::vector<std::string>>;

std::string Write(const std::vector<VotableOutputField>& fields, const Rows& rows,
                  std::size_t* largest_piece = nullptr) {
  std::string document;
  VotableWriter writer(
      [&](std::string_view bytes) {
        document += bytes;
        if (largest_piece) *largest_piece = std::max(*largest_piece, bytes.size());
      },
      fields);
  for (const auto& row : rows) {
    std::vector<TableCell> cells;
    for (const auto& text : row) {
      cells.push_back(text == "<null>" ? TableCell{"", true} : TableCell{text, false});
    }
    writer.WriteRow(cells);
  }
  writer.Finish();
  return document;
}

CollectedTable Read(const std::string& document, std::vector<VotableFieldInfo>* info = nullptr) {
  CollectedTable table;
  VotableReader reader(table.Handlers());
  reader.Feed(document);
  static_cast<void>(reader.Finish());  // a fault is in table.fault
  if (info) *info = reader.field_info();
  return table;
}

TEST(VotableWriter, CellsAndFieldsReadBackAsWritten) {
  const std::vector<VotableOutputField> fields = {
      {{{"name", "HIP"}, {"datatype", "int"}, {"ID", "hip"}}},
      FieldFromColumn({"Vmag", "mag", "phot.mag;em.opt.V", "float"}),
      FieldFromColumn({"Name \"x\" <&>", "", "", ""}),
      FieldFromColumn({"R", "mag", "phot.mag;em.opt.R", "double"}),
  };
  const Rows rows = {{"1", "9.10", "a & b < c > d \"e\" 'f'", "9.247"},
                     {"<null>", "<null>", "line\nbreak\r\nand\ttab", "<null>"},
                     {"3", "-0", "", "1e+300"},
                     {"4", "5", "\xCE\xB1 \xE2\x82\xAC \xF0\x9F\x8C\x9F", "0"}};
  const std::string document = Write(fields, rows);
  std::vector<VotableFieldInfo> info;
  const CollectedTable table = Read(document, &info);
  ASSERT_EQ(table.fault, "") << document;
  Rows expected = rows;
  expected[2][2] = "<null>";  // an empty text is an empty TD, as a null is
  expected[0][1] = "9.1";     // a float reads back as its float32's shortest text
  EXPECT_EQ(table.rows, expected);
  ASSERT_EQ(info.size(), fields.size());
  for (std::size_t f = 0; f < fields.size(); ++f) {
    EXPECT_EQ(info[f].attributes, fields[f].attributes) << f;
  }
  EXPECT_EQ(table.header[2].name, "Name \"x\" <&>");
  EXPECT_EQ(table.header[1].ucd, "phot.mag;em.opt.V");
  EXPECT_EQ(table.header[3].unit, "mag");
}

// A FIELD's DESCRIPTION, VALUES null and LINKs are written as the input had them and read back;
// a ref to nothing the document holds (the input's COOSYS) is left out, one to a FIELD kept.
TEST(VotableWriter, FieldElementsAreKeptAndNoReferenceDangles) {
  const std::vector<VotableOutputField> fields = {
      {{{"name", "RA"}, {"ID", "ra"}, {"datatype", "double"}, {"ref", "system"}},
       "Right ascension <ICRS> & \"J2000\"",
       "",
       {{{"content-role", "doc"}, {"href", "http://example.org/?a=1&b=2"}}}},
      {{{"name", "HIP"}, {"datatype", "int"}, {"ref", "ra"}}, "", "-1", {}},
      FieldFromColumn({"R", "mag", "phot.mag;em.opt.R", "double"}),
  };
  const std::string document = Write(fields, {{"1.5", "<null>", "9"}});
  EXPECT_EQ(document.find("system"), std::string::npos) << document;
  std::vector<VotableFieldInfo> info;
  const CollectedTable table = Read(document, &info);
  ASSERT_EQ(table.fault, "") << document;
  EXPECT_EQ(table.rows, (Rows{{"1.5", "<null>", "9"}}));
  ASSERT_EQ(info.size(), 3u);
  EXPECT_EQ(info[0].attributes,
            (XmlAttributes{{"name", "RA"}, {"ID", "ra"}, {"datatype", "double"}}));
  EXPECT_EQ(info[0].description, fields[0].description);
  EXPECT_EQ(info[0].links, fields[0].links);
  EXPECT_EQ(info[1].attributes, fields[1].attributes);
  EXPECT_EQ(info[1].null, "-1");
  EXPECT_EQ(info[2].description, "");
  EXPECT_TRUE(info[2].links.empty());
}

// What XML cannot hold becomes U+FFFD, so that the document stays readable.
TEST(VotableWriter, WhatXmlCannotHoldIsTheReplacementCharacter) {
  struct Case {
    std::string text;
    std::string read_back;
  };
  const Case cases[] = {
      {std::string("a\0b", 3),
       "a\xEF\xBF\xBD"
       "b"},
      {"bell\x07", "bell\xEF\xBF\xBD"},
      {"latin1 \xE9t\xE9", "latin1 \xEF\xBF\xBDt\xEF\xBF\xBD"},
      {"cut \xE2\x82", "cut \xEF\xBF\xBD\xEF\xBF\xBD"},
      {"overlong \xC0\xAF", "overlong \xEF\xBF\xBD\xEF\xBF\xBD"},
      {"surrogate \xED\xA0\x80", "surrogate \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"fine \x7F", "fine \x7F"},
  };
  for (const auto& c : cases) {
    const CollectedTable table = Read(Write({FieldFromColumn({"t", "", "", ""})}, {{c.text}}));
    ASSERT_EQ(table.fault, "") << c.read_back;
    ASSERT_EQ(table.rows.size(), 1u);
    EXPECT_EQ(table.rows[0][0], c.read_back);
  }
}

TEST(VotableWriter, StreamsInBoundedPieces) {
  Rows rows;
  for (int r = 0; r < 20000; ++r) rows.push_back({std::to_string(r), "9.1"});
  std::size_t largest = 0;
  const std::string document =
      Write({FieldFromColumn({"n", "", "", "int"}), FieldFromColumn({"V", "mag", "", "double"})},
            rows, &largest);
  EXPECT_GT(document.size(), 4 * kVotableWriterBuffer);
  EXPECT_LT(largest, kVotableWriterBuffer + 1024);
  EXPECT_EQ(Read(document).rows, rows);
}

}  // namespace
}  // namespace rimag::cli
