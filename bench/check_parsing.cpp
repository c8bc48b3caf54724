// check_parsing FILE...: reads each line "H S D Q TEXT" of the public parse-number-fxx test data
// (expected binary16, binary32, binary64 and binary128 bits, then the decimal text) and checks
// that the calculation's text-to-number conversion reads TEXT as exactly the binary64 value D;
// an infinite D means the text is beyond the range of a double and must read as overflow.
// Prints one line per disagreement (at most 20) and a count; exit status 0 when all agree.
#include <bit>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "calc/number_text.h"

namespace {

constexpr std::uint64_t kMagnitudeBits = 0x7FFFFFFFFFFFFFFFu;
constexpr std::uint64_t kInfinityBits = 0x7FF0000000000000u;
constexpr int kShownDisagreements = 20;

struct Tally {
  long texts = 0;
  long overflows = 0;
  long disagreements = 0;
};

void Disagree(Tally& tally, const std::string& where, const std::string& text,
              const std::string& got) {
  if (++tally.disagreements <= kShownDisagreements) {
    std::cout << where << ": \"" << text << "\": " << got << '\n';
  }
}

bool CheckFile(const char* path, Tally& tally) {
  std::ifstream file(path);
  if (!file) {
    std::cerr << "check_parsing: cannot open " << path << '\n';
    return false;
  }
  std::string line;
  for (long number = 1; std::getline(file, line); ++number) {
    std::istringstream fields(line);
    std::string half, single, binary64, quad, text;
    if (!(fields >> half >> single >> binary64 >> quad >> text)) continue;
    const std::uint64_t expected = std::stoull(binary64, nullptr, 16);
    const std::string where = std::string(path) + ":" + std::to_string(number);
    ++tally.texts;
    const rimag::NumberReading reading = rimag::ReadNumberText(text);
    if ((expected & kMagnitudeBits) == kInfinityBits) {
      ++tally.overflows;
      if (reading.status != rimag::NumberTextStatus::kOverflow) {
        Disagree(tally, where, text, "expected overflow");
      }
      continue;
    }
    if (reading.status != rimag::NumberTextStatus::kNumber) {
      Disagree(tally, where, text, "read as no number");
      continue;
    }
    const auto got = std::bit_cast<std::uint64_t>(reading.value);
    if (got != expected) {
      char bits[80];
      std::snprintf(bits, sizeof bits, "got %016" PRIX64 ", expected %016" PRIX64, got, expected);
      Disagree(tally, where, text, bits);
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: check_parsing FILE...\n";
    return 2;
  }
  Tally tally;
  for (int k = 1; k < argc; ++k) {
    if (!CheckFile(argv[k], tally)) return 2;
  }
  std::cout << tally.texts << " texts, " << tally.overflows
            << " of them beyond a double: " << tally.disagreements << " read differently\n";
  return tally.disagreements == 0 && tally.texts > 0 ? 0 : 1;
}
