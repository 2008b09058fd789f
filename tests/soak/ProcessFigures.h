// What a process holds that a module may leave behind: thread-local-storage slots, handles,
// working set and committed private memory; and the least-squares slope of a series of samples.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

namespace soak {

struct Figures {
    int slots = 0;            // thread-local-storage slots in use
    int handles = 0;          // open handles of the process
    double workingSetKb = 0;  // resident memory
    double privateKb = 0;     // committed private memory
};

Figures Measure();

// Samples of the figures against a count (sessions or load cycles).
class Series {
public:
    void Add(double x, const Figures& f);
    size_t Size() const { return m_x.size(); }
    // Growth per unit of x, by least squares over the samples.
    double SlotSlope() const { return Slope(m_slots); }
    double HandleSlope() const { return Slope(m_handles); }
    double WorkingSetSlopeKb() const { return Slope(m_ws); }
    double PrivateSlopeKb() const { return Slope(m_private); }
    const Figures& First() const { return m_first; }
    const Figures& Last() const { return m_last; }

private:
    double Slope(const std::vector<double>& y) const;
    std::vector<double> m_x, m_slots, m_handles, m_ws, m_private;
    Figures m_first, m_last;
};

// "slots a -> b, handles ..., working set ... KB, private ... KB; per step: ..." for reports.
std::string Describe(const Series& s);

}  // namespace soak
