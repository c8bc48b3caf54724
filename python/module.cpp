// rimag._rimag: the calculation and the catalogue run over Python's columns. Every row is run
// by the catalogue layer's own rules (batch/row_rules.h) or by the catalogue run itself (the
// CSV bytes), with the GIL released while the rows are worked on.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "batch/batch_layout.h"
#include "batch/batch_run.h"
#include "batch/row_rules.h"
#include "calc/combined_magnitude.h"
#include "calc/field_store.h"
#include "calc/number_text.h"
#include "calc/run_time_failure.h"
#include "cell_source.h"
#include "tables/binary_number_text.h"

namespace rimag::python {

namespace py = pybind11;
using cli::BatchLayout;

namespace {

// A bad row as Python's RowError carries it: the row (0-based), the column named in the
// message or None, the kind and the message without rimag-cli's prefix.
using Fault = std::tuple<std::size_t, std::optional<std::string>, std::string, std::string>;

// The columns of a table as the catalogue run plans them: which are inputs, which results are
// added, or why the table cannot be run.
class Plan {
 public:
  Plan(const std::vector<std::string>& names, const std::vector<std::string>& ucds,
       const std::vector<std::pair<std::string, std::string>>& mappings, bool with_error_column,
       bool empty_as_initial) {
    for (std::size_t k = 0; k < names.size(); ++k) {
      columns_.push_back({names[k], "", k < ucds.size() ? ucds[k] : std::string(), ""});
    }
    for (const auto& [field, column] : mappings) mappings_.push_back({field, column});
    cli::LayoutOrError plan =
        cli::PlanBatchLayout(columns_, mappings_, with_error_column, {},
                             {.empty_as_initial = empty_as_initial, .results_prefix = ""});
    error_ = plan.error;
    warnings_ = plan.warnings;
    layout_ = std::move(plan.layout);
  }

  const std::optional<BatchLayout>& layout() const { return layout_; }
  const std::vector<cli::TableColumn>& columns() const { return columns_; }
  const std::vector<cli::ColumnMapping>& mappings() const { return mappings_; }
  std::optional<std::string> error() const {
    return layout_ ? std::nullopt : std::optional<std::string>(error_);
  }
  const std::vector<std::string>& warnings() const { return warnings_; }
  // The header columns read as inputs.
  std::vector<std::size_t> input_columns() const {
    std::vector<std::size_t> columns;
    if (layout_) {
      for (const cli::InputColumn& input : layout_->inputs) columns.push_back(input.column);
    }
    return columns;
  }
  std::vector<std::pair<std::string, std::string>> results() const {
    std::vector<std::pair<std::string, std::string>> results;
    if (layout_) {
      for (const cli::ResultColumn& result : layout_->results) {
        results.emplace_back(std::string(result.name), std::string(result.ucd));
      }
    }
    return results;
  }
  bool error_column() const { return layout_ && layout_->error_column; }

 private:
  std::vector<cli::TableColumn> columns_;
  std::vector<cli::ColumnMapping> mappings_;
  std::optional<BatchLayout> layout_;
  std::string error_;
  std::vector<std::string> warnings_;
};

const BatchLayout& LayoutOf(const Plan& plan) {
  if (!plan.layout()) throw std::invalid_argument("the table has no layout: " + *plan.error());
  return *plan.layout();
}

// One CellSource for each header column that `wanted` names (the others stay empty).
std::vector<std::optional<CellSource>> Sources(const py::list& columns,
                                               const std::vector<std::size_t>& wanted,
                                               std::size_t rows) {
  std::vector<std::optional<CellSource>> sources(columns.size());
  for (const std::size_t column : wanted) {
    if (column >= columns.size()) throw std::invalid_argument("a column is missing");
    sources[column] = CellSource::FromPython(columns[column]);
    if (sources[column]->size() != rows) {
      throw std::invalid_argument("the columns are not all of the same length");
    }
  }
  return sources;
}

std::optional<std::string> FaultColumn(const BatchLayout& layout, int field) {
  if (field == kNoField) return std::nullopt;
  return layout.ColumnName(field);
}

// The row's inputs set into `fields`: an empty cell as the empty text (and its bit in the
// result), a cell whose number is read by number (its text is written only if asked for) where
// `by_number`, any other by its text. The fields without a bit keep a value.
unsigned SetInputs(const BatchLayout& layout, const cli::RowRules& rules,
                   const std::vector<std::optional<CellSource>>& sources, std::size_t row,
                   bool by_number, Cell& cell, MemoryFieldStore& fields) {
  unsigned empty_fields = rules.initially_empty();
  for (const cli::InputColumn& input : layout.inputs) {
    sources[input.column]->Read(row, cell, !by_number);
    if (cell.no_value) {
      empty_fields |= 1U << input.field;
      fields.SetText(input.field, {});
      continue;
    }
    empty_fields &= ~(1U << input.field);
    if (by_number && cell.has_number) {
      fields.SetNumber(input.field, cell.number);
      continue;
    }
    fields.SetText(input.field, cell.text);
    if (cell.has_number) fields.RememberNumber(input.field, cell.number);
  }
  return empty_fields;
}

// A result's value: NaN for a result left empty (a B-V the row did not give, with B empty
// too), else the value its text reads as, known without the text where the calculation gave it.
double ResultValue(const MemoryFieldStore& fields, int field) {
  double value = std::numeric_limits<double>::quiet_NaN();
  if (fields.HasEmptyText(field) || fields.KnownNumber(field, value)) return value;
  const NumberReading reading = ReadNumberText(fields.Text(field));
  return reading.status == NumberTextStatus::kNumber ? reading.value
                                                     : std::numeric_limits<double>::quiet_NaN();
}

// The numbers road: the results of every row as doubles (or their texts), NaN (or "") and the
// message in `errors` for a bad row when marking; the first bad row ends it otherwise. The
// doubles are written straight into the numpy arrays returned. For the doubles the inputs are
// set by number: no text of a cell or of a result is written. For the texts they are set by
// text, so that a result that is an input's field shows the cell's own text.
py::tuple RunNumbers(const Plan& plan, const py::list& columns, std::size_t rows, bool mark,
                     bool empty_as_initial, bool texts) {
  const BatchLayout& layout = LayoutOf(plan);
  const std::vector<std::optional<CellSource>> sources =
      Sources(columns, plan.input_columns(), rows);
  const std::size_t result_count = layout.results.size();
  std::vector<py::array_t<double>> number_columns;
  std::vector<double*> numbers;
  for (std::size_t k = 0; k < result_count && !texts; ++k) {
    number_columns.emplace_back(static_cast<py::ssize_t>(rows));
    numbers.push_back(number_columns.back().mutable_data());
  }
  std::vector<std::string> result_texts(texts ? rows * result_count : 0);
  std::vector<std::pair<std::size_t, std::string>> marked;
  std::optional<Fault> first_fault;
  {
    py::gil_scoped_release unlocked;
    const cli::RowRules rules(layout, empty_as_initial);
    MemoryFieldStore fields;
    Cell cell;
    for (std::size_t row = 0; row < rows; ++row) {
      fields.Reset();
      const unsigned empty_fields = SetInputs(layout, rules, sources, row, !texts, cell, fields);
      cli::RowFault fault;
      const bool good =
          rules.Run(layout, fields, empty_fields, cli::RowWhere{static_cast<long>(row) + 1}, fault);
      for (std::size_t k = 0; k < result_count; ++k) {
        const int field = layout.results[k].field;
        if (texts) {
          if (good) result_texts[k * rows + row] = fields.Text(field);
          continue;
        }
        numbers[k][row] =
            good ? ResultValue(fields, field) : std::numeric_limits<double>::quiet_NaN();
      }
      if (good) continue;
      if (!mark) {
        first_fault =
            Fault{row, FaultColumn(layout, fault.field), std::string(fault.kind), fault.message};
        break;
      }
      marked.emplace_back(row, std::move(fault.message));
    }
  }
  py::list results;
  for (std::size_t k = 0; k < result_count; ++k) {
    if (texts) {
      py::list column(rows);
      for (std::size_t row = 0; row < rows; ++row) {
        column[row] = py::str(result_texts[k * rows + row]);
      }
      results.append(column);
    } else {
      results.append(number_columns[k]);
    }
  }
  py::object fault = first_fault ? py::cast(*first_fault) : py::none();
  return py::make_tuple(results, mark ? py::cast(marked) : py::none(), fault);
}

// `pieces` one after the other in a new bytes object, copied once.
py::bytes JoinedBytes(const std::vector<std::string>& pieces) {
  std::size_t total = 0;
  for (const std::string& piece : pieces) total += piece.size();
  auto joined = py::reinterpret_steal<py::bytes>(
      PyBytes_FromStringAndSize(nullptr, static_cast<py::ssize_t>(total)));
  if (!joined) throw py::error_already_set();
  char* to = PyBytes_AS_STRING(joined.ptr());
  for (const std::string& piece : pieces) to = std::copy(piece.begin(), piece.end(), to);
  return joined;
}

// The CSV road: the bytes rimag-cli batch writes for the table, by the catalogue run itself.
// None when a bad row stopped the run (the caller finds it by the numbers road).
py::object RunCsv(const Plan& plan, const py::list& columns, std::size_t rows, int on_error,
                  bool empty_as_initial) {
  LayoutOf(plan);
  std::vector<std::size_t> every(columns.size());
  for (std::size_t k = 0; k < every.size(); ++k) every[k] = k;
  const std::vector<std::optional<CellSource>> sources = Sources(columns, every, rows);
  // The pieces the run writes (a megabyte each), joined once into the bytes object: a string
  // grown piece by piece would copy and fault in its memory again at every doubling.
  std::vector<std::string> pieces;
  int status;
  {
    py::gil_scoped_release unlocked;
    cli::BatchSettings settings;
    settings.on_error = static_cast<cli::OnError>(on_error);
    settings.empty_as_initial = empty_as_initial;
    settings.columns = plan.mappings();
    settings.positions_are_rows = true;
    std::ostringstream messages;  // its warnings are given by the plan
    cli::BatchRun run(
        settings,
        [&pieces](std::string_view piece) {
          pieces.emplace_back(piece);
          return true;
        },
        messages);
    cli::TableHandlers handlers = run.Handlers();
    handlers.on_header(plan.columns());
    std::vector<cli::TableCell> cells(sources.size());
    Cell cell;
    for (std::size_t row = 0; row < rows && run.going_on(); ++row) {
      for (std::size_t k = 0; k < sources.size(); ++k) {
        sources[k]->Read(row, cell, true);
        cells[k].is_null = cell.is_null;
        cells[k].text = cell.text;
      }
      handlers.on_row(cells, static_cast<long>(row) + 1);
    }
    status = run.Finish(true);
  }
  if (status == cli::kBatchExitStopped) return py::none();
  return JoinedBytes(pieces);
}

// combined(m1, m2) over two columns of one length (stride 0 where one was broadcast): NaN where
// a magnitude has no value or the calculation fails, with the failures' kinds.
py::tuple Combined(const py::handle& first_column, const py::handle& second_column) {
  const CellSource first = CellSource::FromPython(first_column);
  const CellSource second = CellSource::FromPython(second_column);
  if (first.size() != second.size()) {
    throw std::invalid_argument("combined: the magnitudes must be broadcast to one length");
  }
  const std::size_t rows = first.size();
  py::array_t<double> out(static_cast<py::ssize_t>(rows));
  std::vector<std::string> kinds(rows);
  double* values = out.mutable_data();
  {
    py::gil_scoped_release unlocked;
    Cell m1;
    Cell m2;
    for (std::size_t row = 0; row < rows; ++row) {
      values[row] = std::numeric_limits<double>::quiet_NaN();
      first.Read(row, m1, false);
      second.Read(row, m2, false);
      if (m1.no_value || m2.no_value) continue;
      try {
        // A text's number as the combined row reads a star's field.
        values[row] = CombinedMagnitude(m1.has_number ? m1.number : TextToNumber(m1.text),
                                        m2.has_number ? m2.number : TextToNumber(m2.text));
      } catch (const RunTimeFailure& failure) {
        kinds[row] = KindName(failure.kind());
      }
    }
  }
  return py::make_tuple(out, kinds);
}

}  // namespace

}  // namespace rimag::python

PYBIND11_MODULE(_rimag, module) {
  namespace py = pybind11;
  using namespace rimag::python;
  module.doc() = "rimag's calculation and catalogue run; use the package rimag, not this.";
  py::class_<Plan>(module, "Plan")
      .def(py::init<const std::vector<std::string>&, const std::vector<std::string>&,
                    const std::vector<std::pair<std::string, std::string>>&, bool, bool>())
      .def_property_readonly("error", &Plan::error)
      .def_property_readonly("warnings", &Plan::warnings)
      .def_property_readonly("input_columns", &Plan::input_columns)
      .def_property_readonly("results", &Plan::results)
      .def_property_readonly("error_column", &Plan::error_column);
  module.def("run_numbers", &RunNumbers);
  module.def("run_csv", &RunCsv);
  module.def("combined", &Combined);
  module.def("number_text", [](double x) { return rimag::NumberToText(x); });
  module.def("column_text", [](double x) { return rimag::NumberToColumnText(x); });
  module.def("float32_text", [](float x) { return rimag::cli::Float32Text(x); });
  module.attr("ON_ERROR_STOP") = static_cast<int>(rimag::cli::OnError::kStop);
  module.attr("ON_ERROR_SKIP") = static_cast<int>(rimag::cli::OnError::kSkip);
  module.attr("ON_ERROR_MARK") = static_cast<int>(rimag::cli::OnError::kMark);
}
