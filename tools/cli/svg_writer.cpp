/*
 * Renders an SvgChart to SVG text. The constructor fixes the data ranges and the plot area's size,
 * while Line, Dots and Note only collect series and notes. All layout happens in Fragment: data
 * coordinates pass through X and Y into a plot area set inside fixed margins, and tick spacing
 * comes from TickStep. Document puts the XML declaration in front of the same text, and XmlEscaped
 * is applied to every title, label and note.
 */
#include "tools/cli/svg_writer.h"

#include "tools/cli/value_text.h"

#include <cctype>
#include <cmath>
#include <cstdio>

namespace cli
{

namespace
{

// The plot area inside the chart: margins for the title, tick labels and legend.
constexpr double Left = 64, Right = 220, Top = 40, Bottom = 52;
// Width of the plot area in SVG units; with equalScale the height is scaled from it.
constexpr double PlotWidth = 560;

std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// A tick step of 1, 2 or 5 times a power of ten, giving about five ticks.
double TickStep(AxisRange range)
{
    // For example, a range of 0..1.25 gives raw 0.25 and power 0.1, and 0.5 is the first factor ×
    // power not below raw, so the step is 0.5. A range of -2..12 gives raw 2.8, power 1 and step
    // 5.
    const double raw = (range.high - range.low) / 5;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double factor : {1.0, 2.0, 5.0})
        if (raw <= factor * power) return factor * power;
    // Reached only when raw exceeds five times the power; for example, raw 6 gives 10.
    return 10 * power;
}

std::string TickLabel(double value)
{
    char text[32];
    // Values within 1e-12 of zero print as 0, so rounding left over from repeated addition in the
    // tick loop never shows as a tiny exponent.
    std::snprintf(text, sizeof text, "%g", std::abs(value) < 1e-12 ? 0.0 : value);
    return text;
}

} // namespace

// Replaces the five XML special characters, so the result can go in element content and in single-
// or double-quoted attribute values. All other bytes, including UTF-8 sequences, pass through
// unchanged.
std::string XmlEscaped(const std::string& text)
{
    std::string escaped;
    for (char c : text)
    {
        switch (c)
        {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        case '\'':
            escaped += "&apos;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

// With equalScale the height is PlotWidth times the y span over the x span. For example, bezier's
// x range -0.5..4.5 and y range -0.5..2.5 give 560 × 3 / 5 = 336. Otherwise the height is 340
// whatever the ranges.
SvgChart::SvgChart(std::string title, std::string xLabel, std::string yLabel, AxisRange x, AxisRange y,
                   bool equalScale)
    : title_(std::move(title)), xLabel_(std::move(xLabel)), yLabel_(std::move(yLabel)), x_(x), y_(y),
      width_(PlotWidth), height_(equalScale ? PlotWidth * (y.high - y.low) / (x.high - x.low) : 340)
{
}

// Maps linearly, so x_.low lands at Left and x_.high at Left + width_.
double SvgChart::X(double x) const
{
    return Left + (x - x_.low) / (x_.high - x_.low) * width_;
}

// The axis is flipped so that y_.high lands at Top and y_.low at Top + height_, because SVG y
// grows downward.
double SvgChart::Y(double y) const
{
    return Top + (y_.high - y) / (y_.high - y_.low) * height_;
}

void SvgChart::Line(const std::string& label, const std::vector<PlotPoint>& points, const char* colour,
                    bool dashed, bool dots)
{
    series_.push_back({label, points, colour, true, dashed, dots});
}

void SvgChart::Dots(const std::string& label, const std::vector<PlotPoint>& points, const char* colour)
{
    series_.push_back({label, points, colour, false, false, true});
}

void SvgChart::Note(const std::string& text)
{
    notes_.push_back(text);
}

std::string SvgChart::Fragment() const
{
    const double totalWidth = Left + width_ + Right;
    // Each note adds an 18-unit line below the plot, the same step noteY takes further down.
    const double totalHeight = Top + height_ + Bottom + 18.0 * static_cast<double>(notes_.size());
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Number(totalWidth) +
                      "\" height=\"" + Number(totalHeight) + "\" viewBox=\"0 0 " + Number(totalWidth) + " " +
                      Number(totalHeight) + "\" font-family=\"sans-serif\" font-size=\"12\">\n";
    svg += "<title>" + XmlEscaped(title_) + "</title>\n";
    svg += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    svg += "<text x=\"" + Number(Left) + "\" y=\"24\" font-size=\"15\" font-weight=\"bold\">" +
           XmlEscaped(title_) + "</text>\n";

    // Grid, ticks and axis labels. Points outside the ranges are clipped to the plot area.
    // The clip path's id is the chart's own, so that several charts can share one HTML page.
    std::string id = "plot-";
    // Letters and digits are lowercased and every other byte becomes '-', so two charts with the
    // same title on one page get the same id.
    for (char c : title_)
        id += std::isalnum(static_cast<unsigned char>(c)) ? static_cast<char>(std::tolower(c)) : '-';
    svg += "<defs><clipPath id=\"" + id + "\"><rect x=\"" + Number(Left) + "\" y=\"" + Number(Top) +
           "\" width=\"" + Number(width_) + "\" height=\"" + Number(height_) + "\"/></clipPath></defs>\n";
    svg += "<g class=\"axes\" stroke=\"#ddd\">\n";
    const double xStep = TickStep(x_), yStep = TickStep(y_);
    std::string labels;
    // Starts at the first multiple of the step at or above low. The slack of a billionth of a step
    // keeps the tick at high even when repeated addition overshoots it slightly.
    for (double x = std::ceil(x_.low / xStep) * xStep; x <= x_.high + xStep * 1e-9; x += xStep)
    {
        svg += "<line x1=\"" + Number(X(x)) + "\" y1=\"" + Number(Top) + "\" x2=\"" + Number(X(x)) +
               "\" y2=\"" + Number(Top + height_) + "\"/>\n";
        labels += "<text x=\"" + Number(X(x)) + "\" y=\"" + Number(Top + height_ + 16) +
                  "\" text-anchor=\"middle\">" + TickLabel(x) + "</text>\n";
    }
    for (double y = std::ceil(y_.low / yStep) * yStep; y <= y_.high + yStep * 1e-9; y += yStep)
    {
        svg += "<line x1=\"" + Number(Left) + "\" y1=\"" + Number(Y(y)) + "\" x2=\"" + Number(Left + width_) +
               "\" y2=\"" + Number(Y(y)) + "\"/>\n";
        labels += "<text x=\"" + Number(Left - 6) + "\" y=\"" + Number(Y(y) + 4) + "\" text-anchor=\"end\">" +
                  TickLabel(y) + "</text>\n";
    }
    svg += "</g>\n<rect x=\"" + Number(Left) + "\" y=\"" + Number(Top) + "\" width=\"" + Number(width_) +
           "\" height=\"" + Number(height_) + "\" fill=\"none\" stroke=\"#444\"/>\n";
    // Tick labels were collected separately, so they are drawn after the border and outside the
    // grey axes group.
    svg += labels;
    svg += "<text x=\"" + Number(Left + width_ / 2) + "\" y=\"" + Number(Top + height_ + 38) +
           "\" text-anchor=\"middle\">" + XmlEscaped(xLabel_) + "</text>\n";
    svg += "<text transform=\"translate(16 " + Number(Top + height_ / 2) +
           ") rotate(-90)\" text-anchor=\"middle\">" + XmlEscaped(yLabel_) + "</text>\n";

    // Series, each with its exact values; then the legend.
    for (const Series& series : series_)
    {
        std::string values, coordinates;
        for (const PlotPoint& p : series.points)
        {
            // data-points lists every point, non-finite ones included, as Decimal text.
            // coordinates skips any point with a NaN or infinite component, so the polyline joins
            // the finite points that remain.
            values += (values.empty() ? "" : " ") + Decimal(p.x) + "," + Decimal(p.y);
            if (std::isfinite(p.x) && std::isfinite(p.y))
                coordinates += (coordinates.empty() ? "" : " ") + Number(X(p.x)) + "," + Number(Y(p.y));
        }
        svg += "<g class=\"series\" data-label=\"" + XmlEscaped(series.label) + "\" data-points=\"" + values +
               "\" clip-path=\"url(#" + id + ")\">\n";
        // A Dots series has line set to false and gets no polyline; a Line with dots set gets both
        // the polyline and the circles.
        if (series.line)
            svg += "<polyline points=\"" + coordinates + "\" fill=\"none\" stroke=\"" + series.colour +
                   "\" stroke-width=\"2\"" + (series.dashed ? " stroke-dasharray=\"6 4\"" : "") + "/>\n";
        if (series.dots)
            for (const PlotPoint& p : series.points)
                if (std::isfinite(p.x) && std::isfinite(p.y))
                    svg += "<circle cx=\"" + Number(X(p.x)) + "\" cy=\"" + Number(Y(p.y)) +
                           "\" r=\"3.5\" fill=\"" + series.colour + "\"/>\n";
        svg += "</g>\n";
    }
    // The legend stacks one entry per series, 18 units apart, to the right of the plot area and in
    // the order the series were added. A series without a line gets a 7-unit stroke as its swatch.
    double legendY = Top + 8;
    for (const Series& series : series_)
    {
        const double legendX = Left + width_ + 14;
        svg += "<line x1=\"" + Number(legendX) + "\" y1=\"" + Number(legendY) + "\" x2=\"" +
               Number(legendX + 22) + "\" y2=\"" + Number(legendY) + "\" stroke=\"" + series.colour +
               "\" stroke-width=\"" + (series.line ? "2" : "7") + "\"" +
               (series.dashed ? " stroke-dasharray=\"6 4\"" : "") + "/>\n";
        svg += "<text x=\"" + Number(legendX + 28) + "\" y=\"" + Number(legendY + 4) + "\">" +
               XmlEscaped(series.label) + "</text>\n";
        legendY += 18;
    }
    // Notes start below the x-axis label, which sits at Top + height_ + 38.
    double noteY = Top + height_ + 58;
    for (const std::string& note : notes_)
    {
        svg += "<text x=\"" + Number(Left) + "\" y=\"" + Number(noteY) + "\" fill=\"#333\">" +
               XmlEscaped(note) + "</text>\n";
        noteY += 18;
    }
    return svg + "</svg>\n";
}

std::string SvgChart::Document() const
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + Fragment();
}

} // namespace cli
