#!/usr/bin/env python3
"""Reads a WAV capture of the game's mix and prints how loud it gets and whether its music loops.

    python3 tools/mixreport.py CAPTURE.wav [--around SECONDS] [--music-from S --music-to S]

Capture a run through OpenAL Soft's wave-file writer:

    printf '[wave]\\nfile=/tmp/mix.wav\\n' > /tmp/alsoft.conf
    ALSOFT_CONF=/tmp/alsoft.conf ALSOFT_DRIVERS=wave xvfb-run -a build/src/app/wreckfield \\
        --autoplay 1 --seed 1 --offline --data-dir "$(mktemp -d)"

Prints the peak (dBFS), the share of samples at full scale (those a 16-bit output clips), the
RMS of every second, the loudest jump between two seconds with the seconds around it (the crash,
in a run) and the period of the capture's music: the shortest lag at which the sound repeats
itself sample for sample (a looping clip), or that none repeats within half the span examined.
Reads 16-bit PCM and 32-bit float WAV, mono or stereo, with nothing beyond the standard library.
"""

import argparse
import array
import cmath
import math
import struct
import sys

FULL_SCALE = 32767.0 / 32768.0  # a float sample at or above this is clipped at 16 bits


def read_wav(path):
    """Returns (rate, channels, samples as floats in -1..1, interleaved)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        sys.exit("%s: not a WAV file" % path)
    pos, fmt, pcm = 12, None, None
    while pos + 8 <= len(data):
        tag, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        body = data[pos + 8:pos + 8 + size]
        if tag == b"fmt ":
            fmt = struct.unpack("<HHIIHH", body[:16])
            if fmt[0] == 0xFFFE and len(body) >= 26:  # extensible: the real tag opens the GUID
                fmt = (struct.unpack("<H", body[24:26])[0],) + fmt[1:]
        elif tag == b"data":
            # A writer killed mid-run leaves the size unset; take what is there.
            pcm = data[pos + 8:] if size in (0, 0xFFFFFFFF) else body
            break
        pos += 8 + size + (size & 1)
    if not fmt or pcm is None:
        sys.exit("%s: no format or no data chunk" % path)
    tag, channels, rate, _, _, bits = fmt
    if tag == 1 and bits == 16:
        raw = array.array("h")
        raw.frombytes(pcm[:len(pcm) // 2 * 2])
        samples = array.array("f", (x / 32768.0 for x in raw))
    elif tag == 3 and bits == 32:
        samples = array.array("f")
        samples.frombytes(pcm[:len(pcm) // 4 * 4])
    else:
        sys.exit("%s: format %d with %d bits is not read here" % (path, tag, bits))
    if sys.byteorder != "little":
        samples.byteswap()
    return rate, channels, samples


def db(x):
    return 20.0 * math.log10(x) if x > 0 else float("-inf")


def per_second_rms(samples, rate, channels):
    step = rate * channels
    out = []
    for start in range(0, len(samples) - step + 1, step):
        chunk = samples[start:start + step]
        out.append(math.sqrt(sum(x * x for x in chunk) / len(chunk)))
    return out


def mono_decimated(samples, channels, factor):
    """Mono, averaged over blocks of `factor` frames: enough detail to tell repeats apart."""
    frames = len(samples) // channels
    out = array.array("f")
    block = factor * channels
    for start in range(0, frames * channels - block + 1, block):
        out.append(sum(samples[start:start + block]) / block)
    return out


def fft(a, inverse=False):
    """In-place radix-2 transform of a list of complex numbers whose length is a power of two."""
    n = len(a)
    j = 0
    for i in range(1, n):
        bit = n >> 1
        while j & bit:
            j ^= bit
            bit >>= 1
        j |= bit
        if i < j:
            a[i], a[j] = a[j], a[i]
    size = 2
    sign = 1 if inverse else -1
    while size <= n:
        w = cmath.exp(sign * 2j * math.pi / size)
        half = size // 2
        twiddles = [w ** k for k in range(half)]
        for start in range(0, n, size):
            for k in range(half):
                u, v = a[start + k], a[start + k + half] * twiddles[k]
                a[start + k], a[start + k + half] = u + v, u - v
        size *= 2
    if inverse:
        for i in range(n):
            a[i] /= n


def normalised_autocorrelation(x):
    """Correlation of x with itself at every lag, each normalised over the overlap."""
    n = 1
    while n < 2 * len(x):
        n *= 2
    a = [complex(v) for v in x] + [0j] * (n - len(x))
    fft(a)
    a = [v * v.conjugate() for v in a]
    fft(a, inverse=True)
    energy = [0.0]
    for v in x:
        energy.append(energy[-1] + v * v)
    total = energy[-1]
    out = []
    for lag in range(len(x)):
        head, tail = energy[len(x) - lag], total - energy[lag]
        out.append(a[lag].real / math.sqrt(head * tail) if head > 0 and tail > 0 else 0.0)
    return out


def correlation(x, lag, stride=1):
    """Normalised correlation of x with itself `lag` samples later, over their overlap."""
    n = len(x) - lag
    if n <= 0:
        return 0.0
    sxy = sxx = syy = 0.0
    for i in range(0, n, stride):
        a, b = x[i], x[i + lag]
        sxy += a * b
        sxx += a * a
        syy += b * b
    return sxy / math.sqrt(sxx * syy) if sxx > 0 and syy > 0 else 0.0


def first_sound(x, rate):
    """Index of the first tenth of a second that is not silent."""
    step = max(1, int(rate / 10))
    return next((i for i in range(0, len(x), step) if max(map(abs, x[i:i + step])) > 0.01), 0)


def music_period(samples, rate, channels, start_s, end_s, min_lag_s=1.0):
    """(period seconds or None, self-match at the best lag, seconds examined).

    The bass and drums of most music repeat every bar; a looping clip repeats whole, so it is
    found in the low band first and then checked with the melody in."""
    lo, hi = int(start_s * rate) * channels, int(end_s * rate) * channels
    span = samples[lo:hi]
    coarse_factor, fine_factor = 64, 4
    coarse = mono_decimated(span, channels, coarse_factor)
    skip = first_sound(coarse, rate / coarse_factor)
    coarse = coarse[skip:]
    fine = mono_decimated(span, channels, fine_factor)[skip * coarse_factor // fine_factor:]
    seconds = len(coarse) * coarse_factor / rate
    r = normalised_autocorrelation(coarse)
    first = int(min_lag_s * rate / coarse_factor)
    last = len(coarse) // 2
    best = (0.0, None)
    ratio = coarse_factor // fine_factor
    for lag in range(first, last):
        if not (r[lag] > 0.9 and r[lag] >= r[lag - 1] and r[lag] >= r[lag + 1]):
            continue
        for d in range(-2 * ratio, 2 * ratio + 1):
            c = correlation(fine, lag * ratio + d, stride=7)
            if c > best[0]:
                best = (c, lag * ratio + d)
        if best[0] > 0.98:
            return best[1] * fine_factor / rate, best[0], seconds
    return None, best[0], seconds


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("wav")
    ap.add_argument("--around", type=float, help="second to centre the RMS window on "
                    "(default: the loudest jump)")
    ap.add_argument("--music-from", type=float, default=0.0, help="start of the music span, s")
    ap.add_argument("--music-to", type=float, help="end of the music span, s (default: the end, "
                    "at most 80 s after the start)")
    args = ap.parse_args()

    rate, channels, samples = read_wav(args.wav)
    seconds = len(samples) / channels / rate
    peak = max((abs(x) for x in samples), default=0.0)
    clipped = sum(1 for x in samples if abs(x) >= FULL_SCALE)
    rms = per_second_rms(samples, rate, channels)
    print("capture: %.1f s, %d Hz, %d channel(s)" % (seconds, rate, channels))
    print("peak: %.2f dBFS (%.4f)" % (db(peak), peak))
    print("at full scale: %d of %d samples (%.4f %%)" % (clipped, len(samples),
                                                        100.0 * clipped / max(1, len(samples))))
    if rms:
        print("rms per second: " + " ".join("%.3f" % r for r in rms))
        jumps = [(rms[i + 1] - rms[i], i + 1) for i in range(len(rms) - 1)]
        at = int(args.around) if args.around is not None else max(jumps, default=(0, 0))[1]
        lo, hi = max(0, at - 3), min(len(rms), at + 4)
        print("around %d s: " % at + "  ".join("%d:%.3f" % (i, rms[i]) for i in range(lo, hi)))
        print("loudest second: %d s at %.3f rms (%.1f dBFS)" %
              (max(range(len(rms)), key=rms.__getitem__), max(rms), db(max(rms))))
    end = args.music_to if args.music_to is not None else min(seconds, args.music_from + 80.0)
    period, corr, span = music_period(samples, rate, channels, args.music_from, end)
    if period is None:
        print("music period: no repeat within %.1f s (best self-match %.3f over %.1f s)" %
              (span / 2, corr, span))
    else:
        print("music period: %.2f s (self-match %.3f over %.1f s)" % (period, corr, span))


if __name__ == "__main__":
    main()
