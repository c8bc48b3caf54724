// The ECSV header as YAML: astropy's own files read in place, the YAML astropy writes that a
// subset of YAML does not hold (texts over several lines, anchors and aliases, tags, table
// meta holding objects), and the limits on what aliases stand for.
#include "tables/ecsv_header.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "table_test_support.h"
#include "test_support/thread_cpu_time.h"

namespace rimag::cli {
namespace {

std::string Repeated(std::string_view text, std::size_t times) {
  std::string out;
  for (std::size_t k = 0; k < times; ++k) out += text;
  return out;
}

struct ExpectedColumn {
  std::size_t index;
  const char* name;
  const char* unit;
  const char* datatype;
  const char* ucd;
};

void ExpectColumns(const EcsvHeader& header, const std::vector<ExpectedColumn>& expected) {
  for (const ExpectedColumn& want : expected) {
    ASSERT_LT(want.index, header.columns.size()) << want.name;
    const TableColumn& column = header.columns[want.index];
    EXPECT_EQ(column.name, want.name);
    EXPECT_EQ(column.unit, want.unit) << want.name;
    EXPECT_EQ(column.datatype, want.datatype) << want.name;
    EXPECT_EQ(column.ucd, want.ucd) << want.name;
  }
}

// astropy's ECSV files, as Debian's python3-astropy installs them (a test package): each reads
// whole, its table starting on the line after the header with the header's names.
TEST(EcsvHeader, ReadsAstropysOwnFilesInPlace) {
  const struct {
    const char* file;
    std::size_t columns;
    long table_line;
    std::vector<ExpectedColumn> expected;
  } files[] = {
      // Table meta holding Quantities (!astropy.units.Quantity over lines, line 16) and the
      // serialised columns.
      {"cosmology/data/Planck18.ecsv",
       7,
       39,
       {{0, "name", "", "string", ""},
        {1, "H0", "km / (Mpc s)", "float64", ""},
        {5, "m_nu", "eV", "string", ""},
        {6, "Ob0", "", "float64", ""}}},
      // !!omap with serialised columns, and an anchor (&id001, line 19) that seven aliases name.
      {"coordinates/tests/accuracy/data/rv.ecsv",
       11,
       50,
       {{0, "target.ra", "deg", "float64", ""},
        {4, "obslat", "deg", "float64", ""},
        {10, "localgrp", "", "float64", ""}}},
  };
  for (const auto& c : files) {
    SCOPED_TRACE(c.file);
    const std::filesystem::path path = std::filesystem::path(RIMAG_ASTROPY_DIR) / c.file;
    if (!std::filesystem::exists(path)) {
      GTEST_SKIP() << path << " is not here: Debian's python3-astropy (a test package) is not "
                   << "installed";
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string text = bytes.str();

    EcsvPreamble preamble;
    const std::string_view table = std::string_view(text).substr(preamble.Take(text));
    ASSERT_TRUE(preamble.done());
    EcsvHeader header;
    std::string error;
    ASSERT_TRUE(preamble.Parse(header, error)) << error;
    EXPECT_EQ(preamble.next_line(), c.table_line);
    EXPECT_EQ(header.delimiter, ' ');
    ASSERT_EQ(header.columns.size(), c.columns);
    std::string names;
    for (const TableColumn& column : header.columns)
      names += (names.empty() ? "" : " ") + column.name;
    EXPECT_EQ(table.substr(0, table.find('\n')), names);
    ExpectColumns(header, c.expected);
  }
}

// YAML as astropy (PyYAML) writes it, each form once, with the columns it must give.
TEST(EcsvHeader, ReadsTheYamlAstropyWrites) {
  const struct {
    const char* what;
    const char* header;
    std::vector<ExpectedColumn> columns;
  } cases[] = {
      {"a description folded over two lines, as astropy writes one of more than 130 bytes",
       "---\n"
       "datatype:\n"
       "- {name: V, unit: mag, datatype: float64, description: 'Visual magnitude of the star, "
       "from the photoelectric photometry of the whole catalogue,\n"
       "    as the observers published it'}\n"
       "- {name: B-V, unit: mag, datatype: float64, description: Colour index of the star from "
       "the photoelectric photometry of the whole catalogue as\n"
       "    published, meta: {ucd: phot.color;em.opt.B;em.opt.V}}\n"
       "schema: astropy-2.0\n",
       {{0, "V", "mag", "float64", ""},
        {1, "B-V", "mag", "float64", "phot.color;em.opt.B;em.opt.V"}}},
      {"block texts, literal and folded",
       "---\n"
       "datatype:\n"
       "- name: V\n"
       "  description: |\n"
       "    two\n"
       "    lines\n"
       "  unit: mag\n"
       "- name: B-V\n"
       "  description: >-\n"
       "    folded\n"
       "    into one\n"
       "  unit: mag\n",
       {{0, "V", "mag", "", ""}, {1, "B-V", "mag", "", ""}}},
      {"one meta for two columns, anchored and named again by an alias",
       "---\n"
       "datatype:\n"
       "- name: V1\n"
       "  meta: &visual !!omap\n"
       "  - {ucd: phot.mag;em.opt.V}\n"
       "- {name: V2, meta: *visual}\n",
       {{0, "V1", "", "", "phot.mag;em.opt.V"}, {1, "V2", "", "", "phot.mag;em.opt.V"}}},
      {"table meta holding a Quantity and serialised columns with anchors",
       "---\n"
       "datatype:\n"
       "- {name: ra, unit: deg, datatype: float64}\n"
       "- {name: V, unit: mag, datatype: float32}\n"
       "meta: !!omap\n"
       "- z_reion: !astropy.units.Quantity\n"
       "    unit: !astropy.units.Unit {unit: redshift}\n"
       "    value: 7.82\n"
       "- __serialized_columns__:\n"
       "    ra:\n"
       "      __class__: astropy.coordinates.angles.Longitude\n"
       "      unit: &id001 !astropy.units.Unit {unit: deg}\n"
       "      value: !astropy.table.SerializedColumn {name: ra}\n"
       "      wrap_angle: !astropy.coordinates.Angle\n"
       "        unit: *id001\n"
       "        value: 360.0\n"
       "schema: astropy-2.0\n",
       {{0, "ra", "deg", "float64", ""}, {1, "V", "mag", "float32", ""}}},
      {"a directive, comments and an item's mapping on the lines after its dash",
       "%YAML 1.1\n"
       "---\n"
       "# the columns\n"
       "datatype:\n"
       "-\n"
       "  name: V  # the magnitude\n"
       "  unit: mag\n",
       {{0, "V", "mag", "", ""}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EcsvHeader header;
    std::string error;
    ASSERT_TRUE(ParseEcsvHeader(c.header, 2, header, error)) << error;
    EXPECT_EQ(header.columns.size(), c.columns.size());
    ExpectColumns(header, c.columns);
  }
}

// The aliases' "billion laughs": ten lists of ten aliases of the list before. Each alias counts
// as all it stands for, so that the header is refused at the first alias that passes the
// values' limit (the fourth *a4 of lol5, on line 10), in a moment and naming it; with one list
// fewer it reads. (Before it: the header's 6 values, each list's key and its 1, 11, 111 ...
// values.)
std::string BillionLaughs(int lists) {
  std::string text = "---\ndatatype:\n- {name: V}\n";
  for (int k = 0; k < lists; ++k) {
    const std::string item = k == 0 ? "lol" : "*a" + std::to_string(k - 1);
    text += "lol" + std::to_string(k) + ": &a" + std::to_string(k) + " [" + item;
    text += Repeated(", " + item, 9) + "]\n";
  }
  return text;
}

TEST(EcsvHeader, AnAliasCountsAsAllItStandsFor) {
  EcsvHeader header;
  std::string error;
  EXPECT_TRUE(ParseEcsvHeader(BillionLaughs(5), 2, header, error)) << error;
  const std::chrono::nanoseconds started = test_support::ThreadCpuTime();
  EXPECT_FALSE(ParseEcsvHeader(BillionLaughs(10), 2, header, error));
  const std::chrono::nanoseconds took = test_support::ThreadCpuTime() - started;
  EXPECT_EQ(error,
            "line 10: the ECSV header: the alias *a4 stands for 111111 values, which makes more "
            "than 524288 values (names, texts, mappings, sequences), the most this reader takes");
  EXPECT_LT(took, std::chrono::milliseconds(200));

  // A list of n texts and an alias of it: 10 + 2n values, the limit's own number reads, two
  // more do not.
  const auto named_again = [](std::size_t texts) {
    return "---\ndatatype:\n- {name: V}\nbig: &b [" + Repeated("x,", texts - 1) + "x]\nagain: *b\n";
  };
  const std::size_t at_limit = (kMaxEcsvValues - 10) / 2;
  header = {};
  EXPECT_TRUE(ParseEcsvHeader(named_again(at_limit), 2, header, error)) << error;
  EXPECT_FALSE(ParseEcsvHeader(named_again(at_limit + 1), 2, header, error));
  EXPECT_EQ(error, "line 6: the ECSV header: the alias *b stands for " +
                       std::to_string(at_limit + 2) + " values, which makes more than 524288 " +
                       "values (names, texts, mappings, sequences), the most this reader takes");
}

// An alias stands for the levels of its value too, where it stands: a list 200 deep named
// inside 55 more lists (with the header's own mapping, 256 levels) reads; inside 56 it does
// not, nor does an alias inside its own value, or one that names no anchor.
TEST(EcsvHeader, AliasesAreRefusedWhereTheyNestTooDeepOrNameNothing) {
  const auto nested = [](int outer) {
    return "---\ndatatype:\n- {name: V}\ndeep: &d " + Repeated("[", 200) + Repeated("]", 200) +
           "\nmeta: " + Repeated("[", static_cast<std::size_t>(outer)) + "*d" +
           Repeated("]", static_cast<std::size_t>(outer)) + "\n";
  };
  EcsvHeader header;
  std::string error;
  EXPECT_TRUE(ParseEcsvHeader(nested(55), 2, header, error)) << error;
  const struct {
    const char* what;
    std::string header;
    const char* error;
  } refused[] = {
      {"too deep", nested(56),
       "line 6: the ECSV header: the alias *d nests mappings and sequences more than 256 levels "
       "deep, the most this reader takes"},
      {"inside its own value", "---\ndatatype:\n- {name: V}\nmeta: &r [a, [*r]]\n",
       "line 5: the ECSV header: the alias *r stands inside the value it names, which would "
       "never end"},
      {"no anchor", "---\ndatatype:\n- {name: V}\nmeta:\n  unit: *id001\n",
       "line 6: the ECSV header: the alias *id001 names no anchor &id001 before it"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(ParseEcsvHeader(c.header, 2, header, error));
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
}  // namespace rimag::cli
