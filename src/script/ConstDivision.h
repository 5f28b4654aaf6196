#pragma once
// Division and remainder by a divisor known when compiling, as a multiply
// and shifts: a hardware divide costs tens of cycles, and `i mod 7` in a
// loop is a common shape of scripts. The results are those of the C++
// operators (truncation toward zero, the remainder takes the dividend's
// sign) for every 64-bit dividend.

#include <cstdint>

namespace borvik::script {

class ConstDivisor {
public:
    // 0 must raise when the operation runs, 1 and -1 are cheaper as they
    // are, and the magic number of INT64_MIN does not fit: those keep the
    // plain operator.
    static bool usable(int64_t d) { return d != 0 && d != 1 && d != -1 && d != INT64_MIN; }

    ConstDivisor() = default;
    // The magic number and shift of signed division (Hacker's Delight,
    // chapter 10), for `usable` divisors only.
    explicit ConstDivisor(int64_t d) : m_d(d)
    {
        const uint64_t two63 = uint64_t(1) << 63;
        const uint64_t ad = d < 0 ? uint64_t(0) - uint64_t(d) : uint64_t(d);
        const uint64_t t = two63 + (uint64_t(d) >> 63);
        const uint64_t anc = t - 1 - t % ad;
        int p = 63;
        uint64_t q1 = two63 / anc, r1 = two63 - q1 * anc;
        uint64_t q2 = two63 / ad, r2 = two63 - q2 * ad;
        uint64_t delta = 0;
        do {
            ++p;
            q1 *= 2;
            r1 *= 2;
            if (r1 >= anc) { ++q1; r1 -= anc; }
            q2 *= 2;
            r2 *= 2;
            if (r2 >= ad) { ++q2; r2 -= ad; }
            delta = ad - r2;
        } while (q1 < delta || (q1 == delta && r1 == 0));
        m_magic = int64_t(q2 + 1);
        if (d < 0) m_magic = int64_t(uint64_t(0) - uint64_t(m_magic));
        m_shift = p - 64;
        m_addN = d > 0 && m_magic < 0;
        m_subN = d < 0 && m_magic > 0;
    }

    int64_t divisor() const { return m_d; }
    int64_t quot(int64_t n) const
    {
        int64_t q = int64_t((__int128(m_magic) * n) >> 64);
        if (m_addN) q = int64_t(uint64_t(q) + uint64_t(n));
        if (m_subN) q = int64_t(uint64_t(q) - uint64_t(n));
        q >>= m_shift;
        return q + int64_t(uint64_t(q) >> 63);
    }
    int64_t rem(int64_t n) const { return int64_t(uint64_t(n) - uint64_t(quot(n)) * uint64_t(m_d)); }

private:
    int64_t m_d = 2;
    int64_t m_magic = 0;
    int m_shift = 0;
    bool m_addN = false, m_subN = false;
};

} // namespace borvik::script
