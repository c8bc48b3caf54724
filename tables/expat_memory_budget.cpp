/*
 * Supplies expat with malloc, realloc and free functions that count each block against an
 * ExpatMemoryBudget. A new block is charged to the thread's current budget, which ExpatBudgetScope
 * sets; its header records that budget and the size, so later calls settle with the same one
 * whatever scope is alive.
 */
#include "tables/expat_memory_budget.h"

#include <cstdint>
#include <cstdlib>

namespace rimag::cli {

namespace {

thread_local ExpatMemoryBudget* thread_budget = nullptr;

// Before each block: its size and the budget it counts against, in a header that keeps the
// block aligned as malloc's own.
struct alignas(std::max_align_t) BlockHeader {
  std::size_t size;
  ExpatMemoryBudget* budget;
};

constexpr std::size_t kLargestBlock = SIZE_MAX - sizeof(BlockHeader);

// Counts `new_size` bytes in place of `old_size`; false, and nothing counted, past the limit.
bool Charge(ExpatMemoryBudget* budget, std::size_t old_size, std::size_t new_size) {
  if (budget == nullptr) return true;
  const std::size_t others = budget->used - old_size;
  // Compared by subtraction, as a sum could wrap around. With limit 100, used 60, old 20 and new
  // 70, others is 40, more than the 30 left, so it is refused.
  if (new_size > budget->limit || others > budget->limit - new_size) {
    budget->refused = true;
    return false;
  }
  budget->used = others + new_size;
  if (budget->used > budget->peak) budget->peak = budget->used;
  return true;
}

void Uncharge(ExpatMemoryBudget* budget, std::size_t size) {
  if (budget != nullptr) budget->used -= size;
}

void* Allocate(std::size_t size) {
  ExpatMemoryBudget* budget = thread_budget;
  // With no scope alive the budget is null and the block goes uncounted.
  if (size > kLargestBlock || !Charge(budget, 0, size)) return nullptr;
  auto* header = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + size));
  if (header == nullptr) {
    Uncharge(budget, size);
    return nullptr;
  }
  header->size = size;
  header->budget = budget;
  return header + 1;
}

void Release(void* block) {
  if (block == nullptr) return;
  BlockHeader* header = static_cast<BlockHeader*>(block) - 1;
  Uncharge(header->budget, header->size);
  std::free(header);
}

void* Reallocate(void* block, std::size_t size) {
  if (block == nullptr) return Allocate(size);
  BlockHeader* header = static_cast<BlockHeader*>(block) - 1;
  ExpatMemoryBudget* budget = header->budget;
  const std::size_t old_size = header->size;
  // Charged before the block is touched: on a refusal the old block and its count stand, as
  // realloc's contract asks.
  if (size > kLargestBlock || !Charge(budget, old_size, size)) return nullptr;
  auto* moved = static_cast<BlockHeader*>(std::realloc(header, sizeof(BlockHeader) + size));
  if (moved == nullptr) {
    Charge(budget, size, old_size);  // the old block stays, as it was counted
    return nullptr;
  }
  // realloc carried the header along, so its budget is already right.
  moved->size = size;
  return moved + 1;
}

const XML_Memory_Handling_Suite kBudgetedMemory = {&Allocate, &Reallocate, &Release};

}  // namespace

XML_Parser CreateBudgetedParser(ExpatMemoryBudget& budget) {
  const ExpatBudgetScope scope(budget);
  return XML_ParserCreate_MM(nullptr, &kBudgetedMemory, nullptr);
}

// The earlier budget is put back at the end, so scopes may nest.
ExpatBudgetScope::ExpatBudgetScope(ExpatMemoryBudget& budget) : previous_(thread_budget) {
  thread_budget = &budget;
}

ExpatBudgetScope::~ExpatBudgetScope() {
  thread_budget = previous_;
}

}  // namespace rimag::cli
