// Expat's own memory for one parser, counted and refused past a limit. Expat keeps, for the
// whole document, every distinct element and attribute name, each open element's name and the
// DTD's declarations: no limit on the input's pieces bounds those, a limit on what expat holds
// does. A refused allocation is expat's "out of memory" fault, which the budget tells apart.
#pragma once

#include <cstddef>

#include <expat.h>

namespace rimag::cli {

struct ExpatMemoryBudget {
  std::size_t limit = 0;
  std::size_t used = 0;  // bytes expat holds now
  std::size_t peak = 0;  // the most it held at once
  bool refused = false;  // an allocation was refused for the limit
};

// A parser (UTF-8, no namespace processing) whose memory is counted against `budget`, which
// must outlive it; nullptr when even the parser does not fit.
[[nodiscard]] XML_Parser CreateBudgetedParser(ExpatMemoryBudget& budget);

// Expat's allocation functions take no pointer of their own, so the budget that a new block is
// counted against is the thread's: each call into expat that may allocate (XML_Parse,
// XML_ParserFree) is made while one of these is alive. A block's budget is kept with it, so
// that freeing or growing it needs none.
class ExpatBudgetScope {
 public:
  explicit ExpatBudgetScope(ExpatMemoryBudget& budget);
  ~ExpatBudgetScope();
  ExpatBudgetScope(const ExpatBudgetScope&) = delete;
  ExpatBudgetScope& operator=(const ExpatBudgetScope&) = delete;

 private:
  ExpatMemoryBudget* previous_;
};

}  // namespace rimag::cli
