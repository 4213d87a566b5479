"""Boys function values F_m(T) = 1F1(m+1/2; m+3/2; -T)/(2m+1) at 30 significant digits.

Usage: boys_reference.py M T [T ...]  prints one line per T with F_0(T) .. F_M(T).
"""
import sys

import mpmath

mpmath.mp.dps = 30
m_max = int(sys.argv[1])
for t in sys.argv[2:]:
    x = mpmath.mpf(t)
    print(" ".join(mpmath.nstr(mpmath.hyp1f1(m + 0.5, m + 1.5, -x) / (2 * m + 1), 30) for m in range(m_max + 1)))
