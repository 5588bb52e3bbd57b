/*
 * Builds one 256-entry lookup curve per colour channel from three colour balances, then folds
 * brightness and contrast into those curves and applies them to 24-bit pixel rows.
 * BuildColorTables clamps its inputs and builds the balance curves into red, green and blue. It
 * then composes brightness followed by contrast into `work`, and replaces each curve entry with
 * `work` at that entry. The transfer tables behind the balance curves are a single function-local
 * static, built on first use and only read after that.
 */
#include "core/calib/colour_balance.h"

#include <cmath>
#include <cstddef>

namespace {

// The double nearest to 1/127.
constexpr double kInv127 = 0.007874015748031496;

// Per-level weights, indexed 0..255, that scale a balance value into an offset for one tonal band;
// positive values use the Add tables and the others use the Subtract tables.
struct TransferTables {
    double shadowsAdd[256];
    double midtonesAdd[256];
    double highlightsAdd[256];
    double shadowsSubtract[256];
    double midtonesSubtract[256];
    double highlightsSubtract[256];

    TransferTables() {
        for (int j = 0; j < 256; ++j) {
            // d runs from -1 at j=0 through 0 at j=127 to 128/127 at j=255, so m peaks at 0.667
            // mid-range; e.g. j=63 gives d≈-0.504 and m≈0.498.
            const double d = (j - 127) * kInv127;
            const double m = 0.667 * (1 - d * d);
            shadowsAdd[j] = midtonesAdd[j] = midtonesSubtract[j] = highlightsSubtract[j] = m;
            // Rises with j: j=0 gives 0.075, and j=16 gives 1.075 - 1/2 = 0.575.
            highlightsAdd[j] = 1.075 - 1 / (j * 0.0625 + 1);
        }
        // The mirror of highlightsAdd, so its weights are largest at the dark end.
        for (int j = 0; j < 256; ++j) shadowsSubtract[j] = highlightsAdd[255 - j];
    }
};

const TransferTables& Transfer() {
    // Initialised once, safely from several capture threads at once.
    static const TransferTables tables;
    return tables;
}

int Clamp(int v, int low, int high) { return v < low ? low : (v > high ? high : v); }

// Each level passes through shadows, then midtones, then highlights, in that order. Each stage
// reads its weight at the level the previous stage produced and is clamped to 0..255. With k=0
// every offset truncates to 0, so the curve is the identity.
void BuildCurve(int k, uint8_t* out) {
    const TransferTables& t = Transfer();
    const double* shadows = k > 0 ? t.shadowsAdd : t.shadowsSubtract;
    const double* midtones = k > 0 ? t.midtonesAdd : t.midtonesSubtract;
    const double* highlights = k > 0 ? t.highlightsAdd : t.highlightsSubtract;
    const double kd = k;
    for (int i = 0; i < 256; ++i) {
        const int s = ClampByte(i + static_cast<int>(std::trunc(kd * shadows[i])));
        const int u = ClampByte(s + static_cast<int>(std::trunc(kd * midtones[s])));
        const int v = ClampByte(u + static_cast<int>(std::trunc(kd * highlights[u])));
        out[i] = static_cast<uint8_t>(v);
    }
}

}  // namespace

int ClampByte(int value) { return Clamp(value, 0, 255); }

void InitColorBalanceTables() { (void)Transfer(); }

void BuildBalanceCurves(int cyanRed, int magentaGreen, int yellowBlue, uint8_t* red, uint8_t* green, uint8_t* blue) {
    BuildCurve(cyanRed, red);
    BuildCurve(magentaGreen, green);
    BuildCurve(yellowBlue, blue);
}

void BuildColorTables(uint8_t* work, int b, int c, int cyanRed, int magentaGreen, int yellowBlue, uint8_t* red,
                      uint8_t* green, uint8_t* blue) {
    if (!work || !red || !green || !blue) return;
    b = Clamp(b, -kAdjustLimit, kAdjustLimit);
    c = Clamp(c, -kAdjustLimit, kAdjustLimit);
    InitColorBalanceTables();
    BuildBalanceCurves(Clamp(cyanRed, -kBalanceLimit, kBalanceLimit), Clamp(magentaGreen, -kBalanceLimit, kBalanceLimit),
                       Clamp(yellowBlue, -kBalanceLimit, kBalanceLimit), red, green, blue);
    uint8_t brightness[256];
    for (int i = 0; i < 256; ++i)
        brightness[i] = static_cast<uint8_t>(b < 0 ? i * (255 + b) / 255 : i + b * (255 - i) / 255);
    double p;
    // p is the exponent of the contrast curve: 0 up to below 1 for lowered contrast, 1 at c=0, and
    // growing as c nears 127. c=127 is set directly to avoid dividing by zero.
    if (c < 0) {
        p = (c + 127) * kInv127;
    } else {
        p = c == 127 ? 127.0 : 127.0 / (127 - c);
    }
    uint8_t contrast[256];
    for (int i = 0; i < 256; ++i) {
        // e is the distance to the nearer end, 0..127. The lower half maps to g and the upper half
        // to 255-g, so the curve is symmetric about the middle.
        int e = i < 255 - i ? i : 255 - i;
        // Lowered contrast lifts the ends towards the middle: level 0 counts
        // as 1 so that it joins its neighbours.
        if (c < 0 && e == 0) e = 1;
        const int g = ClampByte(static_cast<int>(std::trunc(127 * std::pow(e * kInv127, p))));
        contrast[i] = static_cast<uint8_t>(i <= 127 ? g : 255 - g);
    }
    for (int i = 0; i < 256; ++i) work[i] = contrast[brightness[i]];
    // Each final entry is work[balance curve[i]], so a pixel gets the balance first, then
    // brightness, then contrast.
    for (int i = 0; i < 256; ++i) {
        red[i] = work[red[i]];
        green[i] = work[green[i]];
        blue[i] = work[blue[i]];
    }
}

void ClampBalanceValues(int32_t v[5]) {
    for (int i = 0; i < 3; ++i) v[i] = Clamp(v[i], -kBalanceLimit, kBalanceLimit);
    for (int i = 3; i < 5; ++i) v[i] = Clamp(v[i], -kAdjustLimit, kAdjustLimit);
}

void ApplyBalanceTables(const uint8_t* source, uint8_t* target, int width, int height, int stride, const uint8_t* red,
                        const uint8_t* green, const uint8_t* blue) {
    // Each row holds width*3 bytes, and stride must cover at least that. Row offsets are computed
    // in size_t so that y*stride is not formed in int.
    if (!source || !target || width <= 0 || height <= 0 || stride < width * 3) return;
    for (int y = 0; y < height; ++y) {
        const uint8_t* s = source + static_cast<size_t>(y) * stride;
        uint8_t* t = target + static_cast<size_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            t[3 * x] = blue[s[3 * x]];
            t[3 * x + 1] = green[s[3 * x + 1]];
            t[3 * x + 2] = red[s[3 * x + 2]];
        }
    }
}
