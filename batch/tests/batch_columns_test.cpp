// Which columns a catalogue's inputs are read from (names, UCDs, --column), and rows whose
// inputs are missing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch/batch_layout.h"
#include "batch_in_memory.h"
#include "tables/csv_writer.h"

namespace rimag::cli {
namespace {

std::vector<TableColumn> Columns(const std::vector<std::string>& names,
                                 const std::vector<std::string>& ucds = {},
                                 const std::vector<std::string>& units = {}) {
  std::vector<TableColumn> columns;
  for (std::size_t k = 0; k < names.size(); ++k) {
    columns.push_back(
        {names[k], k < units.size() ? units[k] : "", k < ucds.size() ? ucds[k] : "", ""});
  }
  return columns;
}

// "V=Vmag B-V=B-V": each input field and the column it is read from, in column order.
std::string Inputs(const LayoutOrError& plan) {
  if (!plan.layout) return "refused: " + plan.error;
  std::string text;
  for (const InputColumn& input : plan.layout->inputs) {
    const StarInputs* star = nullptr;
    for (const StarInputs& s : plan.layout->stars) {
      if (input.field == s.v || input.field == s.b || input.field == s.b_minus_v) star = &s;
    }
    const std::string_view field = input.field == star->v   ? star->v_name
                                   : input.field == star->b ? star->b_name
                                                            : star->b_minus_v_name;
    if (!text.empty()) text += ' ';
    text += std::string(field) + "=" + plan.layout->header[input.column];
  }
  return text;
}

TEST(BatchColumns, AreFoundByNameByUcdOrByHand) {
  const std::string v = "phot.mag;em.opt.V";
  const std::string b = "phot.mag;em.opt.B";
  const std::string bv = "phot.color;em.opt.B;em.opt.V";
  const struct {
    std::vector<std::string> names;
    std::vector<std::string> ucds;
    std::vector<ColumnMapping> mappings;
    std::string inputs;
  } cases[] = {
      {{"HIP", "Vmag", "B-V"}, {}, {}, "V=Vmag B-V=B-V"},
      {{"HIP", "Vmag", "e_Vmag", "Bmag"}, {}, {}, "V=Vmag B=Bmag"},
      {{"n", "Vmag1", "Bmag_1", "B-V_1", "Vmag_2", "b-v2"},
       {},
       {},
       "V1=Vmag1 B1=Bmag_1 B-V1=B-V_1 V2=Vmag_2 B-V2=b-v2"},
      // UCDs, upper or lower case, with a further word; an error's UCD is never a magnitude's.
      {{"mag", "err", "col"},
       {v, "stat.error;phot.mag;em.opt.V", "PHOT.COLOR;em.opt.B;em.opt.V"},
       {},
       "V=mag B-V=col"},
      {{"e_mag", "m", "bm"}, {v, v + ";meta.main", b}, {}, "V=m B=bm"},
      // A name wins over a UCD (Hipparcos: Vmag and VTmag), a mapping over both.
      {{"Vmag", "VTmag", "BV"}, {v, v}, {}, "V=Vmag B-V=BV"},
      {{"Vmag", "Vmag_best", "B"}, {v, v}, {{"V", "Vmag_best"}}, "V=Vmag_best B=B"},
      {{"V", "B-V", "Vmag_best"}, {}, {{"v", "vmag_BEST"}}, "B-V=B-V V=Vmag_best"},
      {{"wds", "mag1", "mag2"},
       {},
       {{"V1", "mag1"}, {"V2", "mag2"}, {"B-V1", "none"}, {"BV2", ""}},
       "V1=mag1 V2=mag2"},
      {{"V1", "BV1", "x", "V2", "B2"}, {}, {{"B-V1", "x"}}, "V1=V1 B-V1=x V2=V2 B2=B2"},
      // The spellings of a colour, the minus sign U+2212 among them, and of a star's number.
      {{"V", "(B-V)"}, {}, {}, "V=V B-V=(B-V)"},
      {{"V", "B\u2212V"}, {}, {}, "V=V B-V=B\u2212V"},
      {{"V", "b_v"}, {}, {}, "V=V B-V=b_v"},
      {{"V_1", "BV_1", "V-2", "(B-V)2"}, {}, {}, "V1=V_1 B-V1=BV_1 V2=V-2 B-V2=(B-V)2"},
      {{"Vmag_1", "(B-V)1", "Vmag2", "B-V-2"}, {}, {}, "V1=Vmag_1 B-V1=(B-V)1 V2=Vmag2 B-V2=B-V-2"},
      // The single letters match with their case: b is a latitude or an impact parameter.
      {{"V", "b", "B-V"}, {}, {}, "V=V B-V=B-V"},
      {{"v", "B-V"},
       {},
       {},
       "refused: the header has neither a V column (single stars: V, B, B-V) nor a V1 column "
       "(pairs: V1, B1, B-V1, V2, B2, B-V2); name the columns with --column, e.g. --column V=mag"},
      {{"VMAG", "bmag"}, {}, {}, "V=VMAG B=bmag"},
      // --column B=none (or B=): the catalogue has no B column, whatever its names say.
      {{"V", "B", "B-V"}, {}, {{"B", "none"}}, "V=V B-V=B-V"},
      {{"V", "B", "BV"}, {}, {{"B", ""}}, "V=V B-V=BV"},
      {{"V", "B"}, {}, {{"B", "none"}, {"B-V", "none"}}, "V=V"},
      {{"V", "B"},
       {},
       {{"V", "none"}},
       "refused: --column V=none: every star needs its V column; only B and B-V may have none"},
      {{"V", "B"}, {}, {{"B", "none"}, {"B", "B"}}, "refused: --column B=B: B is mapped twice"},
      {{"V", "c"}, {}, {{"BV", "c"}}, "V=V B-V=c"},
      // Refusals name the columns and the --column that resolves them.
      {{"V", "Vmag"},
       {},
       {},
       "refused: the columns \"V\" and \"Vmag\" give the same input, V; choose one with --column "
       "V=V or --column V=Vmag"},
      {{"m1", "m2"},
       {v, v},
       {},
       "refused: the columns \"m1\" and \"m2\" give the same input, V (by their UCD); choose one "
       "with --column V=m1 or --column V=m2"},
      {{"e_Vmag", "Bmag"},
       {},
       {},
       "refused: the header has neither a V column (single stars: V, B, B-V) nor a V1 column "
       "(pairs: V1, B1, B-V1, V2, B2, B-V2); name the columns with --column, e.g. --column V=mag"},
      {{"V"}, {}, {{"V", "Vmag"}}, "refused: --column V=Vmag: the header has no column \"Vmag\""},
      {{"V"},
       {},
       {{"R", "V"}},
       "refused: --column R=V: \"R\" is no input field (single stars: V, B, B-V; pairs: V1, B1, "
       "B-V1, V2, B2, B-V2)"},
      {{"a", "b"},
       {},
       {{"V", "a"}, {"V1", "b"}},
       "refused: --column V1=b: a catalogue holds single stars (V, B, B-V) or pairs (V1, B1, B-V1, "
       "V2, B2, B-V2), and the --column options name fields of both"},
      {{"a", "b"},
       {},
       {{"V1", "a"}, {"V2", "a"}},
       "refused: --column V2=a: the column \"a\" is mapped to two fields"},
      {{"a", "b"},
       {},
       {{"V1", "a"}},
       "refused: the header has a V1 column but no V2 column; a catalogue of pairs needs both (V1, "
       "B1, B-V1, V2, B2, B-V2)"},
      {{"a", "b"},
       {},
       {{"B2", "a"}},
       "refused: the header has no V1 column; name it with --column V1=..."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Inputs(PlanBatchLayout(Columns(c.names, c.ucds), c.mappings, false)), c.inputs)
        << c.names[0] << ", " << c.names[1];
  }
}

// A column whose unit or UCD says it holds something else is never taken by its name (nor by a
// UCD): a warning names it, why, and the --column that takes it all the same.
TEST(BatchColumns, AColumnWhoseUnitOrUcdSaysOtherwiseIsNoMagnitude) {
  const std::string v = "phot.mag;em.opt.V";
  const struct {
    std::vector<std::string> names;
    std::vector<std::string> ucds;
    std::vector<std::string> units;
    std::vector<ColumnMapping> mappings;
    std::string inputs;
    std::string warning;  // "" for none
  } cases[] = {
      // The Gaia case: B a galactic latitude, whatever else --column says.
      {{"source_id", "phot_g_mean_mag", "B", "parallax"},
       {"meta.id", "phot.mag;em.opt", "pos.galactic.lat", "pos.parallax"},
       {"", "mag", "deg", "mas"},
       {{"V", "phot_g_mean_mag"}, {"B-V", "parallax"}},
       "V=phot_g_mean_mag B-V=parallax",
       "warning: the column \"B\" is not taken as B: its unit is \"deg\", not mag; if it is one, "
       "say so with --column B=B"},
      {{"V", "B", "B-V"},
       {"", "pos.eq.dec", ""},
       {},
       {},
       "V=V B-V=B-V",
       "warning: the column \"B\" is not taken as B: its UCD \"pos.eq.dec\" says it is a position "
       "or an angle; if it is one, say so with --column B=B"},
      {{"V", "B", "B-V"},
       {"", "POS_GAL_LAT", ""},
       {},
       {},
       "V=V B-V=B-V",
       "warning: the column \"B\" is not taken as B: its UCD \"POS_GAL_LAT\" says it is a position "
       "or an angle; if it is one, say so with --column B=B"},
      {{"V", "B", "B-V"},
       {"", "stat.error;phot.mag;em.opt.B", ""},
       {},
       {},
       "V=V B-V=B-V",
       "warning: the column \"B\" is not taken as B: its UCD \"stat.error;phot.mag;em.opt.B\" says "
       "it is an error or other statistic; if it is one, say so with --column B=B"},
      {{"V", "Bmag", "BV"},
       {"", "phot.flux;em.opt.B", ""},
       {"", "Jy", ""},
       {},
       "V=V B-V=BV",
       "warning: the column \"Bmag\" is not taken as B: its unit is \"Jy\", not mag; if it is "
       "one, say so with --column B=Bmag"},
      {{"V", "B", "B-V"},
       {"", "phot.flux", ""},
       {},
       {},
       "V=V B-V=B-V",
       "warning: the column \"B\" is not taken as B: its UCD \"phot.flux\" says it is a flux; if "
       "it is one, say so with --column B=B"},
      // What a magnitude's unit and UCD may be: mag, none, VizieR's "---", a mean.
      {{"Vmag", "B", "B-V"},
       {"phot.mag;stat.mean;em.opt.V"},
       {"mag", "MAG", "---"},
       {},
       "V=Vmag B=B B-V=B-V",
       ""},
      // A UCD-found V with a unit of no magnitude is none.
      {{"m", "c"},
       {v, "phot.color;em.opt.B;em.opt.V"},
       {"Jy", "mag"},
       {},
       "refused: the header has neither a V column (single stars: V, B, B-V) nor a V1 column "
       "(pairs: V1, B1, B-V1, V2, B2, B-V2); name the columns with --column, e.g. --column V=mag",
       "warning: the column \"m\" is not taken as V: its unit is \"Jy\", not mag; if it is one, "
       "say so with --column V=m"},
      // A mapping by hand wins over any veto.
      {{"V", "B"}, {}, {"", "deg"}, {{"B", "B"}}, "V=V B=B", ""},
  };
  for (const auto& c : cases) {
    const LayoutOrError plan =
        PlanBatchLayout(Columns(c.names, c.ucds, c.units), c.mappings, false);
    EXPECT_EQ(Inputs(plan), c.inputs) << c.names[1];
    const std::vector<std::string> expected =
        c.warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.warning};
    if (plan.layout) {
      EXPECT_EQ(plan.warnings, expected) << c.names[1];
    }
  }
}

// The result columns get the prefix of --results-prefix, the error column too, so that an
// input column named like one of them no longer blocks the run.
TEST(BatchColumns, AResultsPrefixResolvesAClashWithAnInputColumn) {
  const BatchResult clash = RunInMemory("V,B-V,R\n9.1,0.5,x\n", OnError::kStop);
  EXPECT_EQ(clash.status, kExitCannotRun);
  EXPECT_EQ(clash.messages,
            "rimag-cli batch: line 1: the input column \"R\" has the name of the result column "
            "\"R\"; rename it, or put a prefix before the result columns' names with "
            "--results-prefix, e.g. --results-prefix rimag_\n");
  const BatchResult prefixed =
      RunInMemory("V,B-V,R,error\n9.1,0.5,x,y\n",
                  BatchSettings{.on_error = OnError::kMark, .results_prefix = "rimag_"});
  EXPECT_EQ(prefixed.status, kBatchExitDone) << prefixed.messages;
  EXPECT_TRUE(prefixed.out.starts_with(
      "V,B-V,R,error,rimag_B_out,rimag_BV_out,rimag_R,rimag_I,"
      "rimag_Rc,rimag_IcVI,rimag_U,rimag_Ic236,rimag_error\n9.1,0.5,x,y,9.6,"))
      << prefixed.out;
}

TEST(BatchColumns, TheViziërHeaderWorksWithNoOptions) {
  const BatchResult run = RunInMemory("HIP,Vmag,B-V\n1,9.10,0.482\n", OnError::kStop);
  EXPECT_EQ(run.status, kBatchExitDone) << run.messages;
  EXPECT_EQ(run.out,
            "HIP,Vmag,B-V,B_out,BV_out,R,I,Rc,IcVI,U,Ic236\n"
            "1,9.10,0.482,9.581999999999999,0.482,8.815144,8.5712416,8.859,8.618,9.63308,"
            "8.444479999999999\n");
}

// A missing measurement is never a magnitude of 0: an empty, blank or NaN V is a bad row, and
// so is a star whose B and B-V are both missing; an empty B with B-V given is completed.
TEST(BatchNulls, AMissingVOrColourIsABadRowUnlessAskedToReadItAsTheWindowDoes) {
  const struct {
    const char* row;
    const char* error;  // with --on-error=mark; "" for a row computed
  } cases[] = {
      {"1,,0.5", "row 1 (line 2), column Vmag: V is empty"},
      {"1, ,0.5", "row 1 (line 2), column Vmag: V is empty"},
      {"1,NaN,0.5", "row 1 (line 2), column Vmag: V is empty"},
      {"1,-nan,0.5", "row 1 (line 2), column Vmag: V is empty"},
      {"1,9.1,", "row 1 (line 2): no colour: B and B-V are both empty"},
      {"1,9.1,nan", "row 1 (line 2): no colour: B and B-V are both empty"},
      {"1,9.1,0.5", ""},
      {"1,9.1,0", ""},
      {"1,nano,0.5", "row 1 (line 2), column Vmag: not a number: \"nano\""},
  };
  for (const auto& c : cases) {
    const std::string input = std::string("HIP,Vmag,B-V\n") + c.row + "\n";
    const BatchResult run = RunInMemory(input, OnError::kMark);
    CsvBuffer error;
    error.AppendCell(c.error);
    EXPECT_TRUE(run.out.ends_with("," + std::string(error.view()) + "\n")) << run.out;
  }
  // The colour from B: an empty B-V with B given is no fault; an empty B with B-V is completed.
  const BatchResult from_b = RunInMemory("V,B,B-V\n9.1,9.6,\n9.1,,0.5\n9.1,,\n", OnError::kMark);
  EXPECT_NE(from_b.out.find("9.1,9.6,,9.6,0.5"), std::string::npos) << from_b.out;
  EXPECT_NE(from_b.out.find("9.1,,0.5,9.6,0.5"), std::string::npos) << from_b.out;
  EXPECT_NE(from_b.out.find("9.1,,,,,,,,,,,row 3 (line 4): no colour"), std::string::npos)
      << from_b.out;

  // Pairs: each star on its own; a cell that is given and wrong is told before a missing one.
  const BatchResult pairs =
      RunInMemory("V1,B1,B-V1,V2,B2,B-V2\n9,,0.1,,,0.2\n9,,,9,,0.2\n9,,x,9,,\n", OnError::kSkip);
  EXPECT_EQ(pairs.messages,
            "rimag-cli batch: row 1 (line 2), column V2: V2 is empty\n"
            "rimag-cli batch: row 2 (line 3): no colour: B1 and B-V1 are both empty\n"
            "rimag-cli batch: row 3 (line 4), column B-V1: not a number: \"x\"\n"
            "rimag-cli batch: 3 rows read, 0 written, 3 skipped\n");

  // --empty-as-initial: the window's reading, an empty V computed as 0.
  const BatchResult window = RunInMemory(
      "V,B-V\n,0.5\n", BatchSettings{.on_error = OnError::kStop, .empty_as_initial = true});
  EXPECT_EQ(window.status, kBatchExitDone);
  EXPECT_NE(window.out.find("\n,0.5,0.5,0.5,"), std::string::npos) << window.out;
}

}  // namespace
}  // namespace rimag::cli
