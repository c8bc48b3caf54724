// The workers of a catalogue run on several threads: pieces of the input (chunks) are handed
// to them in input order, each is read on whichever worker is free, and they are taken back in
// the same order, so that the rows and messages come out as one thread would write them. A
// fixed number of slots bounds the chunks in memory; their storage is used again.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tables/csv_writer.h"
#include "tables/table_source.h"

namespace rimag::cli {

// A bad row met in a chunk, listed or counted by the run when the chunk is taken back.
struct BadRowNote {
  std::string message;
  std::string_view kind;  // a name that lives as long as the program
  // A worker counts the rows of its chunk from 1: the message starts "row N" with N that
  // count, made the row's number in the whole table when the chunk is taken back; 0 for none.
  long row_in_chunk = 0;
};

// Where a marked row's error cell holds its "row N" in the chunk's rows: the offset of N's
// first digit, and N, counted in the chunk as in BadRowNote.
struct RowNumberPlace {
  std::size_t offset = 0;
  long row_in_chunk = 0;
};

struct BatchCounts {
  long read = 0;
  long written = 0;
  long skipped = 0;
  long marked = 0;
};

struct RowChunk {
  // In: the bytes of a text table, cut between records, and the line of the first one;
  std::string input;
  long first_line = 1;
  bool last = false;  // the input ends with it
  // or the first `row_count` rows of `input_rows` that a binary table's reader handed on, each
  // with its position (the storage of the cells kept from chunk to chunk).
  std::vector<std::vector<TableCell>> input_rows;
  std::vector<long> positions;
  std::size_t row_count = 0;
  std::size_t cell_bytes = 0;  // the text of the rows' cells, a byte more for each
  // or rows `range_from` .. `range_from + range_rows - 1` of a range whose cells the worker makes
  // (`range.fill`), the first at position `first_line`.
  RowRange range;
  long range_from = 0;
  long range_rows = 0;
  // Out: what the per-row rules made of it.
  CsvBuffer rows;
  std::vector<BadRowNote> bad_rows;
  std::vector<RowNumberPlace> row_numbers;  // in `rows`, in order
  // The messages after its bad rows, whole (a quote left open at the end, the reader's fault).
  std::string end_messages;
  BatchCounts counts;
  std::optional<int> stopped;  // the exit status of a run that ends in it
  std::exception_ptr failure;  // what the worker threw (memory that ran out)

  void Clear();
};

class RowChunkPool {
 public:
  using Work = std::function<void(RowChunk&)>;

  // Throws std::system_error when the threads cannot be started (none is left running).
  RowChunkPool(int workers, std::size_t slots, Work work);
  ~RowChunkPool();  // waits for the chunks being read; those not begun are dropped
  RowChunkPool(const RowChunkPool&) = delete;
  RowChunkPool& operator=(const RowChunkPool&) = delete;

  // A chunk to fill and hand on, or null when every slot is taken (take one back first).
  std::unique_ptr<RowChunk> Free();
  void HandOn(std::unique_ptr<RowChunk> chunk);
  // The oldest chunk handed on, once read: waits for it when `wait`, else null when it is not
  // read yet. Null when none is out.
  std::unique_ptr<RowChunk> TakeBack(bool wait);
  // Gives a chunk taken back its slot again.
  void Recycle(std::unique_ptr<RowChunk> chunk);
  bool any_out() const { return !out_.empty(); }

 private:
  struct Slot {
    std::unique_ptr<RowChunk> chunk;
    bool done = false;
  };
  void Serve();
  void Stop();

  Work work_;
  std::mutex mutex_;
  std::condition_variable work_ready_;
  std::condition_variable chunk_done_;
  std::deque<std::shared_ptr<Slot>> out_;      // handed on, in input order (the caller's side)
  std::deque<std::shared_ptr<Slot>> waiting_;  // not yet begun by a worker
  std::vector<std::unique_ptr<RowChunk>> free_;
  std::size_t slots_left_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace rimag::cli
