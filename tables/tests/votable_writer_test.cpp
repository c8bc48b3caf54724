/*
 * Checks VotableWriter mostly by round trip: fields and rows are written into a string,
 * VotableReader parses that string, and what it reports is compared with the input. The raw text
 * is searched where parsing would hide the difference, such as the spelling of a null or the
 * version in the root tag. Write and Read share the plumbing, while tests that need a
 * VotableDocument build their own writer. Each writer gets its fields when constructed, then its
 * rows if there are any, then Finish, before the string is looked at.
 */
#include "tables/votable_writer.h"

#include <gtest/gtest.h>

#include "table_test_support.h"
#include "tables/votable_reader.h"
#include "votable_outline.h"

namespace rimag::cli {
namespace {

using test::CollectedTable;
using Rows = std::vector<std::vector<std::string>>;

// largest_piece is a running maximum that is compared before it is set, so the caller must start
// it at 0.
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
      // "<null>" stands for a null cell here and in the rows that Read collects, so both sides
      // compare as plain strings. A cell that really holds this text cannot be tested through
      // Write.
      cells.push_back(text == "<null>" ? TableCell{"", true} : TableCell{text, false});
    }
    writer.WriteRow(cells);
  }
  writer.Finish();
  return document;
}

// Feeds the document in one piece and does not assert success, so a caller that wants a clear
// failure message checks table.fault before the rows.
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
  // The third column is text and carries the markup characters, quotes, line ends and UTF-8
  // sequences of two, three and four bytes. XML parsers turn a literal CR LF into LF, so "\r\n"
  // comes back intact only if the CR is written as a character reference. "-0" must keep its sign,
  // and "1e+300" fits the double column but would overflow a float.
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
  // A field's parts are, in order, its attributes, description, VALUES null and links. The first
  // field's ref names nothing in the output, while the second's names the first field's ID.
  const std::vector<VotableOutputField> fields = {
      {{{"name", "RA"}, {"ID", "ra"}, {"datatype", "double"}, {"ref", "system"}},
       "Right ascension <ICRS> & \"J2000\"",
       "",
       {{{"content-role", "doc"}, {"href", "http://example.org/?a=1&b=2"}}}},
      {{{"name", "HIP"}, {"datatype", "int"}, {"ref", "ra"}}, "", "-1", {}},
      FieldFromColumn({"R", "mag", "phot.mag;em.opt.R", "double"}),
  };
  const std::string document = Write(fields, {{"1.5", "<null>", "9"}});
  // Searching the raw text is enough because the word occurs nowhere in the input but in that ref.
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

// Builds an element as a flat run of nodes: its start with the attributes, the children, its end.
// B inside A gives start A, start B, end B, end A, so children must already be balanced.
VotableNodes Element(const std::string& name, XmlAttributes attributes,
                     const VotableNodes& children = {}) {
  VotableNodes nodes = {{VotableNode::Kind::kStart, name, std::move(attributes)}};
  nodes.insert(nodes.end(), children.begin(), children.end());
  nodes.push_back({VotableNode::Kind::kEnd, name});
  return nodes;
}

// Puts elements side by side as siblings, with no parent around them.
VotableNodes Joined(std::initializer_list<VotableNodes> parts) {
  VotableNodes nodes;
  for (const VotableNodes& part : parts) nodes.insert(nodes.end(), part.begin(), part.end());
  return nodes;
}

// The document is written in the version it was read in, as that version names itself; 1.2
// with a COOSYS goes as 1.3, which took COOSYS back; 1.0 as 1.1; none or a later one as 1.4.
TEST(VotableWriter, TheInputsVersionIsKept) {
  struct Case {
    std::string version;
    bool coosys;
    std::string head;
  };
  const std::string v11 = "http://www.ivoa.net/xml/VOTable/v1.1";
  const std::string v12 = "http://www.ivoa.net/xml/VOTable/v1.2";
  // 1.4 keeps this namespace too, so only the version attribute and the schema location tell 1.3
  // and 1.4 apart.
  const std::string v13 = "http://www.ivoa.net/xml/VOTable/v1.3";
  const Case cases[] = {
      {"1.1", true, "version=\"1.1\" xmlns=\"" + v11 + "\""},
      {"1.2", false, "version=\"1.2\" xmlns=\"" + v12 + "\""},
      {"1.2", true, "version=\"1.3\" xmlns=\"" + v13 + "\""},
      {"1.3", false, "version=\"1.3\" xmlns=\"" + v13 + "\""},
      {"1.4", true, "version=\"1.4\" xmlns=\"" + v13 + "\""},
      {"1.0", false, "version=\"1.1\" xmlns=\"" + v11 + "\""},
      {"", false, "version=\"1.4\" xmlns=\"" + v13 + "\""},
      {"1.5", false, "version=\"1.4\" xmlns=\"" + v13 + "\""},
  };
  // Indexed by the minor version less one, so the order must stay 1.1, 1.2, 1.3, 1.4.
  const std::string schemas[] = {v11 + " " + v11, v12 + " " + v12,
                                 v13 + " http://www.ivoa.net/xml/VOTable/VOTable-1.3.xsd",
                                 v13 + " http://www.ivoa.net/xml/VOTable/VOTable-1.4.xsd"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version + (c.coosys ? " with COOSYS" : ""));
    VotableDocument document{c.version};
    if (c.coosys) document.resource_level = Element("COOSYS", {{"ID", "sys"}});
    std::string written;
    VotableWriter writer([&](std::string_view bytes) { written += bytes; },
                         {FieldFromColumn({"V", "mag", "", "double"})}, document);
    // No row is written: the root tag must be there for an empty table too.
    writer.Finish();
    EXPECT_NE(written.find("<VOTABLE " + c.head), std::string::npos) << written;
    // The text version=" is 9 characters long, so the next three are the expected version. For
    // "1.3", '3' - '1' is 2, which picks the third schema.
    const std::string version = c.head.substr(9, 3);
    const std::string& schema = schemas[version[2] - '1'];
    EXPECT_NE(written.find("xsi:schemaLocation=\"" + schema + "\""), std::string::npos) << written;
    // The function that tells the version without writing must agree with what the writer put in
    // the tag.
    EXPECT_EQ(VotableWrittenVersion(document), version);
  }
}

// The elements around the table are written where they were and read back as they were, but
// what refers to an ID the output does not hold: a FIELDref or PARAMref is left out whole, a
// ref attribute alone; an ID is written once, a FIELD's before another element's.
TEST(VotableWriter, TheElementsAroundTheTableAreKeptWithTheirReferences) {
  VotableDocument document{"1.3"};
  // A text node carries its text where an element has its name. The "<" and "&" here test escaping
  // in an attribute and in text.
  document.document_level =
      Element("PARAM", {{"ID", "survey"}, {"name", "survey"}, {"value", "a<b"}},
              Element("DESCRIPTION", {}, {{VotableNode::Kind::kText, "x & \"y\""}}));
  // "ra" is also the ID of a FIELD below, so this COOSYS must lose its ID and the FIELDref to "ra"
  // then means the FIELD. "gone" and "other" match no ID at all.
  document.resource_level = Joined(
      {Element("COOSYS", {{"ID", "sys"}, {"system", "ICRS"}}),
       Element("COOSYS", {{"ID", "ra"}, {"system", "FK5"}}),
       Element("GROUP", {{"name", "g"}, {"ref", "gone"}},
               Joined({Element("FIELDref", {{"ref", "ra"}}), Element("FIELDref", {{"ref", "gone"}}),
                       Element("PARAMref", {{"ref", "survey"}}),
                       Element("PARAMref", {{"ref", "other"}})}))});
  // "sys" is the ID of the first COOSYS, so this ref resolves and the table level must come back
  // unchanged.
  document.table_level = Element("PARAM", {{"name", "epoch"}, {"value", "2000"}, {"ref", "sys"}},
                                 Element("VALUES", {}, Element("MIN", {{"value", "1900"}})));
  const std::vector<VotableOutputField> fields = {
      {{{"name", "RA"}, {"ID", "ra"}, {"datatype", "double"}, {"ref", "sys"}}},
      FieldFromColumn({"R", "mag", "phot.mag;em.opt.R", "double"}),
  };
  std::string written;
  VotableWriter writer([&](std::string_view bytes) { written += bytes; }, fields, document);
  writer.WriteRow({{"1.5", false}, {"9", false}});
  writer.Finish();

  CollectedTable table;
  // Read returns no document, so this test runs its own reader and keeps it to ask for document().
  VotableReader reader(table.Handlers());
  reader.Feed(written);
  ASSERT_TRUE(reader.Finish()) << table.fault << written;
  EXPECT_EQ(table.rows, (Rows{{"1.5", "9"}}));
  EXPECT_EQ(reader.field_info()[0].attributes, fields[0].attributes);
  const VotableDocument& back = reader.document();
  EXPECT_EQ(back.version, "1.3");
  EXPECT_EQ(test::Outline(back.document_level), test::Outline(document.document_level));
  // The second COOSYS has lost its ID and the GROUP its ref, but both elements stay; the FIELDref
  // to "gone" and the PARAMref to "other" have vanished whole.
  EXPECT_EQ(test::Outline(back.resource_level),
            "COOSYS(ID=sys,system=ICRS) /COOSYS COOSYS(system=FK5) /COOSYS GROUP(name=g) "
            "FIELDref(ref=ra) /FIELDref PARAMref(ref=survey) /PARAMref /GROUP");
  EXPECT_EQ(test::Outline(back.table_level), test::Outline(document.table_level));
}

// VOTable 1.1 and 1.2 have no empty integer: there a null cell of a FIELD with a VALUES null is
// that value, which reads back as null; from 1.3 on it is an empty TD.
TEST(VotableWriter, NullsAreWhatTheVersionAllows) {
  for (const std::string version : {"1.1", "1.2", "1.3", "1.4"}) {
    SCOPED_TRACE(version);
    std::string written;
    VotableWriter writer([&](std::string_view bytes) { written += bytes; },
                         {{{{"name", "n"}, {"datatype", "int"}}, "", "-1", {}},
                          FieldFromColumn({"R", "mag", "", "double"})},
                         VotableDocument{version});
    // The second column has no VALUES null, so its null is an empty TD in every version; only the
    // int cell changes form.
    writer.WriteRow({{"", true}, {"", true}});
    writer.WriteRow({{"7", false}, {"9", false}});
    writer.Finish();
    // Both sides are compared as text, which orders these versions rightly because each minor
    // number is a single digit; "1.10" would sort before "1.3".
    const bool empty_is_null = version >= "1.3";
    // Both spellings read back as the same rows, so only the raw text shows which one was used.
    EXPECT_NE(written.find(empty_is_null ? "<TR><TD/><TD/></TR>" : "<TR><TD>-1</TD><TD/></TR>"),
              std::string::npos)
        << written;
    EXPECT_EQ(Read(written).rows, (Rows{{"<null>", "<null>"}, {"7", "9"}}));
  }
}

// What XML cannot hold becomes U+FFFD, so that the document stays readable.
TEST(VotableWriter, WhatXmlCannotHoldIsTheReplacementCharacter) {
  struct Case {
    std::string text;
    std::string read_back;
  };
  // Each bad byte becomes its own U+FFFD: the cut sequence E2 82 gives two, the surrogate ED A0 80
  // three. The first text needs its length of 3, or it would end at the NUL. Its expected value is
  // split before "b", since b is a hex digit and would be taken into the escape. 7F stays because
  // XML 1.0 allows it.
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
  // Both values are already in their shortest form, so the rows can be compared unchanged at the
  // end.
  for (int r = 0; r < 20000; ++r) rows.push_back({std::to_string(r), "9.1"});
  std::size_t largest = 0;
  const std::string document =
      Write({FieldFromColumn({"n", "", "", "int"}), FieldFromColumn({"V", "mag", "", "double"})},
            rows, &largest);
  // Makes sure the output is several buffers long; with a shorter one, the limit on the piece size
  // would prove nothing.
  EXPECT_GT(document.size(), 4 * kVotableWriterBuffer);
  // A piece may run past the buffer size, but by less than 1024 bytes, so a writer that held the
  // whole document until Finish would fail here.
  EXPECT_LT(largest, kVotableWriterBuffer + 1024);
  // Shows that nothing is lost or doubled where one piece ends and the next begins.
  EXPECT_EQ(Read(document).rows, rows);
}

}  // namespace
}  // namespace rimag::cli
