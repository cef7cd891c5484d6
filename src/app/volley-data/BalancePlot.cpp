/*
 * Builds the SVG document by appending elements to one string. Order matters, since later elements
 * are painted over earlier ones: grid lines come before bars, and the rate line before its points.
 * Both panels place stages with the same `centre`, so their columns line up, while each has its
 * own function for heights. SVG's y grows downwards, so a larger value gets a smaller y.
 */
#include "BalancePlot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr double kWidth = 800, kHeight = 640;
constexpr double kLeft = 80, kRight = 30;  // room for the value axis' labels and title
// 800 - 80 - 30 leaves 690 units for the stages to share.
constexpr double kPlotWidth = kWidth - kLeft - kRight;
// Top and bottom of each panel's plotting area.
constexpr double kTop1 = 90, kBottom1 = 320;
// The gap between 320 and 414 holds the first panel's axis title at 358, this panel's heading at
// 388 and the note on hollow points at 406. Moving a panel means checking these offsets.
constexpr double kTop2 = 414, kBottom2 = 584;
constexpr const char* kBarColour = "#3b73b9";
constexpr const char* kRateColour = "#c8452c";
constexpr int64_t kFewRuns = 5;  // fewer runs than this reaching a stage: its end rate is drawn hollow

// Zeros are trimmed only after a decimal point; with `decimals` 0, "100" would otherwise shrink to
// "1".
std::string Number(double value, int decimals = 2) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    std::string text = buffer;
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    return text;
}

// Serves for element text and for attributes in double quotes. The unsigned cast keeps bytes from
// 0x80 up, so a UTF-8 file name survives; as signed chars they would be negative and be dropped.
// Line breaks are dropped with the other control characters.
std::string Escaped(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default:
                // Control characters are not allowed in XML 1.0 text.
                if (static_cast<unsigned char>(c) >= 0x20 || c == '\t') out += c;
        }
    }
    return out;
}

// A step of 1, 2 or 5 times a power of ten that gives at most `most` steps up to `top`.
int64_t NiceStep(int64_t top, int64_t most) {
    // Tries 1, 2, 5, 10, 20 and so on until one fits. For `top` 45 and `most` 6 the whole-number
    // quotients are 45, 22, 9 and 4, so the step is 10.
    for (int64_t power = 1;; power *= 10)
        for (const int64_t m : {1, 2, 5})
            if (top / (m * power) <= most) return m * power;
}

// Collects the document. Text escapes its content, but `extra` goes in as it stands, so it must be
// valid attributes and begin with a space.
struct Svg {
    std::string text;
    void Line(double x1, double y1, double x2, double y2, const char* stroke, double width = 1,
              const char* extra = "") {
        text += "<line x1=\"" + Number(x1) + "\" y1=\"" + Number(y1) + "\" x2=\"" + Number(x2) + "\" y2=\"" +
                Number(y2) + "\" stroke=\"" + stroke + "\" stroke-width=\"" + Number(width) + "\"" + extra + "/>\n";
    }
    void Text(double x, double y, std::string_view content, const char* anchor, int size, const char* extra = "") {
        text += "<text x=\"" + Number(x) + "\" y=\"" + Number(y) + "\" text-anchor=\"" + anchor + "\" font-size=\"" +
                std::to_string(size) + "\"" + extra + ">" + Escaped(content) + "</text>\n";
    }
};

}  // namespace

std::string BalancePlotSvg(const std::vector<BalanceRun>& runs, std::string_view source) {
    const StageCounts counts = CountStages(runs);
    const int64_t highest = counts.HighestStage();
    std::vector<double> stages;
    for (const BalanceRun& run : runs) stages.push_back(static_cast<double>(run.stage));
    const Quartiles stage = QuartilesOf(stages);
    // The highest stage is at least 1 when there are runs, so this doesn't divide by zero. With 10
    // stages a band is 69 wide and stage 1 is centred at 80 + 34.5 = 114.5. `centre` takes a
    // double so that a median of 2.5 falls between stages 2 and 3.
    const double band = kPlotWidth / static_cast<double>(highest);
    const auto centre = [band](double s) { return kLeft + (s - 0.5) * band; };

    Svg svg;
    svg.text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Number(kWidth) + "\" height=\"" +
               Number(kHeight) + "\" viewBox=\"0 0 " + Number(kWidth) + " " + Number(kHeight) +
               "\" font-family=\"DejaVu Sans, Arial, sans-serif\">\n";
    // Kept unescaped here, because both uses below escape it; doing it here as well would show
    // "&amp;" in the picture.
    const std::string title = "Stage reached by " + std::to_string(runs.size()) + (runs.size() == 1 ? " run" : " runs") +
                              " (" + std::string(source) + ")";
    svg.text += "<title>" + Escaped(title) + "</title>\n";
    svg.text += "<rect x=\"0\" y=\"0\" width=\"" + Number(kWidth) + "\" height=\"" + Number(kHeight) +
                "\" fill=\"#ffffff\"/>\n";
    svg.Text(kWidth / 2, 32, title, "middle", 20, " font-weight=\"bold\"");
    svg.Text(kWidth / 2, 56,
             "median stage " + Number(stage.median) + ", quartiles " + Number(stage.q1) + " to " + Number(stage.q3) +
                 ", lowest " + Number(stage.min) + ", highest " + Number(stage.max),
             "middle", 14, " fill=\"#444444\"");

    // The stage axis under each panel; labels at a step that keeps them apart.
    const int64_t stageStep = NiceStep(highest, 16);
    // For 40 stages the step is 5, as 40 / 2 = 20 is over the limit of 16 and 40 / 5 = 8 is not.
    // The labels are then 1, 5, 10 and on to 40.
    const auto stageAxis = [&](double bottom, const char* label) {
        svg.Line(kLeft, bottom, kLeft + kPlotWidth, bottom, "#000000");
        for (int64_t s = 1; s <= highest; ++s) {
            // Stage 1 is marked too where the next label is far enough away.
            if (s % stageStep != 0 && !(s == 1 && stageStep >= 5)) continue;
            svg.Line(centre(static_cast<double>(s)), bottom, centre(static_cast<double>(s)), bottom + 5, "#000000");
            svg.Text(centre(static_cast<double>(s)), bottom + 19, std::to_string(s), "middle", 12);
        }
        svg.Text(kLeft + kPlotWidth / 2, bottom + 38, label, "middle", 14);
    };
    // The label turns around its own anchor point, so it stays centred on the panel's height.
    const auto valueAxis = [&](double top, double bottom, const std::string& label) {
        svg.Line(kLeft, top, kLeft, bottom, "#000000");
        svg.text += "<text x=\"22\" y=\"" + Number((top + bottom) / 2) + "\" text-anchor=\"middle\" font-size=\"14\" "
                    "transform=\"rotate(-90 22 " + Number((top + bottom) / 2) + ")\">" + Escaped(label) + "</text>\n";
    };

    // Panel 1: runs ending at each stage.
    int64_t most = 1;
    for (const int64_t n : counts.ended) most = std::max(most, n);
    const int64_t countStep = NiceStep(most, 6);
    // Rounds up to a whole number of steps, so the tallest bar stays inside the panel and the top
    // grid line has a label: 45 with a step of 10 gives (45 + 9) / 10 * 10 = 50.
    const int64_t countTop = (most + countStep - 1) / countStep * countStep;
    // Zero maps to 320 and `countTop` to 90. With a top of 50, a count of 20 lies at 320 - 0.4 *
    // 230 = 228.
    const auto yCount = [countTop](double n) { return kBottom1 - n / static_cast<double>(countTop) * (kBottom1 - kTop1); };
    svg.Text(kLeft, kTop1 - 10, "Runs ending at each stage", "start", 15, " font-weight=\"bold\"");
    for (int64_t n = 0; n <= countTop; n += countStep) {
        const double y = yCount(static_cast<double>(n));
        // At zero the stage axis is drawn instead of a grid line.
        if (n > 0) svg.Line(kLeft, y, kLeft + kPlotWidth, y, "#dddddd");
        svg.Line(kLeft - 5, y, kLeft, y, "#000000");
        svg.Text(kLeft - 8, y + 4, std::to_string(n), "end", 12);
    }
    // The cap takes effect below ten stages: nine give bands of 76.67, and 80% of that is over 60.
    const double barWidth = std::min(band * 0.8, 60.0);  // a few stages still give bars, not blocks
    for (int64_t s = 1; s <= highest; ++s) {
        const int64_t n = counts.ended[static_cast<size_t>(s)];
        // The inner title of a bar is what browsers show as a tooltip.
        if (n == 0) continue;
        const double top = yCount(static_cast<double>(n));
        svg.text += "<rect class=\"bar\" x=\"" + Number(centre(static_cast<double>(s)) - barWidth / 2) + "\" y=\"" +
                    Number(top) + "\" width=\"" + Number(barWidth) + "\" height=\"" + Number(kBottom1 - top) +
                    "\" fill=\"" + kBarColour + "\"><title>stage " + std::to_string(s) + ": " + std::to_string(n) +
                    (n == 1 ? " run" : " runs") + "</title></rect>\n";
    }
    // Drawn after the bars so that they don't cover it.
    const double medianX = centre(stage.median);
    svg.Line(medianX, kTop1, medianX, kBottom1, "#222222", 1.5, " stroke-dasharray=\"6 4\"");
    svg.Text(medianX + 6, kTop1 + 14, "median " + Number(stage.median), "start", 13);
    valueAxis(kTop1, kBottom1, "runs");
    stageAxis(kBottom1, "stage reached");

    // Panel 2: the end rate, where a stage stops the runs that got to it.
    const auto yRate = [](double rate) { return kBottom2 - rate * (kBottom2 - kTop2); };
    svg.Text(kLeft, kTop2 - 26, "End rate: of the runs that reached a stage, the share that ended there", "start", 15,
             " font-weight=\"bold\"");
    for (int percent = 0; percent <= 100; percent += 25) {
        const double y = yRate(percent / 100.0);
        if (percent > 0) svg.Line(kLeft, y, kLeft + kPlotWidth, y, "#dddddd");
        svg.Line(kLeft - 5, y, kLeft, y, "#000000");
        svg.Text(kLeft - 8, y + 4, std::to_string(percent) + "%", "end", 12);
    }
    std::string points;
    // Stages where no run ended are included, at a rate of 0. Some run reached each stage up to
    // the highest, and all that reached the highest ended there, so the line finishes at 100%.
    // Runs ending at 1, 2, 2 and 3 give 25%, 66.67% and 100%.
    for (int64_t s = 1; s <= highest; ++s) {
        points += (s > 1 ? " " : "") + Number(centre(static_cast<double>(s))) + "," +
                  Number(yRate(counts.EndRate(static_cast<size_t>(s))));
    }
    svg.text += "<polyline class=\"rate\" points=\"" + points + "\" fill=\"none\" stroke=\"" + kRateColour +
                "\" stroke-width=\"2\"/>\n";
    // Points shrink as stages crowd together: 100 stages give 6.9 * 0.3 = 2.07, and 200 would give
    // 1.035 but are held at 1.5.
    const double radius = std::clamp(band * 0.3, 1.5, 4.0);
    bool fewShown = false;
    for (int64_t s = 1; s <= highest; ++s) {
        const auto i = static_cast<size_t>(s);
        // A rate out of a handful of runs says little: its point is hollow.
        const bool few = counts.reached[i] < kFewRuns;
        // Remembered so that the note appears only if there is a hollow point to explain.
        fewShown = fewShown || few;
        // The hollow fill is white rather than none, so it hides the rate line running behind it.
        svg.text += "<circle class=\"rate-point\" cx=\"" + Number(centre(static_cast<double>(s))) + "\" cy=\"" +
                    Number(yRate(counts.EndRate(i))) + "\" r=\"" + Number(radius) + "\" fill=\"" +
                    (few ? "#ffffff" : kRateColour) + "\" stroke=\"" + kRateColour + "\" stroke-width=\"1.5\"><title>stage " + std::to_string(s) + ": " + std::to_string(counts.ended[i]) + " of " +
                    std::to_string(counts.reached[i]) + " ended here</title></circle>\n";
    }
    if (fewShown)
        svg.Text(kLeft, kTop2 - 8, "hollow points: fewer than " + std::to_string(kFewRuns) + " runs reached the stage",
                 "start", 12, " fill=\"#444444\"");
    valueAxis(kTop2, kBottom2, "end rate");
    stageAxis(kBottom2, "stage");
    svg.text += "</svg>\n";
    return svg.text;
}
