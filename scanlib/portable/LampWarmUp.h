// Judgement of the lamp: stable and steady deltas, and the warm-up loop's thresholds, progress
// and stop rule, fed with the mean luminance of each iteration.
#pragma once
#include <cstdint>

namespace lamp {

// (L - reference) / reference × 100
inline double DeltaPercent(double L, double reference) { return (L - reference) / reference * 100.0; }
inline bool IsStable(double stableDelta) { return stableDelta > -5.0 && stableDelta < 8.0; }
inline bool IsSteady(double steadyDelta) { return steadyDelta > -5.0 && steadyDelta < 5.0; }

struct WarmUpSettings {
  double deltaSetting = 0;   // Lamp_WarmUp_Delta
  float levelSetting = 0;    // Lamp_WarmUp_Level
  int32_t timerSetting = 0;  // Lamp_WarmUp_Timer, ms
};

class WarmUpJudge {
 public:
  WarmUpJudge(bool fast, int resolutionIndex, const WarmUpSettings& s);

  double d1() const { return d1_; }
  double d2() const { return d2_; }
  double level() const { return level_; }
  uint32_t timeoutMs() const { return timeout_; }
  // Samples of iteration r: 4 in iteration 0, 8 afterwards.
  static int SamplesOf(int iteration) { return iteration == 0 ? 4 : 8; }

  void SetBaseline(double mean) { baseline_ = mean; }
  struct Step {
    double delta;     // |m - u| / u × 100
    float progress;   // percent
    bool stop;
  };
  // Iteration `iteration` measured mean m after `elapsedMs`; advances the baseline when it goes on.
  Step Feed(int iteration, double m, uint32_t elapsedMs);

 private:
  double d1_, d2_, level_;
  uint32_t timeout_;
  double baseline_ = 0;
};

}  // namespace lamp
