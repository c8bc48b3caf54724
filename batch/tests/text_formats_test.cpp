// The text formats' readers (TSV, ECSV's header), gzip, and the telling of formats, each on its
// own and through CatalogueInput into a run.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "batch/catalogue_input.h"
#include "csv_rows.h"
#include "gzip_text.h"
#include "table_test_support.h"
#include "tables/csv_reader.h"
#include "tables/csv_writer.h"
#include "tables/ecsv_header.h"
#include "tables/gzip_inflater.h"
#include "tables/table_format.h"
#include "tables/tsv_reader.h"

namespace rimag::cli {
namespace {

test::CollectedTable ReadTsv(const std::string& text, std::size_t chunk) {
  test::CollectedTable table;
  TsvReader reader(table.Handlers());
  for (std::size_t at = 0; at < text.size(); at += chunk) {
    reader.Feed(std::string_view(text).substr(at, chunk));
  }
  reader.Finish();
  return table;
}

TEST(TsvReader, ReadsVizieRsFormWithItsUnitsAndDashesWhateverTheChunking) {
  const std::string vizier =
      "#\n#   VizieR Astronomical Server\n#RESOURCE=yCat_1239\n"
      "#Column\tHIP\t(I6)\tIdentifier\n"
      "HIP\tVmag\tB-V\t Name \n"
      "\tmag\tmag\t\n"
      "------\t-----\t------\t----\n"
      "1\t9.10\t0.482\t\"a \"\"b\"\"\"\r\n"
      "\n#a comment between rows\n"
      "2\t\t\tc\td\n"
      "3\t9.3\t0.1\t";  // no line end at the end
  for (const std::size_t chunk : {std::size_t{1}, std::size_t{5}, vizier.size()}) {
    SCOPED_TRACE(chunk);
    const test::CollectedTable table = ReadTsv(vizier, chunk);
    ASSERT_EQ(table.header.size(), 4u);
    EXPECT_EQ(table.header[3].name, "Name");
    EXPECT_EQ(table.header[1].unit, "mag");
    EXPECT_EQ(table.header[0].unit, "");
    EXPECT_EQ(table.rows, (std::vector<std::vector<std::string>>{{"1", "9.10", "0.482", "a \"b\""},
                                                                 {"2", "", "", "c", "d"},
                                                                 {"3", "9.3", "0.1", ""}}));
    EXPECT_EQ(table.positions, (std::vector<long>{8, 11, 12}));
    EXPECT_EQ(table.fault, "");
  }
}

TEST(TsvReader, TakesDashesOrUnitsOnlyWhereTheyStand) {
  const struct {
    const char* text;
    std::vector<std::vector<std::string>> rows;
    const char* first_unit;
  } cases[] = {
      {"a\tb\n--\t--\n1\t2\n", {{"1", "2"}}, ""},
      {"a\tb\nmag\tdeg\n1\t2\n3\t4\n", {{"mag", "deg"}, {"1", "2"}, {"3", "4"}}, ""},
      {"a\tb\nmag\tdeg\n", {{"mag", "deg"}}, ""},
      {"a\tb\n", {}, ""},
      {"a\tb\n-1\t-2\n", {{"-1", "-2"}}, ""},
      {"a\tb\nmag\t\n-\t-\n", {}, "mag"},
      {"V\tB-V\n\"\"\t\"\"\n", {{"", ""}}, ""},  // empty cells, not dashes: a row, V empty
  };
  for (const auto& c : cases) {
    const test::CollectedTable table = ReadTsv(c.text, 1 << 20);
    EXPECT_EQ(table.header_calls, 1) << c.text << table.fault;
    EXPECT_EQ(table.rows, c.rows) << c.text;
    EXPECT_EQ(table.header[0].unit, c.first_unit) << c.text;
  }
  EXPECT_EQ(ReadTsv("", 1).fault, "the input is empty: there is no line of column names");
  const test::CollectedTable too_long =
      ReadTsv("a\n1\n" + std::string(kMaxTsvLineBytes + 1, 'x'), 4096);
  EXPECT_EQ(too_long.fault, "a line longer than 2 MiB (2097152 bytes)");
  EXPECT_EQ(too_long.fault_position, 3);
  EXPECT_EQ(too_long.rows.size(), 1u);
}

// astropy's own ECSV header, block and flow styles, as it writes them (astropy 5.2).
const char* const kAstropyHeader =
    "---\n"
    "datatype:\n"
    "- {name: HIP, datatype: int32}\n"
    "- name: Vmag\n"
    "  unit: mag\n"
    "  datatype: float32\n"
    "  meta: !!omap\n"
    "  - {ucd: phot.mag;em.opt.V}\n"
    "- {name: name, datatype: string}\n"
    "- {name: B-V, unit: mag, datatype: float64, description: 'colour, B-V', meta: {ucd: "
    "'phot.color;em.opt.B;em.opt.V'}}\n"
    "- {name: 'it''s', datatype: string}\n"
    "delimiter: ','\n"
    "meta: !!omap\n"
    "- {note: a table}\n"
    "- comments: [one, two]\n"
    "schema: astropy-2.0\n";

TEST(EcsvHeader, KeepsNamesUnitsTypesUcdsAndTheDelimiter) {
  EcsvHeader header;
  std::string error;
  ASSERT_TRUE(ParseEcsvHeader(kAstropyHeader, 2, header, error)) << error;
  EXPECT_EQ(header.delimiter, ',');
  ASSERT_EQ(header.columns.size(), 5u);
  const struct {
    const char* name;
    const char* unit;
    const char* datatype;
    const char* ucd;
  } expected[] = {
      {"HIP", "", "int32", ""},   {"Vmag", "mag", "float32", "phot.mag;em.opt.V"},
      {"name", "", "string", ""}, {"B-V", "mag", "float64", "phot.color;em.opt.B;em.opt.V"},
      {"it's", "", "string", ""},
  };
  for (std::size_t k = 0; k < 5; ++k) {
    EXPECT_EQ(header.columns[k].name, expected[k].name);
    EXPECT_EQ(header.columns[k].unit, expected[k].unit);
    EXPECT_EQ(header.columns[k].datatype, expected[k].datatype);
    EXPECT_EQ(header.columns[k].ucd, expected[k].ucd);
  }
}

TEST(EcsvHeader, RefusesWhatItCannotReadWithTheLine) {
  const struct {
    const char* header;
    const char* error;
  } cases[] = {
      {"datatype:\n- {name: a}\n", "line 2: the ECSV header does not start with \"# ---\""},
      {"---\nschema: astropy-2.0\n",
       "the ECSV header has no datatype list of columns (\"# datatype:\", then a "
       "\"# - {name: ...}\" line for each column)"},
      {"---\ndatatype: int32\n",
       "line 3: the ECSV header's datatype is not a list of columns (a \"# - {name: ...}\" line "
       "for each column)"},
      {"---\ndatatype:\n- {name: a, datatype: int32\n",
       "line 4: the ECSV header: did not find expected ',' or '}' by the end of the header, "
       "while parsing a flow mapping that starts on line 4: \"- {name: a, datatype: int32\""},
      {"---\ndatatype:\n- {datatype: int32}\n",
       "line 4: column 1 of the ECSV header has no name: each item of the datatype list needs "
       "one (- {name: ...})"},
      {"---\ndatatype:\n- {name: a}\n- name: b\n  unit: {m: ag}\n",
       "line 6: column 2 of the ECSV header has a unit that is a mapping, not a text"},
      {"---\ndatatype:\n- {name: a}\ndelimiter: ';'\n",
       "line 5: the ECSV delimiter \";\" is neither a space nor a comma"},
      {"---\ndatatype:\n- {name: 'a}\n",
       "line 4: the ECSV header: found unexpected end of stream, while scanning a quoted scalar "
       "that starts on line 4: \"- {name: 'a}\""},
      {"---\ndatatype:\n- {name: V}\n- {name: 'a\x1b'}\n",
       "line 5: the ECSV header: control characters are not allowed (0x1b): \"- {name: "
       "'a\x1b'}\""},
      {"---\ndatatype:\n- {name: a\xff}\n",
       "line 4: the ECSV header: invalid leading UTF-8 octet (0xff): \"- {name: a\xff}\""},
      {"---\ndatatype:\n- {name: a}\n---\nmeta: {}\n",
       "line 5: the ECSV header: a second YAML document, where the header is one (\"# ---\" "
       "once)"},
  };
  for (const auto& c : cases) {
    EcsvHeader header;
    std::string error;
    EXPECT_FALSE(ParseEcsvHeader(c.header, 2, header, error)) << c.header;
    EXPECT_EQ(error, c.error) << c.header;
  }
}

// Mappings and sequences within one another, in flow style, block style and both: as deep as
// kMaxEcsvNesting levels (the header's own mapping the first) they read; one level more is
// refused with the line and the limit, and so is a depth that would once have run the reader
// out of stack. Each header has a column, so that only the nesting can make it fail; its
// nested value stands under "meta:" on line 5.
std::string Repeated(std::string_view text, int times) {
  std::string out;
  for (int k = 0; k < times; ++k) out += text;
  return out;
}

std::string Indented(int spaces, std::string_view text) {
  return std::string(static_cast<std::size_t>(spaces), ' ') + std::string(text) + "\n";
}

TEST(EcsvHeader, NestingIsBoundedInFlowAndBlockStyle) {
  const std::string head = "---\ndatatype:\n- {name: a}\nmeta:";
  // Each shape gives the header with `levels` levels in all, and the line on which one level
  // too many is found.
  const struct {
    const char* shape;
    std::string (*header)(int levels);
    long fault_line;
  } shapes[] = {
      {"flow sequences",
       [](int levels) {
         return " " + Repeated("[", levels - 1) + Repeated("]", levels - 1) + "\n";
       },
       5},
      {"flow mappings",
       [](int levels) {
         return " " + Repeated("{a: ", levels - 1) + "1" + Repeated("}", levels - 1) + "\n";
       },
       5},
      {"flow sequences and mappings",
       [](int levels) {
         std::string open;
         std::string close;
         for (int k = 1; k < levels; ++k) {
           open += k % 2 == 0 ? "[" : "{a: ";
           close.insert(0, k % 2 == 0 ? "]" : "}");
         }
         return " " + open + "1" + close + "\n";
       },
       5},
      {"block mappings",
       [](int levels) {
         std::string text = "\n";
         for (int k = 1; k < levels; ++k) text += Indented(k, k + 1 == levels ? "a: 1" : "a:");
         return text;
       },
       5 + kMaxEcsvNesting},
      {"block sequences",
       [](int levels) {
         std::string text = "\n";
         for (int k = 0; k + 1 < levels; ++k)
           text += Indented(2 * k + 1, k + 2 == levels ? "- 1" : "-");
         return text;
       },
       5 + kMaxEcsvNesting},
      {"block mappings, then flow in the last",
       [](int levels) {
         std::string text = "\n";
         const int block = kMaxEcsvNesting / 2;
         for (int k = 1; k < block; ++k) text += Indented(k, "a:");
         const int flow = levels - block - 1;
         return text + Indented(block, "a: " + Repeated("[", flow) + Repeated("]", flow));
       },
       5 + kMaxEcsvNesting / 2},
  };
  const std::string too_deep =
      "line " + std::string("%ld") + ": the ECSV header: mappings and sequences nested more than " +
      std::to_string(kMaxEcsvNesting) + " levels deep, the most this reader takes";
  for (const auto& shape : shapes) {
    SCOPED_TRACE(shape.shape);
    EcsvHeader header;
    std::string error;
    EXPECT_TRUE(ParseEcsvHeader(head + shape.header(kMaxEcsvNesting), 2, header, error)) << error;
    EXPECT_EQ(header.columns.size(), 1u);
    const bool is_block = std::string_view(shape.shape).starts_with("block") &&
                          !std::string_view(shape.shape).ends_with("last");
    for (const int levels : {kMaxEcsvNesting + 1, kMaxEcsvNesting + 2, is_block ? 3000 : 100000}) {
      SCOPED_TRACE(levels);
      EXPECT_FALSE(ParseEcsvHeader(head + shape.header(levels), 2, header, error));
      EXPECT_EQ(error,
                "line " + std::to_string(shape.fault_line) + too_deep.substr(too_deep.find(':')));
    }
  }
}

// The values read from a header, and its columns, are bounded too: a header of 4 MiB of empty
// sequences would be over a million values, more columns than a row of the table may hold
// would be read for nothing. At the limit it reads; one more is refused.
TEST(EcsvHeader, ValuesAndColumnsAreBounded) {
  // The header's mapping, the datatype key and list, its column's mapping, name key and name,
  // and meta's key and list: eight values besides the empty sequences inside it.
  const auto empty_sequences = [](std::size_t count) {
    std::string text = "---\ndatatype:\n- {name: a}\nmeta: [";
    for (std::size_t k = 0; k < count; ++k) text += k == 0 ? "[]" : ",[]";
    return text + "]\n";
  };
  const auto columns = [](std::size_t count) {
    std::string text = "---\ndatatype:\n";
    for (std::size_t k = 0; k < count; ++k) text += "- {name: c" + std::to_string(k) + "}\n";
    return text;
  };
  EcsvHeader header;
  std::string error;
  EXPECT_TRUE(ParseEcsvHeader(empty_sequences(kMaxEcsvValues - 8), 2, header, error)) << error;
  EXPECT_FALSE(ParseEcsvHeader(empty_sequences(kMaxEcsvValues - 7), 2, header, error));
  EXPECT_EQ(error, "line 5: the ECSV header: more than " + std::to_string(kMaxEcsvValues) +
                       " values (names, texts, mappings, sequences), the most this reader takes");
  header = {};
  EXPECT_TRUE(ParseEcsvHeader(columns(kMaxRecordCells), 2, header, error)) << error;
  EXPECT_EQ(header.columns.size(), kMaxRecordCells);
  EXPECT_FALSE(ParseEcsvHeader(columns(kMaxRecordCells + 1), 2, header, error));
  EXPECT_EQ(error, "the ECSV header has 65537 columns, more than the 65536 a row may hold");
}

// A double-quoted scalar's escapes, astropy's among them ("\xE9" for é, "\L" for U+2028), read
// back as UTF-8; an escape that is none is refused with the line and its text.
TEST(EcsvHeader, ReadsTheEscapesOfDoubleQuotedNames) {
  const struct {
    const char* name;
    std::string text;
  } names[] = {
      {R"("a\nb\rc\td\fe\vf\0g\ah\bi\ej\/k\\l\"m\ n")",
       std::string("a\nb\rc\td\fe\vf\0g\ah\bi\x1bj/k\\l\"m n", 27)},
      {R"("\x01\x7F\xE9\x85")", "\x01\x7F\xC3\xA9\xC2\x85"},
      {R"("a\Nb\Lc\Pd\_e")",
       "a\xC2\x85"
       "b\xE2\x80\xA8"
       "c\xE2\x80\xA9"
       "d\xC2\xA0"
       "e"},
      {R"("\u2028\uFEFF\U0001F600\u00e9")", "\xE2\x80\xA8\xEF\xBB\xBF\xF0\x9F\x98\x80\xC3\xA9"},
      {"\"tab\\\tx\"", "tab\tx"},
  };
  for (const auto& c : names) {
    EcsvHeader header;
    std::string error;
    ASSERT_TRUE(ParseEcsvHeader(std::string("---\ndatatype:\n- {name: ") + c.name + "}\n", 2,
                                header, error))
        << c.name << ": " << error;
    EXPECT_EQ(header.columns[0].name, c.text) << c.name;
  }
  const struct {
    const char* name;
    const char* error;
  } faults[] = {
      {R"("a\qb")", "found unknown escape character"},
      {R"("a\xZ1")", "did not find expected hexdecimal number"},
      {R"("a\x4)", "did not find expected hexdecimal number"},
      {R"("\uD800")", "found invalid Unicode character escape code"},
      {R"("\U00110000")", "found invalid Unicode character escape code"},
  };
  for (const auto& c : faults) {
    EcsvHeader header;
    std::string error;
    EXPECT_FALSE(
        ParseEcsvHeader(std::string("---\ndatatype:\n- name: ") + c.name + "\n", 2, header, error));
    EXPECT_EQ(error, std::string("line 4: the ECSV header: ") + c.error +
                         ", while parsing a quoted scalar that starts on line 4: \"- name: " +
                         c.name + "\"")
        << c.name;
  }
}

TEST(Gzip, InflatesMembersAfterOneAnotherAndTellsACutOrDamagedFile) {
  const std::string first(300000, 'a');  // more than one piece of output
  const std::string both = Gzip(first) + Gzip("second");
  for (const std::size_t chunk : {std::size_t{1}, std::size_t{1000}, both.size()}) {
    std::string out;
    GzipInflater inflater([&out](std::string_view bytes) {
      out.append(bytes);
      return true;
    });
    for (std::size_t at = 0; at < both.size(); at += chunk) {
      ASSERT_TRUE(inflater.Feed(std::string_view(both).substr(at, chunk)));
    }
    EXPECT_TRUE(inflater.Finish());
    EXPECT_EQ(out, first + "second");
  }
  GzipInflater cut([](std::string_view) { return true; });
  EXPECT_TRUE(cut.Feed(both.substr(0, 20)));
  EXPECT_FALSE(cut.Finish());
  EXPECT_EQ(cut.error(), "the gzip data end before their end: the file is cut short");
  std::string damaged = Gzip("V\n1\n");
  damaged[12] = static_cast<char>(damaged[12] ^ 0x55);
  GzipInflater broken([](std::string_view) { return true; });
  const bool fed = broken.Feed(damaged);
  EXPECT_FALSE(fed && broken.Finish());
  EXPECT_NE(broken.error(), "");
}

TEST(TableFormat, IsToldByTheContentThenByTheName) {
  const struct {
    const char* head;
    const char* name;
    TableFormat format;
  } cases[] = {
      {"SIMPLE  =                    T", "x.csv", TableFormat::kFits},
      {"<?xml version=\"1.0\"?>", "", TableFormat::kVotable},
      {"\xEF\xBB\xBF\n  <VOTABLE version=\"1.4\">", "", TableFormat::kVotable},
      {"# %ECSV 1.0\n", "a.tsv", TableFormat::kEcsv},
      {"V,B-V\n", "stars.TSV.gz", TableFormat::kTsv},
      {"V,B-V\n", "stars.tab", TableFormat::kTsv},
      {"V,B-V\n", "s.fits.gz", TableFormat::kFits},
      {"V,B-V\n", "s.vot", TableFormat::kVotable},
      {"V,B-V\n", "s.ecsv", TableFormat::kEcsv},
      {"V,B-V\n", "s.txt", TableFormat::kCsv},
      {"#Vizier\n", "", TableFormat::kCsv},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DetectTableFormat(c.head, c.name), c.format) << c.head << " " << c.name;
  }
  for (const char* name : {"csv", "tsv", "ecsv", "votable", "fits"}) {
    ASSERT_TRUE(TableFormatNamed(name));
    EXPECT_EQ(TableFormatName(*TableFormatNamed(name)), name);
  }
  EXPECT_FALSE(TableFormatNamed("CSV"));
}

struct InputResult {
  std::string out;
  std::string messages;
  int status;
};

InputResult RunInput(const std::string& bytes, InputSettings settings, std::size_t chunk,
                     BatchSettings batch = {.on_error = OnError::kSkip}) {
  std::string out;
  std::ostringstream messages;
  BatchRun run(
      std::move(batch),
      [&out](std::string_view piece) {
        out.append(piece);
        return true;
      },
      messages);
  CatalogueInput input(run, std::move(settings));
  for (std::size_t at = 0; at < bytes.size(); at += chunk) {
    if (!input.Feed(std::string_view(bytes).substr(at, chunk))) break;
  }
  input.Finish(true);
  const int status = run.Finish(true);
  return {out, messages.str(), status};
}

// VizieR's "#Column" lines type the columns of the typed outputs; a number's padding is
// trimmed and an empty one is null, on any chunking.
TEST(TsvReader, TakesTypesFromVizieRsColumnLinesAndTrimsNumbers) {
  const std::string tsv =
      "#RESOURCE=yCat_1239\n"
      "#Column\tHIP\t(I6)\tIdentifier (HIP number)\t[ucd=meta.id]\n"
      "#Column\tName\t(A12)\tA name\n"
      "#Column\tVmag\t(F5.2)\t? Magnitude in Johnson V\n"
      "#Column\tB-V\t(F6.3)\t? Colour\n"
      "HIP\tName\tVmag\tB-V\n"
      "\t\tmag\tmag\n"
      "------\t------------\t-----\t------\n"
      "    32\t a star     \t 3.82\t 0.482\n"
      "   100\t            \t     \t 1.000\n";
  for (const std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{1} << 20}) {
    SCOPED_TRACE(chunk);
    const test::CollectedTable table = ReadTsv(tsv, chunk);
    ASSERT_EQ(table.header.size(), 4u);
    EXPECT_EQ(table.header[0].datatype, "int64");
    EXPECT_EQ(table.header[1].datatype, "");
    EXPECT_EQ(table.header[2].datatype, "float64");
    EXPECT_EQ(table.header[3].datatype, "float64");
    ASSERT_EQ(table.rows.size(), 2u);
    EXPECT_EQ(table.rows[0][0], "32");
    EXPECT_EQ(table.rows[0][1], " a star     ");  // text is kept as it stands
    EXPECT_EQ(table.rows[0][2], "3.82");
    EXPECT_EQ(table.rows[1][2], "<null>");
  }
  // The typed output takes the types.
  const InputResult ecsv = RunInput(tsv, {.from = TableFormat::kTsv, .name = ""}, 1 << 20,
                                    {.on_error = OnError::kMark, .to = TableFormat::kEcsv});
  EXPECT_NE(ecsv.out.find("# - {name: HIP, datatype: int64}"), std::string::npos) << ecsv.out;
  EXPECT_NE(ecsv.out.find("name: Vmag, unit: mag, datatype: float64"), std::string::npos)
      << ecsv.out;
  EXPECT_NE(ecsv.out.find("\n32, a star     ,3.82,0.482,"), std::string::npos) << ecsv.out;
}

// The same table as CSV, TSV (VizieR's) and ECSV (astropy's, space and comma separated),
// plain and gzipped, in any chunking: the same results, byte for byte.
TEST(CatalogueInput, EveryTextFormatGivesTheResultsOfTheSameValuesAsCsv) {
  const std::string csv = "HIP,Vmag,B-V\n1,9.10,0.482\n2,,0.3\n3,8.5,\n";
  const std::string tsv =
      "#VizieR\nHIP\tVmag\tB-V\n\tmag\tmag\n---\t----\t---\n1\t9.10\t0.482\n2\t\t0.3\n3\t8.5\t\n";
  const std::string ecsv_head =
      "# %ECSV 1.0\n# ---\n# datatype:\n# - {name: HIP, datatype: int32}\n"
      "# - {name: Vmag, unit: mag, datatype: float64}\n# - {name: B-V, datatype: float64}\n";
  const std::string ecsv_space =
      ecsv_head + "# schema: astropy-2.0\nHIP Vmag B-V\n1 9.10 0.482\n2 \"\" 0.3\n3 8.5 \"\"\n";
  const std::string ecsv_comma =
      ecsv_head + "# delimiter: ','\nHIP,Vmag,B-V\n1,9.10,0.482\n2,,0.3\n3,8.5,\n";
  const InputResult expected = RunInput(csv, {}, 1 << 20);
  ASSERT_EQ(expected.status, kBatchExitRowsLeftOutOrMarked);
  for (const std::string* text : {&tsv, &ecsv_space, &ecsv_comma}) {
    for (const bool gzip : {false, true}) {
      for (const std::size_t chunk : {std::size_t{1}, std::size_t{3}, std::size_t{1} << 20}) {
        SCOPED_TRACE(*text + (gzip ? " gzip " : " ") + std::to_string(chunk));
        const InputResult run = RunInput(
            gzip ? Gzip(*text) : *text,
            {.from = text == &tsv ? std::optional(TableFormat::kTsv) : std::nullopt, .name = ""},
            chunk);
        EXPECT_EQ(run.status, expected.status);
        EXPECT_EQ(run.out, expected.out);
      }
    }
  }
  // Bad rows are named by their row in the table and the file's own line.
  EXPECT_NE(RunInput(ecsv_space, {}, 7).messages.find("row 2 (line 10), column Vmag: V is empty"),
            std::string::npos);
  EXPECT_NE(RunInput(tsv, {.from = TableFormat::kTsv, .name = ""}, 7)
                .messages.find("row 2 (line 6), column Vmag: V is empty"),
            std::string::npos);
}

TEST(CatalogueInput, ABrokenHeaderOrGzipEndsTheRunWithTheReason) {
  const struct {
    std::string bytes;
    const char* message;
  } cases[] = {
      {"# %ECSV 1.0\n# ---\n# datatype:\n# - {name: V}\nW\n1\n",
       "line 5: the line of column names does not match the names of the header above it"},
      {"# %ECSV 1.0\n# ---\n# datatype:\n# - {name: V\nV\n1\n",
       "line 4: the ECSV header: did not find expected ',' or '}' by the end of the header, "
       "while parsing a flow mapping that starts on line 4: \"- {name: V\""},
      {Gzip("V,B-V\n9,0.5\n").substr(0, 15), "the gzip data end before their end"},
  };
  for (const auto& c : cases) {
    const InputResult run = RunInput(c.bytes, {}, 1 << 20);
    EXPECT_EQ(run.status, kExitCannotRun) << c.message;
    EXPECT_NE(run.messages.find(c.message), std::string::npos) << run.messages;
  }
}

// What the text formats write reads back as the same table: cells with tabs, quotes, commas,
// line ends and a leading '#' (after blanks too, which astropy also takes for a comment), and
// names that YAML would take for something else.
TEST(CatalogueInput, WhatTheTextFormatsWriteReadsBackAsTheSameTable) {
  const std::string csv =
      "\"a: b\",null,V,B-V,1\n"
      "\"#x\",\"t\tab\",9.1,0.5,\"q\"\"uote, comma\"\n"
      "\"line\nend\",,9.2,0.25,it's\n"
      "\" \t#y\",#z,9.3,0.5,\n";
  const InputResult direct = RunInput(csv, {}, 1 << 20);
  ASSERT_EQ(direct.status, kBatchExitDone) << direct.messages;
  const auto expected = test::ParseCsv(direct.out);
  ASSERT_EQ(expected.size(), 4u);

  // ECSV: a typed header, then the rows of a CSV output, with a first cell that starts with
  // '#' quoted so that no row is taken for a comment.
  const InputResult ecsv =
      RunInput(csv, {}, 1 << 20, {.on_error = OnError::kSkip, .to = TableFormat::kEcsv});
  EcsvPreamble preamble;
  const std::string_view ecsv_text = ecsv.out;
  const std::string_view ecsv_table = ecsv_text.substr(preamble.Take(ecsv_text));
  EXPECT_EQ(test::ParseCsv(ecsv_table), expected);
  EXPECT_NE(ecsv_table.find("\n\"#x\","), std::string_view::npos) << ecsv_table;
  EXPECT_NE(ecsv_table.find("\n\" \t#y\",#z,"), std::string_view::npos) << ecsv_table;
  EcsvHeader header;
  std::string error;
  ASSERT_TRUE(preamble.Parse(header, error)) << error;
  EXPECT_EQ(header.delimiter, ',');
  ASSERT_EQ(header.columns.size(), 5u + 8u);
  EXPECT_EQ(header.columns[0].name, "a: b");
  EXPECT_EQ(header.columns[1].name, "null");
  EXPECT_EQ(header.columns[4].name, "1");
  EXPECT_EQ(header.columns[4].datatype, "string");
  EXPECT_EQ(header.columns[7].name, "R");
  EXPECT_EQ(header.columns[7].datatype, "float64");
  EXPECT_EQ(header.columns[7].unit, "mag");
  EXPECT_EQ(header.columns[7].ucd, "phot.mag;em.opt.R");

  // TSV: the cells as in CSV, but for the line end, which a line of TSV cannot hold.
  const InputResult tsv =
      RunInput(csv, {}, 1 << 20, {.on_error = OnError::kSkip, .to = TableFormat::kTsv});
  const test::CollectedTable table = ReadTsv(tsv.out, 3);
  ASSERT_EQ(table.header.size(), expected[0].size());
  for (std::size_t k = 0; k < expected[0].size(); ++k)
    EXPECT_EQ(table.header[k].name, expected[0][k]);
  ASSERT_FALSE(table.rows.empty());
  EXPECT_EQ(table.rows[0], expected[1]);
}

// Names that YAML cannot hold as they stand (line breaks of every kind, controls, characters
// YAML does not print, a quote and a backslash) go into ECSV's header escaped, each line of it
// one line of YAML, and read back as the same names, a first one that starts with '#' too;
// a name that is not UTF-8 stops the run before anything is written, naming the column.
TEST(CatalogueInput, EcsvHeadersHoldEveryNameThatIsUtf8) {
  const std::vector<std::string> names = {"#first",
                                          "line\nfeed",
                                          "carriage\rreturn",
                                          "form\ffeed",
                                          "start\x01of heading",
                                          "tab\tx",
                                          "line\xE2\x80\xA8separator",
                                          "paragraph\xE2\x80\xA9separator",
                                          "next\xC2\x85line",
                                          "c1\xC2\x9B",
                                          "bom\xEF\xBB\xBF",
                                          "del\x7F",
                                          "quote\"back\\slash",
                                          "caf\xC3\xA9",
                                          "V",
                                          "B-V"};
  std::string csv;
  for (const std::string& name : names) {
    CsvBuffer cell;
    cell.AppendCell(name);
    csv += (csv.empty() ? "" : ",") + std::string(cell.view());
  }
  csv += "\n" + Repeated("x,", static_cast<int>(names.size()) - 2) + "9.1,0.5\n";
  const InputResult ecsv =
      RunInput(csv, {}, 1 << 20, {.on_error = OnError::kSkip, .to = TableFormat::kEcsv});
  ASSERT_EQ(ecsv.status, kBatchExitDone) << ecsv.messages;
  EcsvPreamble preamble;
  const std::string_view text = ecsv.out;
  const std::size_t header_size = preamble.Take(text);
  // Every line of the header is one line of printable YAML after "# ".
  std::istringstream lines{std::string(text.substr(0, header_size))};
  for (std::string line; std::getline(lines, line);) {
    EXPECT_TRUE(line.starts_with("# ")) << line;
    for (const char c : {'\r', '\f', '\x01', '\x7F'})
      EXPECT_EQ(line.find(c), std::string::npos) << line;
    for (const char* c : {"\xE2\x80\xA8", "\xE2\x80\xA9", "\xC2\x85", "\xC2\x9B", "\xEF\xBB\xBF"}) {
      EXPECT_EQ(line.find(c), std::string::npos) << line;
    }
  }
  EcsvHeader header;
  std::string error;
  ASSERT_TRUE(preamble.Parse(header, error)) << error;
  ASSERT_GE(header.columns.size(), names.size());
  for (std::size_t k = 0; k < names.size(); ++k) EXPECT_EQ(header.columns[k].name, names[k]);
  // The line of names after the header gives them again, as the reader checks.
  const auto table = test::ParseCsv(text.substr(header_size));
  ASSERT_FALSE(table.empty());
  for (std::size_t k = 0; k < names.size(); ++k) EXPECT_EQ(table[0][k], names[k]);

  const struct {
    std::string csv;
    const char* message;
  } not_utf8[] = {
      {"V,B-V,a\xFF"
       "b\n9.1,0.5,x\n",
       "column 3, \"a\xFF"
       "b\": its name is not UTF-8 text (byte 2, 0xff)"},
      {"\xC3,V,B-V\n9.1,0.5,x\n", "column 1, \"\xC3\": its name is not UTF-8 text (byte 1, 0xc3)"},
      {"V,B-V,\xED\xA0\x80\n9.1,0.5,x\n",
       "column 3, \"\xED\xA0\x80\": its name is not UTF-8 text (byte 1, 0xed)"},
  };
  for (const auto& c : not_utf8) {
    const InputResult run =
        RunInput(c.csv, {}, 1 << 20, {.on_error = OnError::kSkip, .to = TableFormat::kEcsv});
    EXPECT_EQ(run.status, kExitCannotRun);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.messages.find(c.message), std::string::npos) << run.messages;
  }
}

// A long ragged row's extra cells follow the results in CSV only: in TSV and ECSV every row
// has the header's width, so that the table reads back.
TEST(CatalogueInput, ARaggedRowKeepsTheHeadersWidthOutsideCsv) {
  const std::string csv = "V,B-V\n9.1,0.5\n9.2,0.5,extra\n";
  const auto mark = [](TableFormat to) {
    return BatchSettings{.on_error = OnError::kMark, .to = to};
  };
  const InputResult as_csv = RunInput(csv, {}, 1 << 20, mark(TableFormat::kCsv));
  EXPECT_NE(as_csv.out.find(",extra,"), std::string::npos) << as_csv.out;
  for (const TableFormat to : {TableFormat::kTsv, TableFormat::kEcsv}) {
    const InputResult run = RunInput(csv, {}, 1 << 20, mark(to));
    EXPECT_EQ(run.status, kBatchExitRowsLeftOutOrMarked);
    const char separator = to == TableFormat::kTsv ? '\t' : ',';
    // From the line of names on (ECSV's header comes before it).
    const std::size_t names = ("\n" + run.out).find("\nV" + std::string(1, separator) + "B-V");
    ASSERT_NE(names, std::string::npos) << run.out;
    std::istringstream lines(run.out.substr(names));
    std::size_t width = 0;
    for (std::string line; std::getline(lines, line);) {
      const auto cells = static_cast<std::size_t>(std::count(line.begin(), line.end(), separator));
      if (width == 0) width = cells;
      EXPECT_EQ(cells, width) << line;
    }
    EXPECT_EQ(run.out.find("extra"), std::string::npos) << run.out;
  }
}

}  // namespace
}  // namespace rimag::cli
