/*
 * Decides when the lamp has warmed up: the constructor fixes the limits, then each Feed compares
 * its mean with the baseline left by the previous call, so means must arrive in measuring order.
 */
#include "LampWarmUp.h"

#include <cmath>

namespace lamp {

WarmUpJudge::WarmUpJudge(bool fast, int resolutionIndex, const WarmUpSettings& s) {
  static const double kSlowDelta[14] = {1.5, 1.5, 1.2, 1.0, 0.8, 0.6, 0.5, 0.4, 0.3, 0.2, 0.2, 0.2, 0.2, 0.2};
  d1_ = fast ? 0.5 : 0.2;
  if (s.deltaSetting != 0) d2_ = s.deltaSetting;
  else if (fast) d2_ = 0.5;
  else d2_ = kSlowDelta[(resolutionIndex >= 0 && resolutionIndex < 14) ? resolutionIndex : 0];
  level_ = s.levelSetting != 0 ? s.levelSetting : 80.0;
  timeout_ = s.timerSetting != 0 ? static_cast<uint32_t>(s.timerSetting) : (fast ? 50000u : 150000u);
}

WarmUpJudge::Step WarmUpJudge::Feed(int iteration, double m, uint32_t elapsedMs) {
  Step st{};
  st.delta = baseline_ != 0 ? std::fabs(m - baseline_) / baseline_ * 100.0 : (m != 0 ? INFINITY : 0.0);
  const double level = m >= 80 ? 1.0 : m * 0.0125;
  // With d2 = 0.5, a delta of 2 scales progress to a quarter: 25 percent at full level.
  const double settle = st.delta > d2_ ? d2_ / st.delta : 1.0;
  st.progress = static_cast<float>(level * settle * 100.0);
  // The looser d2 counts only from iteration 1 on.
  const bool settled = (st.delta < d1_ || (iteration > 0 && st.delta < d2_)) && m >= level_;
  st.stop = settled || elapsedMs >= timeout_;
  if (!st.stop) baseline_ = m;
  return st;
}

}  // namespace lamp
