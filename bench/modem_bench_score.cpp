#include "modem_bench_score.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace stentor::bench {

std::size_t EditDistance(std::string_view want, std::string_view got) {
  std::vector<std::size_t> row(got.size() + 1);
  for (std::size_t j = 0; j <= got.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= want.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= got.size(); ++j) {
      const std::size_t above = row[j];
      const std::size_t change = diagonal + (want[i - 1] == got[j - 1] ? 0 : 1);
      row[j] = std::min({above + 1, row[j - 1] + 1, change});
      diagonal = above;
    }
  }
  return row[got.size()];
}

double BoundCer(double snrDb, double baud, int bits) {
  const double ebN0 = std::pow(10.0, (snrDb + 10.0 * std::log10(3000.0 / baud)) / 10.0);
  const double ber = 0.5 * std::exp(-ebN0 / 2.0);
  return 1.0 - std::pow(1.0 - ber, bits);
}

}  // namespace stentor::bench
