/*
 * Scales a picture with a triangle filter, or just strips its alpha, and returns 8-bit RGB.
 * Scaling first works out which input pixels feed each output column and row, and with what
 * weight. A horizontal pass then writes float rows at the new width, and a vertical pass blends
 * those rows into the result, so values are rounded to bytes just once. Large pictures have their
 * rows split among threads, and the first pass is joined before the second reads its buffer.
 */
#include "imaging/image_resample.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

namespace quarnel {

namespace {

// For each output position, the first input index and the normalised weights of the inputs it
// draws from.
struct Taps
{
    std::vector<int> first;
    std::vector<int> count;
    std::vector<float> weights;  // count[i] weights per output, packed
    std::vector<size_t> offset;
};

Taps computeTaps(int inSize, int outSize)
{
    Taps taps;
    taps.first.resize(outSize);
    taps.count.resize(outSize);
    taps.offset.resize(outSize);
    // Input pixels per output pixel: above 1 when shrinking, below 1 when enlarging.
    const double scale = double(inSize) / double(outSize);
    const double radius = std::max(1.0, scale);  // triangle of half-width 1, stretched when shrinking
    for (int o = 0; o < outSize; ++o) {
        // Pixel centres lie at half positions. Shrinking 4 pixels to 2 gives scale 2 and radius 2;
        // output 0 has its centre at 1.0 and draws on inputs 0 to 3 with weights 0.75, 0.75, 0.25
        // and 0.
        const double centre = (o + 0.5) * scale;
        const int lo = std::max(0, int(std::floor(centre - radius)));
        const int hi = std::min(inSize - 1, int(std::ceil(centre + radius)));
        taps.first[o] = lo;
        taps.offset[o] = taps.weights.size();
        double sum = 0;
        const size_t start = taps.weights.size();
        for (int i = lo; i <= hi; ++i) {
            const double w = std::max(0.0, 1.0 - std::abs((i + 0.5 - centre) / radius));
            taps.weights.push_back(float(w));
            sum += w;
        }
        if (sum <= 0) {  // only at the very edge: take the nearest pixel
            std::fill(taps.weights.begin() + long(start), taps.weights.end(), 0.0f);
            taps.weights[start + size_t(std::clamp(int(centre), lo, hi) - lo)] = 1.0f;
            sum = 1;
        }
        // Dividing by the sum makes the weights add up to 1, so a flat colour keeps its brightness
        // even where the window is cut off at an edge. The example above becomes 3/7, 3/7, 1/7 and
        // 0.
        for (size_t k = start; k < taps.weights.size(); ++k)
            taps.weights[k] = float(taps.weights[k] / sum);
        taps.count[o] = int(taps.weights.size() - start);
    }
    return taps;
}

template <typename Work>
void forRowsInParallel(int rows, long long workPerRow, Work work)
{
    const long long total = rows * workPerRow;
    // Small jobs stay on the calling thread. hardware_concurrency may return 0 when the number is
    // unknown, hence the lower bound of 1.
    const unsigned threads = total < 2'000'000 ? 1u : std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    if (threads == 1) {
        work(0, rows);
        return;
    }
    std::vector<std::thread> pool;
    // Rounded up so that no row is left over: 10 rows on 4 threads give a step of 3 and the ranges
    // 0–3, 3–6, 6–9 and 9–10. Fewer threads may start than planned, as 9 rows on 8 threads need
    // only 5.
    const int step = (rows + int(threads) - 1) / int(threads);
    for (int begin = 0; begin < rows; begin += step)
        pool.emplace_back(work, begin, std::min(rows, begin + step));
    // The work refers to the caller's local buffers, so every thread must have ended before this
    // function returns.
    for (std::thread &t : pool)
        t.join();
}

inline uchar toByte(float v)
{
    // Rounds to the nearest integer and clamps, since float sums can land slightly outside 0 to
    // 255.
    return uchar(std::clamp(int(std::lround(v)), 0, 255));
}

}  // namespace

QImage resampleTriangleToRgb(const QImage &argb, int width, int height)
{
    const int inW = argb.width();
    const int inH = argb.height();
    const Taps horizontal = computeTaps(inW, width);
    const Taps vertical = computeTaps(inH, height);

    // Horizontal pass over every input row into a float buffer of width × inH × 3.
    std::vector<float> middle(size_t(width) * size_t(inH) * 3);
    forRowsInParallel(inH, (long long)horizontal.weights.size(), [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            const QRgb *row = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
            float *out = middle.data() + size_t(y) * size_t(width) * 3;
            for (int x = 0; x < width; ++x) {
                const float *w = horizontal.weights.data() + horizontal.offset[x];
                // Weights and pixels run in step from here: w[k] belongs to input column first[x]
                // + k.
                const QRgb *src = row + horizontal.first[x];
                float r = 0, g = 0, b = 0;
                for (int k = 0; k < horizontal.count[x]; ++k) {
                    const QRgb p = src[k];
                    r += w[k] * float(qRed(p));
                    g += w[k] * float(qGreen(p));
                    b += w[k] * float(qBlue(p));
                }
                out[3 * x] = r;
                out[3 * x + 1] = g;
                out[3 * x + 2] = b;
            }
        }
    });

    QImage result(width, height, QImage::Format_RGB888);
    forRowsInParallel(height, (long long)width * 3 * 8, [&](int begin, int end) {
        std::vector<float> accumulator(size_t(width) * 3);
        for (int y = begin; y < end; ++y) {
            std::fill(accumulator.begin(), accumulator.end(), 0.0f);
            const float *w = vertical.weights.data() + vertical.offset[y];
            for (int k = 0; k < vertical.count[y]; ++k) {
                // The same scheme as in the horizontal pass, but first[y] + k now names a whole
                // row of the buffer. Adding row by row reads the memory in sequence.
                const float *src = middle.data() + size_t(vertical.first[y] + k) * size_t(width) * 3;
                const float weight = w[k];
                for (size_t i = 0; i < accumulator.size(); ++i)
                    accumulator[i] += weight * src[i];
            }
            uchar *out = result.scanLine(y);
            for (size_t i = 0; i < accumulator.size(); ++i)
                out[i] = toByte(accumulator[i]);
        }
    });
    return result;
}

QImage dropAlphaToRgb(const QImage &argb)
{
    QImage result(argb.width(), argb.height(), QImage::Format_RGB888);
    for (int y = 0; y < argb.height(); ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        // Each line is fetched anew because QImage pads lines to four bytes: 5 pixels take 15
        // bytes but occupy 16.
        uchar *out = result.scanLine(y);
        for (int x = 0; x < argb.width(); ++x) {
            out[3 * x] = uchar(qRed(row[x]));
            out[3 * x + 1] = uchar(qGreen(row[x]));
            out[3 * x + 2] = uchar(qBlue(row[x]));
        }
    }
    return result;
}

}  // namespace quarnel
