// Fuzz target of the line scanners: readl (every number of a line, in 80- and 255-character
// buffers and in the raw text) and readline (tokens sorted into numbers and words).
#include <cmath>
#include <string>

#include "driver/readl.hpp"
#include "driver/readline.hpp"
#include "support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string line(vorn_fuzz::as_text(data, size));
  vorn::farray<double, 1> numbers(10);
  int count = 0;
  for (const std::size_t len : {std::size_t(80), std::size_t(255)}) vorn::readl(vorn::fixed_text(line, len), numbers, count);
  vorn::readl(line, numbers, count);
  if (count < 0 || numbers.extent(1) < count + 1 || numbers(count + 1) != 0.0) std::abort();

  vorn::farray<std::string, 1> words(vorn::word_slots);
  int nwords = 0, nnumbers = 0;
  vorn::readline(line, numbers, words, nwords, nnumbers);
  for (int k = 1; k <= nwords; ++k)
    if (words(k).empty() || words(k).size() > vorn::token_length) std::abort();
  return 0;
}
