// How often the shell is asked again for a tray icon it refused.
#include <gtest/gtest.h>

#include <vector>

#include "ui/trayicon.h"

namespace {

std::vector<unsigned> DelaysUntilSpent(ui::TrayRetries& retries) {
  std::vector<unsigned> delays;
  for (int i = 0; i < 100; ++i) {
    const unsigned delay = retries.Refused();
    if (delay == 0) break;
    delays.push_back(delay);
  }
  return delays;
}

// A slow logon is covered for minutes, and a shell that never takes the icon does not keep the
// program waking for ever.
TEST(TrayRetries, SoonAtFirstThenLessOftenAndNotForEver) {
  ui::TrayRetries retries;
  const std::vector<unsigned> delays = DelaysUntilSpent(retries);
  ASSERT_FALSE(delays.empty());
  ASSERT_LT(delays.size(), 100u);
  EXPECT_EQ(delays.front(), 1000u);
  unsigned long total = 0;
  for (std::size_t i = 0; i < delays.size(); ++i) {
    if (i > 0) {
      EXPECT_GE(delays[i], delays[i - 1]) << i;
    }
    EXPECT_LE(delays[i], 16000u) << i;
    total += delays[i];
  }
  EXPECT_GE(total, 120000u);
  EXPECT_LE(total, 300000u);
  // Spent stays spent: no timer for any later refusal until something resets it.
  EXPECT_EQ(retries.Refused(), 0u);
  EXPECT_EQ(retries.Refused(), 0u);
}

TEST(TrayRetries, ResetStartsAFreshRound) {
  ui::TrayRetries retries;
  retries.Refused();
  retries.Refused();
  retries.Refused();
  retries.Reset();
  EXPECT_EQ(retries.Refused(), 1000u);

  DelaysUntilSpent(retries);
  retries.Reset();
  EXPECT_EQ(DelaysUntilSpent(retries).size(), static_cast<std::size_t>(ui::TrayRetries::Attempts));
}

}  // namespace
