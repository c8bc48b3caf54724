/*
 * Shares each chunk's slot between two queues: the caller's out_, which keeps the input order, and
 * waiting_, from which the workers take. The mutex guards waiting_, stopping_ and each slot's
 * done. The rest, out_, free_ and slots_left_, goes without it, so Free, HandOn, TakeBack and
 * Recycle must be called from one thread, a chunk passing through them in that order.
 */
#include "batch/row_chunk_pool.h"

#include <utility>

namespace rimag::cli {

// input_rows keeps its old cells for their storage; row_count at 0 is what makes them void.
void RowChunk::Clear() {
  input.clear();
  first_line = 1;
  last = false;
  positions.clear();
  row_count = 0;
  cell_bytes = 0;
  range = {};  // and with it the values it holds
  range_from = 0;
  range_rows = 0;
  rows.clear();
  bad_rows.clear();
  row_numbers.clear();
  end_messages.clear();
  counts = {};
  stopped.reset();
  failure = nullptr;
}

RowChunkPool::RowChunkPool(int workers, std::size_t slots, Work work)
    : work_(std::move(work)), slots_left_(slots) {
  try {
    for (int k = 0; k < workers; ++k) threads_.emplace_back([this] { Serve(); });
  } catch (...) {
    Stop();  // the threads started end before the failure is passed on
    throw;
  }
}

RowChunkPool::~RowChunkPool() {
  Stop();
}

void RowChunkPool::Stop() {
  {
    // Under the lock, so that a worker between its test and its sleep cannot miss the wake-up.
    const std::lock_guard lock(mutex_);
    stopping_ = true;
    waiting_.clear();
  }
  work_ready_.notify_all();
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();
}

void RowChunkPool::Serve() {
  while (true) {
    std::shared_ptr<Slot> slot;
    {
      std::unique_lock lock(mutex_);
      work_ready_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
      if (stopping_) return;
      slot = std::move(waiting_.front());
      waiting_.pop_front();
    }
    try {
      work_(*slot->chunk);
    } catch (...) {
      // An exception leaving the thread would end the program, so it travels in the chunk.
      slot->chunk->failure = std::current_exception();
    }
    {
      const std::lock_guard lock(mutex_);
      slot->done = true;
    }
    chunk_done_.notify_all();
  }
}

std::unique_ptr<RowChunk> RowChunkPool::Free() {
  if (!free_.empty()) {
    std::unique_ptr<RowChunk> chunk = std::move(free_.back());
    free_.pop_back();
    return chunk;
  }
  // Counts the chunks still to be made: with 2 slots, a third call gets null until a Recycle.
  if (slots_left_ == 0) return nullptr;
  --slots_left_;
  return std::make_unique<RowChunk>();
}

void RowChunkPool::HandOn(std::unique_ptr<RowChunk> chunk) {
  auto slot = std::make_shared<Slot>();
  slot->chunk = std::move(chunk);
  out_.push_back(slot);
  {
    const std::lock_guard lock(mutex_);
    waiting_.push_back(std::move(slot));
  }
  work_ready_.notify_one();
}

std::unique_ptr<RowChunk> RowChunkPool::TakeBack(bool wait) {
  if (out_.empty()) return nullptr;
  const std::shared_ptr<Slot>& oldest = out_.front();
  {
    std::unique_lock lock(mutex_);
    if (wait) {
      // Later chunks may be done sooner; once done is seen here, the worker no longer touches the
      // chunk.
      chunk_done_.wait(lock, [&oldest] { return oldest->done; });
    } else if (!oldest->done) {
      return nullptr;
    }
  }
  std::unique_ptr<RowChunk> chunk = std::move(oldest->chunk);
  out_.pop_front();
  return chunk;
}

void RowChunkPool::Recycle(std::unique_ptr<RowChunk> chunk) {
  chunk->Clear();
  free_.push_back(std::move(chunk));
}

}  // namespace rimag::cli
