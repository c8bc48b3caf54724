#include "tables/votable_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "table_test_support.h"
#include "test_support/test_folder.h"
#include "votable_outline.h"

namespace rimag::cli {
namespace {

using test::Base64;
using test::CollectedTable;
using Rows = std::vector<std::vector<std::string>>;

// Reads `document` fed in pieces of `piece` bytes.
CollectedTable Read(const std::string& document, std::size_t piece = 1 << 20,
                    VotableReadOptions options = {},
                    std::vector<VotableFieldInfo>* info = nullptr) {
  CollectedTable table;
  VotableReader reader(table.Handlers(), options);
  for (std::size_t at = 0; at < document.size(); at += piece) {
    reader.Feed(std::string_view(document).substr(at, piece));
  }
  const bool complete = reader.Finish();
  EXPECT_EQ(complete, table.fault.empty()) << table.fault;
  if (info) *info = reader.field_info();
  return table;
}

std::string Document(const std::string& fields, const std::string& data,
                     const std::string& before = "") {
  return "<?xml version=\"1.0\"?>\n"
         "<VOTABLE version=\"1.4\" xmlns=\"http://www.ivoa.net/xml/VOTable/v1.3\">\n"
         "<RESOURCE>" +
         before + "<TABLE>\n" + fields + "<DATA>" + data + "</DATA></TABLE></RESOURCE></VOTABLE>\n";
}

// Big-endian bytes of binary cells.
struct Bytes {
  std::string bytes;
  template <typename T>
  Bytes& Put(T value) {
    unsigned char raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof value);
    for (std::size_t k = sizeof(T); k-- > 0;) bytes += static_cast<char>(raw[k]);
    return *this;
  }
  Bytes& Text(const std::string& text) {
    bytes += text;
    return *this;
  }
};

const std::string kFields =
    "<FIELD name=\"HIP\" datatype=\"int\"><VALUES null=\"-1\"/></FIELD>\n"
    "<FIELD name=\"Vmag\" datatype=\"float\" unit=\"mag\" ucd=\"phot.mag;em.opt.V\"/>\n"
    "<FIELD name=\"B-V\" datatype=\"double\" ucd=\"phot.color;em.opt.B;em.opt.V\"/>\n"
    "<FIELD name=\"Name\" datatype=\"char\" arraysize=\"*\"/>\n";

TEST(VotableReader, TableDataCellsAreTheirTextsAndNullsAreNull) {
  const std::string data =
      "<TABLEDATA>\n"
      "<TR><TD>1</TD><TD> 9.10 </TD><TD>0.482</TD><TD> a &amp; b </TD></TR>\n"
      "<TR><TD>-1</TD><TD></TD><TD>NaN</TD><TD/></TR>\n"
      "<TR><TD>3</TD><TD>-0</TD><TD>+1.5e-3</TD><TD>&lt;x&gt;</TD></TR>\n"
      "<TR><TD>4</TD><TD>5</TD></TR>\n"
      "</TABLEDATA>";
  const Rows expected = {{"1", "9.1", "0.482", " a & b "},
                         {"<null>", "<null>", "<null>", "<null>"},
                         {"3", "-0", "+1.5e-3", "<x>"},
                         {"4", "5", "<null>", "<null>"}};
  std::vector<VotableFieldInfo> info;
  // Any chunking gives the same table.
  for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{1} << 20}) {
    const CollectedTable table = Read(Document(kFields, data), piece, {}, &info);
    EXPECT_EQ(table.rows, expected) << piece;
    EXPECT_EQ(table.positions, (std::vector<long>{1, 2, 3, 4}));
    ASSERT_EQ(table.header.size(), 4u);
    EXPECT_EQ(table.header_calls, 1);
  }
  const CollectedTable table = Read(Document(kFields, data), 1 << 20, {}, &info);
  EXPECT_EQ(table.header[1].name, "Vmag");
  EXPECT_EQ(table.header[1].unit, "mag");
  EXPECT_EQ(table.header[1].ucd, "phot.mag;em.opt.V");
  EXPECT_EQ(table.header[1].datatype, "float");
  EXPECT_EQ(table.header[2].ucd, "phot.color;em.opt.B;em.opt.V");
  EXPECT_EQ(info[0].null, "-1");
  EXPECT_EQ(info[3].not_a_number, "");  // a string may hold a number, read as text
  EXPECT_EQ(info[1].not_a_number, "");
  EXPECT_EQ(info[3].attributes, (std::vector<std::pair<std::string, std::string>>{
                                    {"name", "Name"}, {"datatype", "char"}, {"arraysize", "*"}}));
}

// The binary serialisations: numbers as their shortest texts in their own precision.
TEST(VotableReader, BinaryCellsAreTheStoredValuesTexts) {
  const std::string fields = kFields +
                             "<FIELD name=\"flag\" datatype=\"boolean\"/>\n"
                             "<FIELD name=\"pair\" datatype=\"short\" arraysize=\"2\"/>\n"
                             "<FIELD name=\"u\" datatype=\"unicodeChar\" arraysize=\"3\"/>\n"
                             "<FIELD name=\"big\" datatype=\"long\"/>\n";
  auto row = [](Bytes& b, std::int32_t hip, float v, double bv, const std::string& name, char flag,
                std::int16_t p0, std::int16_t p1, std::uint16_t u0, std::int64_t big) {
    b.Put(hip).Put(v).Put(bv).Put(static_cast<std::int32_t>(name.size())).Text(name);
    b.Text(std::string(1, flag))
        .Put(p0)
        .Put(p1)
        .Put(u0)
        .Put(std::uint16_t{0x41})
        .Put(std::uint16_t{0});
    b.Put(big);
  };
  const float nan_f = std::numeric_limits<float>::quiet_NaN();
  const double nan_d = std::numeric_limits<double>::quiet_NaN();

  // BINARY: nulls from VALUES and NaN.
  Bytes binary;
  row(binary, 1, 9.1f, 0.482, "HIP 1", 'T', 1, -2, 0x3B1, INT64_MIN);
  row(binary, -1, nan_f, nan_d, "", '?', 0, 0, 0x41, 0);
  row(binary, 3, -0.0f, -0.0, "x", 'F', 32767, -32768, 0x20AC, 1);
  const Rows expected_binary = {{"1", "9.1", "0.482", "HIP 1", "T", "1 -2",
                                 "\xCE\xB1"
                                 "A",
                                 "-9223372036854775808"},
                                {"<null>", "<null>", "<null>", "", "<null>", "0 0", "AA", "0"},
                                {"3", "-0", "-0", "x", "F", "32767 -32768",
                                 "\xE2\x82\xAC"
                                 "A",
                                 "1"}};
  const std::string binary_data =
      "<BINARY><STREAM encoding=\"base64\">" + Base64(binary.bytes) + "</STREAM></BINARY>";
  for (const std::size_t piece : {std::size_t{1}, std::size_t{5}, std::size_t{1} << 20}) {
    const CollectedTable table = Read(Document(fields, binary_data), piece);
    EXPECT_EQ(table.rows, expected_binary) << piece;
    EXPECT_EQ(table.fault, "");
  }

  // BINARY2: a null flag per field before each row, the first field in the highest bit.
  Bytes binary2;
  binary2.Text(std::string(1, '\0'));
  row(binary2, 1, 9.1f, 0.482, "HIP 1", 'T', 1, -2, 0x3B1, INT64_MIN);
  binary2.Text(std::string(1, '\x61'));  // Vmag, B-V and big
  row(binary2, 2, 1, 2, "y", 'T', 1, 1, 0x41, 5);
  const Rows expected_binary2 = {{"1", "9.1", "0.482", "HIP 1", "T", "1 -2",
                                  "\xCE\xB1"
                                  "A",
                                  "-9223372036854775808"},
                                 {"2", "<null>", "<null>", "y", "T", "1 1", "AA", "<null>"}};
  const std::string binary2_data =
      "<BINARY2><STREAM encoding='base64'>" + Base64(binary2.bytes) + "</STREAM></BINARY2>";
  for (const std::size_t piece : {std::size_t{3}, std::size_t{1} << 20}) {
    const CollectedTable table = Read(Document(fields, binary2_data), piece);
    EXPECT_EQ(table.rows, expected_binary2) << piece;
    EXPECT_EQ(table.fault, "");
  }
}

// A float cell is a float32 in every serialisation: its decimal text, with however many digits
// its writer printed, is read as the nearest float32 and given as that float32's shortest text,
// as BINARY's and BINARY2's four bytes are. A text that is no finite float32 stays as it is, for
// the run to name it; a double and a float array keep their texts.
TEST(VotableReader, AFloatCellIsTheSameFloat32HoweverItWasWritten) {
  const std::string fields =
      "<FIELD name=\"R\" datatype=\"float\"/>\n"
      "<FIELD name=\"d\" datatype=\"double\"/>\n"
      "<FIELD name=\"a\" datatype=\"float\" arraysize=\"2\"/>\n";
  const struct {
    std::string written;
    std::string read;
  } cases[] = {
      {"1.9844633340835571", "1.9844633"},  // the float32 widened, printed as a double
      {"1.9844633", "1.9844633"},           // its own shortest digits, as the field's tools print
      {" +1.98446333E0 ", "1.9844633"},
      {"9.1000003814697266", "9.1"},
      {"9.10", "9.1"},
      {"-0", "-0"},
      {"3.4028235e38", "3.4028235e+38"},
      {"1e39", "1e39"},  // beyond float32: kept for the run to read
      {"+Inf", "+Inf"},
      {"9.1x", "9.1x"},
  };
  for (const auto& c : cases) {
    const std::string data = "<TABLEDATA><TR><TD>" + c.written +
                             "</TD><TD>1.9844633198665624</TD><TD>1.9844633198665624 1.10</TD>"
                             "</TR></TABLEDATA>";
    const CollectedTable table = Read(Document(fields, data));
    EXPECT_EQ(table.rows, (Rows{{c.read, "1.9844633198665624", "1.9844633198665624 1.10"}}))
        << c.written;
  }
  // The same float32 in BINARY and BINARY2 gives the same text.
  Bytes binary;
  binary.Put(1.9844633f).Put(1.9844633198665624).Put(1.9844633f).Put(1.1f);
  for (const std::string serialisation : {"BINARY", "BINARY2"}) {
    const std::string flags = serialisation == "BINARY2" ? std::string(1, '\0') : "";
    const std::string data = "<" + serialisation + "><STREAM encoding=\"base64\">" +
                             Base64(flags + binary.bytes) + "</STREAM></" + serialisation + ">";
    const CollectedTable table = Read(Document(fields, data));
    EXPECT_EQ(table.rows, (Rows{{"1.9844633", "1.9844633198665624", "1.9844633 1.1"}}))
        << serialisation;
  }
}

// A single bit is set by any bit of its byte (the standard's highest, astropy's fourth); an
// array of bits is read highest first.
TEST(VotableReader, BitsAreZeroOrOne) {
  const std::string fields =
      "<FIELD name=\"one\" datatype=\"bit\"/><FIELD name=\"three\" datatype=\"bit\" "
      "arraysize=\"3\"/>";
  const Rows expected = {{"0", "000"}, {"1", "101"}, {"1", "011"}};
  const std::string bytes = std::string("\x00\x00\x80\xA0\x08\x60", 6);
  const std::string data =
      "<BINARY><STREAM encoding=\"base64\">" + Base64(bytes) + "</STREAM></BINARY>";
  EXPECT_EQ(Read(Document(fields, data)).rows, expected);
}

TEST(VotableReader, TheTableIsTheFirstOrTheOneAsked) {
  const std::string first =
      "<TABLE><FIELD name=\"a\" datatype=\"int\"/><DATA><TABLEDATA><TR><TD>1</TD></TR>"
      "</TABLEDATA></DATA></TABLE>";
  const std::string document =
      "<VOTABLE><RESOURCE>" + first +
      "</RESOURCE><RESOURCE><TABLE><FIELD name=\"b\" datatype=\"int\"/>"
      "<DATA><TABLEDATA><TR><TD>2</TD></TR><TR><TD>3</TD></TR></TABLEDATA></DATA></TABLE>"
      "<TABLE><FIELD name=\"c\" datatype=\"int\"/></TABLE></RESOURCE></VOTABLE>";
  EXPECT_EQ(Read(document, 64, {0}).rows, (Rows{{"1"}}));
  EXPECT_EQ(Read(document, 64, {1}).rows, (Rows{{"2"}, {"3"}}));
  const CollectedTable empty = Read(document, 64, {2});
  ASSERT_EQ(empty.header.size(), 1u);
  EXPECT_EQ(empty.header[0].name, "c");
  EXPECT_TRUE(empty.rows.empty());
  const CollectedTable missing = Read(document, 64, {3});
  EXPECT_NE(missing.fault.find("no TABLE 3"), std::string::npos) << missing.fault;
  // What follows the table is not read: a fault there is none.
  EXPECT_EQ(Read(first + "<broken", 64, {0}).rows, (Rows{{"1"}}));
}

// The document around the table is kept for the output: its version, the COOSYS, TIMESYS, GROUP
// and PARAM of the VOTABLE (and of its DEFINITIONS), of the RESOURCEs that hold the table and
// of the TABLE, whole, with their attributes but those of another namespace; not those of a
// RESOURCE that does not hold the table. Any chunking gives the same.
TEST(VotableReader, TheElementsAroundTheTableAreKept) {
  const std::string document =
      "<?xml version=\"1.0\"?><VOTABLE version=\"1.1\" "
      "xmlns=\"http://www.ivoa.net/xml/VOTable/v1.1\" "
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
      "<DEFINITIONS><COOSYS ID=\"d\" system=\"ICRS\"/></DEFINITIONS>"
      "<PARAM ID=\"top\" name=\"p\" value=\"1\"><DESCRIPTION>a &amp; b</DESCRIPTION></PARAM>"
      "<RESOURCE><COOSYS ID=\"first\"/><TABLE><FIELD name=\"a\" datatype=\"int\"/><DATA>"
      "<TABLEDATA><TR><TD>1</TD></TR></TABLEDATA></DATA></TABLE></RESOURCE>"
      "<RESOURCE><COOSYS ID=\"outer\" xsi:type=\"x\"/>"
      "<RESOURCE><GROUP ID=\"sibling\"/><TABLE/></RESOURCE>"
      "<RESOURCE><TIMESYS ID=\"inner\"/><TABLE><FIELD ID=\"b\" name=\"b\" datatype=\"int\"/>"
      "<GROUP name=\"g\"><FIELDref ref=\"b\"/></GROUP><PARAM name=\"q\" value=\"2\"/>"
      "<DATA><TABLEDATA><TR><TD>2</TD></TR></TABLEDATA></DATA></TABLE>"
      "<PARAM name=\"after\" value=\"3\"/></RESOURCE></RESOURCE></VOTABLE>";
  for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, document.size()}) {
    SCOPED_TRACE(piece);
    CollectedTable table;
    VotableReader reader(table.Handlers(), {2});
    for (std::size_t at = 0; at < document.size(); at += piece) {
      reader.Feed(std::string_view(document).substr(at, piece));
    }
    EXPECT_TRUE(reader.Finish()) << table.fault;
    EXPECT_EQ(table.rows, (Rows{{"2"}}));
    const VotableDocument& kept = reader.document();
    EXPECT_EQ(kept.version, "1.1");
    EXPECT_EQ(test::Outline(kept.document_level),
              "COOSYS(ID=d,system=ICRS) /COOSYS PARAM(ID=top,name=p,value=1) DESCRIPTION() "
              "\"a & b\" /DESCRIPTION /PARAM");
    EXPECT_EQ(test::Outline(kept.resource_level),
              "COOSYS(ID=outer) /COOSYS TIMESYS(ID=inner) /TIMESYS");
    EXPECT_EQ(test::Outline(kept.table_level),
              "GROUP(name=g) FIELDref(ref=b) /FIELDref /GROUP PARAM(name=q,value=2) /PARAM");
  }
}

// What is kept is bounded by a count of elements and of bytes: an element past either is left
// out whole, and so is every one after it; the table is read all the same.
TEST(VotableReader, WhatIsKeptAroundTheTableIsBounded) {
  const std::string third(kMaxVotableKeptBytes / 3, 'd');
  std::string many_refs;
  for (std::size_t k = 0; k < kMaxVotableKeptElements; ++k) many_refs += "<FIELDref ref=\"v\"/>";
  struct Case {
    const char* what;
    std::string elements;
    std::string kept;
  };
  const Case cases[] = {
      {"bytes",
       "<COOSYS ID=\"a\"/><PARAM ID=\"b\"><DESCRIPTION>" + third + "</DESCRIPTION></PARAM>" +
           "<PARAM ID=\"c\"><DESCRIPTION>" + third + "</DESCRIPTION></PARAM>" +
           "<PARAM ID=\"d\"><DESCRIPTION>" + third + "</DESCRIPTION></PARAM><COOSYS ID=\"e\"/>",
       "a b c"},
      {"elements", "<COOSYS ID=\"a\"/><GROUP ID=\"b\">" + many_refs + "</GROUP><COOSYS ID=\"c\"/>",
       "a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CollectedTable table;
    VotableReader reader(table.Handlers());
    reader.Feed(Document("<FIELD ID=\"v\" name=\"V\" datatype=\"int\"/>",
                         "<TABLEDATA><TR><TD>1</TD></TR></TABLEDATA>", c.elements));
    EXPECT_TRUE(reader.Finish()) << table.fault;
    EXPECT_EQ(table.rows, (Rows{{"1"}}));
    std::string ids;
    for (const VotableNode& node : reader.document().resource_level) {
      for (const auto& [name, value] : node.attributes) {
        if (name == "ID") ids += (ids.empty() ? "" : " ") + value;
      }
    }
    EXPECT_EQ(ids, c.kept);
  }
}

// Each fault ends the table with a message naming where, the rows before it kept. A fault
// inside a row gives that row's position; one of the document as a whole (its XML outside the
// rows, its FIELDs, its serialisation, a TABLE that is not there) gives 0, for it is no row's.
TEST(VotableReader, FaultsEndTheTableAndKeepTheRowsBefore) {
  const std::string two_rows = "<TR><TD>1</TD></TR>\n<TR><TD>2</TD></TR>\n";
  const std::string field = "<FIELD name=\"a\" datatype=\"int\"/>";
  const std::string head = "<VOTABLE><RESOURCE><TABLE>" + field + "<DATA>";
  constexpr long kDocument = 0;
  struct Case {
    std::string document;
    std::string message;  // a part of the fault's message
    std::size_t rows_kept;
    long position;
  };
  const std::vector<Case> cases = {
      {head + "<TABLEDATA>\n" + two_rows + "<TR><TD>3</TD></TX>", "line 4, column 17", 2, 3},
      {head + "<TABLEDATA>\n" + two_rows + "<TR><TD>3",
       "cut short: it ends at line 4, column 10 with 7 elements still open", 2, 3},
      {head + "<TABLEDATA>\n" + two_rows, "cut short: it ends at line 4, column 1 with 5 elements",
       2, kDocument},
      {head + "<TABLEDATA>" + two_rows + "<TR><TD>" + std::string(kMaxVotableCellBytes + 1, 'x'),
       "longer than", 2, 3},
      {head + "<BINARY><STREAM encoding=\"base64\">" +
           Base64(Bytes().Put(1).Put(2).Text("ab").bytes) + "</STREAM></BINARY>",
       "ends inside row 3", 2, 3},
      {head + "<BINARY><STREAM encoding=\"base64\">AAAAAQAA!!</STREAM></BINARY>", "not base64", 1,
       2},
      {head + "<BINARY><STREAM encoding=\"gzip\">AAAA</STREAM></BINARY>", "only base64", 0,
       kDocument},
      {head + "<BINARY><STREAM href=\"http://example.invalid/x\"/></BINARY>", "href", 0, kDocument},
      {head + "<FITS><STREAM encoding=\"base64\"></STREAM></FITS>", "FITS", 0, kDocument},
      {"<VOTABLE><RESOURCE><TABLE><FIELD name=\"a\" datatype=\"real\"/>", "not a VOTable datatype",
       0, kDocument},
      {head + "<TABLEDATA>" + two_rows + "<!--" + std::string(kMaxVotableMarkupBytes + 10, 'x'),
       "longer than", 2, kDocument},
      {head + "<TABLEDATA>" + two_rows + "<TR><!--" + std::string(kMaxVotableMarkupBytes + 10, 'x'),
       "longer than", 2, 3},
      {"<VOTABLE><RESOURCE><TABLE><DATA><BINARY2><STREAM encoding=\"base64\">AAAA</STREAM>",
       "hold no bytes", 0, kDocument},
      {"<VOTABLE><RESOURCE><TABLE><FIELD name=\"a\" datatype=\"int\" arraysize=\"0\"/><DATA>"
       "<BINARY><STREAM encoding=\"base64\">AAAA</STREAM>",
       "hold no bytes", 0, kDocument},
      {head + "<TABLEDATA>" + two_rows + "</TABLEDATA></DATA>" + field, "a FIELD after", 2,
       kDocument},
      {"<VOTABLE><RESOURCE><TABLE>" + field + "</TABL>", "not well-formed", 0, kDocument},
      {"not XML", "not well-formed", 0, kDocument},
      {"", "the document holds no XML element", 0, kDocument},
      {"<VOTABLE/>", "the document holds no TABLE", 0, kDocument},
  };
  for (const auto& c : cases) {
    const CollectedTable table = Read(c.document, 65536);
    EXPECT_NE(table.fault.find(c.message), std::string::npos)
        << c.message << " in: " << table.fault;
    EXPECT_EQ(table.rows.size(), c.rows_kept) << c.message;
    EXPECT_EQ(table.fault_position, c.position) << c.message;
  }
}

std::string Repeated(std::string_view text, std::size_t times) {
  std::string repeated;
  repeated.reserve(text.size() * times);
  for (std::size_t k = 0; k < times; ++k) repeated += text;
  return repeated;
}

// A table of one row inside `levels` RESOURCEs: VOTABLE, TABLE, DATA, TABLEDATA, TR and TD
// make the depth 6 more.
std::string NestedTable(std::size_t levels) {
  return "<VOTABLE>" + Repeated("<RESOURCE>", levels) +
         "<TABLE><FIELD name=\"V\" datatype=\"double\"/><DATA><TABLEDATA><TR><TD>9.1</TD></TR>"
         "</TABLEDATA></DATA></TABLE>" +
         Repeated("</RESOURCE>", levels) + "</VOTABLE>";
}

// `document` with `doctype` after its XML declaration.
std::string WithDoctype(const std::string& doctype, const std::string& document) {
  const auto declaration_end = document.find('\n') + 1;
  return document.substr(0, declaration_end) + doctype + document.substr(declaration_end);
}

// `count` FIELDs each with an attribute of `bytes` bytes, then one row.
std::string FieldsWithLongAttributes(std::size_t count, std::size_t bytes) {
  std::string fields;
  for (std::size_t k = 0; k < count; ++k) {
    fields += "<FIELD name=\"c" + std::to_string(k) +
              "\" datatype=\"char\" arraysize=\"*\" "
              "description=\"" +
              std::string(bytes, 'd') + "\"/>";
  }
  return Document(fields, "<TABLEDATA><TR>" + Repeated("<TD>x</TD>", count) + "</TR></TABLEDATA>");
}

// A DTD of `entities` entities and a comment of `comment` bytes before a table of one row.
std::string WithDtd(std::size_t entities, std::size_t comment) {
  std::string dtd = "<!DOCTYPE VOTABLE [\n";
  for (std::size_t k = 0; k < entities; ++k) dtd += "<!ENTITY e" + std::to_string(k) + " \"x\">\n";
  dtd += "<!--" + std::string(comment, 'c') + "-->]>\n";
  return WithDoctype(dtd, Document("<FIELD name=\"V\" datatype=\"double\"/>",
                                   "<TABLEDATA><TR><TD>9.1</TD></TR></TABLEDATA>"));
}

// `count` elements of distinct names before a table of one row: expat keeps each name.
std::string DistinctNames(std::size_t count) {
  std::string names = "<VOTABLE>";
  for (std::size_t k = 0; k < count; ++k) names += "<e" + std::to_string(k) + "/>";
  return names +
         "<RESOURCE><TABLE><FIELD name=\"V\" datatype=\"double\"/><DATA><TABLEDATA>"
         "<TR><TD>9.1</TD></TR></TABLEDATA></DATA></TABLE></RESOURCE></VOTABLE>";
}

// What is not rows (nesting, attributes, the DTD, the names expat keeps) is bounded, each by a
// limit of its own: a document just inside each is read, one past it is a fault of the whole
// document that names the limit, found before the memory it would take is taken.
TEST(VotableReader, WhatIsNotRowsIsBoundedAndEachLimitIsNamed) {
  const std::size_t mebibyte = std::size_t{1} << 20;
  const std::string attlist =
      "<!DOCTYPE VOTABLE [<!ATTLIST FIELD note CDATA \"" + std::string(mebibyte / 2, 'd') + "\">]>";
  struct Case {
    const char* what;
    std::string inside;  // read
    std::string past;    // a fault
    std::string message;
  };
  const Case cases[] = {
      {"nesting", NestedTable(kMaxVotableNesting - 6), NestedTable(kMaxVotableNesting - 5),
       "elements are nested more than 1024 deep"},
      {"attributes", FieldsWithLongAttributes(15, mebibyte), FieldsWithLongAttributes(17, mebibyte),
       "the FIELDs' attributes take more than 16 MiB"},
      // The DTD's default attributes are kept as the FIELD's own.
      {"DTD default attributes", WithDoctype(attlist, FieldsWithLongAttributes(30, 1)),
       WithDoctype(attlist, FieldsWithLongAttributes(33, 1)),
       "the FIELDs' attributes take more than 16 MiB"},
      {"entities", WithDtd(kMaxVotableEntities, 0), WithDtd(kMaxVotableEntities + 1, 0),
       "the DTD declares more than 10000 entities"},
      {"DTD length", WithDtd(0, kMaxVotableDtdBytes - 100), WithDtd(0, kMaxVotableDtdBytes),
       "the DTD (<!DOCTYPE ...>) is longer than 1 MiB"},
      {"distinct names", DistinctNames(100000), DistinctNames(1500000),
       "reading the XML takes more than 64 MiB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const CollectedTable inside = Read(c.inside, 65536);
    EXPECT_EQ(inside.fault, "");
    EXPECT_EQ(inside.rows.size(), 1u);
    const CollectedTable past = Read(c.past, 65536);
    EXPECT_NE(past.fault.find(c.message), std::string::npos) << past.fault;
    EXPECT_EQ(past.fault_position, 0);
    EXPECT_TRUE(past.rows.empty());
  }
}

// The document's own entities are expanded where they stand, as astropy reads them, in any
// chunking; an entity outside the document is never opened, and a cell that refers to one is a
// fault of its row, not an empty cell.
TEST(VotableReader, TheDocumentsEntitiesAreExpandedAndNoneOutsideIsRead) {
  const auto folder = test_support::CreateTestFolder("rimag-votable-entities");
  const std::string secret = (folder / "secret.txt").string();
  std::ofstream(secret) << "SECRET";
  const std::string dtd =
      "<!DOCTYPE VOTABLE [\n<!ENTITY v \"9.1\">\n<!ENTITY name \"HIP &amp; 1\">\n"
      "<!ENTITY row \"<TR><TD>3</TD><TD>z</TD></TR>\">\n"
      "<!ENTITY outside SYSTEM \"file://" +
      secret +
      "\">\n"
      "<!ENTITY % outside_dtd SYSTEM \"file://" +
      secret + "\">\n%outside_dtd;\n]>\n";
  const std::string fields =
      "<FIELD name=\"V\" datatype=\"double\"/>"
      "<FIELD name=\"s\" datatype=\"char\" arraysize=\"*\"/>";
  const std::string read =
      WithDoctype(dtd, Document(fields,
                                "<TABLEDATA><TR><TD>&v;</TD><TD>x&v;y</TD></TR>"
                                "<TR><TD> &v; </TD><TD>&name;</TD></TR>&row;</TABLEDATA>"));
  const Rows expected = {{"9.1", "x9.1y"}, {"9.1", "HIP & 1"}, {"3", "z"}};
  for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{1} << 20}) {
    EXPECT_EQ(Read(read, piece).rows, expected) << piece;
  }
  const CollectedTable outside =
      Read(WithDoctype(dtd, Document(fields,
                                     "<TABLEDATA><TR><TD>1</TD><TD>a</TD></TR>"
                                     "<TR><TD>2</TD><TD>&outside;</TD></TR></TABLEDATA>")));
  EXPECT_EQ(outside.rows, (Rows{{"1", "a"}}));
  EXPECT_NE(outside.fault.find("refers to the entity &outside;, which is outside the document"),
            std::string::npos)
      << outside.fault;
  EXPECT_EQ(outside.fault_position, 2);
  // In an attribute, expat itself refuses the reference.
  const CollectedTable in_attribute = Read(WithDoctype(
      dtd, Document("<FIELD name=\"&outside;\" datatype=\"double\"/>", "<TABLEDATA/>")));
  EXPECT_NE(in_attribute.fault.find("external entity"), std::string::npos) << in_attribute.fault;
  std::filesystem::remove_all(folder);
}

// A unicodeChar beyond U+FFFF is a UTF-16 surrogate pair in the binary serialisations: one
// character in UTF-8. A surrogate without its other half is a fault of its row naming the
// column; one in a cell that BINARY2 flags as null is no fault, for the cell is not read.
TEST(VotableReader, UnicodeCharSurrogatePairsAreOneCharacter) {
  const std::string fields =
      "<FIELD name=\"n\" datatype=\"int\"/>"
      "<FIELD name=\"u\" datatype=\"unicodeChar\" arraysize=\"*\"/>"
      "<FIELD name=\"f\" datatype=\"unicodeChar\" arraysize=\"4\"/>";
  auto units = [](Bytes& b, std::initializer_list<std::uint16_t> list) {
    for (const std::uint16_t unit : list) b.Put(unit);
  };
  // a, U+1F600 and b; U+10FFFF and U+10000 in four units of a fixed array.
  auto good_row = [&](Bytes& b, std::int32_t n) {
    b.Put(n).Put(std::int32_t{4});
    units(b, {0x61, 0xD83D, 0xDE00, 0x62});
    units(b, {0xDBFF, 0xDFFF, 0xD800, 0xDC00});
  };
  const std::string emoji =
      "a\xF0\x9F\x98\x80"
      "b";
  const std::string highest_and_lowest = "\xF4\x8F\xBF\xBF\xF0\x90\x80\x80";
  struct Lone {
    const char* what;
    std::initializer_list<std::uint16_t> u;  // four units of u, then f
    std::initializer_list<std::uint16_t> f;
    const char* unit;
  };
  const Lone lone_cases[] = {
      {"high then a letter", {0x61, 0xD83D, 0x62, 0x63}, {0, 0, 0, 0}, "U+D83D"},
      {"low alone", {0xDE00, 0x61, 0x62, 0x63}, {0, 0, 0, 0}, "U+DE00"},
      {"high before NUL", {0x61, 0x62, 0x63, 0xD83D}, {0, 0, 0, 0}, "U+D83D"},
      {"high at the array's end", {0x61, 0x62, 0x63, 0x64}, {0x61, 0x62, 0x63, 0xDBFF}, "U+DBFF"},
  };
  for (const bool binary2 : {false, true}) {
    SCOPED_TRACE(binary2 ? "BINARY2" : "BINARY");
    const std::string element = binary2 ? "BINARY2" : "BINARY";
    auto stream = [&](const Bytes& b) {
      return "<" + element + "><STREAM encoding=\"base64\">" + Base64(b.bytes) + "</STREAM></" +
             element + ">";
    };
    Bytes good;
    if (binary2) good.Text(std::string(1, '\0'));
    good_row(good, 1);
    for (const std::size_t piece : {std::size_t{1}, std::size_t{1} << 20}) {
      EXPECT_EQ(Read(Document(fields, stream(good)), piece).rows,
                (Rows{{"1", emoji, highest_and_lowest}}));
    }
    for (const Lone& c : lone_cases) {
      SCOPED_TRACE(c.what);
      Bytes b = good;
      if (binary2) b.Text(std::string(1, '\0'));
      b.Put(std::int32_t{2}).Put(std::int32_t{4});
      units(b, c.u);
      units(b, c.f);
      const CollectedTable table = Read(Document(fields, stream(b)));
      EXPECT_EQ(table.rows.size(), 1u);
      EXPECT_EQ(table.fault_position, 2);
      const std::string column = c.f.begin()[3] != 0 ? "column f" : "column u";
      EXPECT_NE(table.fault.find(column + " (unicodeChar) holds the UTF-16 surrogate " + c.unit +
                                 " without its other half"),
                std::string::npos)
          << table.fault;
    }
    if (binary2) {
      Bytes flagged = good;
      flagged.Text(std::string(1, '\x40'));  // u is null
      flagged.Put(std::int32_t{2}).Put(std::int32_t{1});
      units(flagged, {0xD83D});
      units(flagged, {0x61, 0, 0, 0});
      EXPECT_EQ(Read(Document(fields, stream(flagged))).rows,
                (Rows{{"1", emoji, highest_and_lowest}, {"2", "<null>", "a"}}));
    }
  }
}

}  // namespace
}  // namespace rimag::cli
