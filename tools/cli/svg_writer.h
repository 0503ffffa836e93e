// A small SVG writer for line charts: axes with ticks, lines, dots and a legend. Each series
// is one <g class="series"> whose data-points attribute holds the plotted values exactly, as
// the shortest decimals that read back to the same floats, so a test can compare the picture
// with the kernels' results.
#pragma once

#include <string>
#include <vector>

namespace cli
{

struct PlotPoint
{
    float x, y;
};

struct AxisRange
{
    double low, high;
};

class SvgChart
{
  public:
    // equalScale: one unit is as long on both axes (for paths in a plane); the chart's height
    // follows from its width.
    SvgChart(std::string title, std::string xLabel, std::string yLabel, AxisRange x, AxisRange y,
             bool equalScale = false);

    void Line(const std::string& label, const std::vector<PlotPoint>& points, const char* colour,
              bool dashed = false, bool dots = false);
    void Dots(const std::string& label, const std::vector<PlotPoint>& points, const char* colour);
    void Note(const std::string& text);

    // The whole document, with the XML declaration; Fragment() leaves that out, for HTML.
    std::string Document() const;
    std::string Fragment() const;

  private:
    struct Series
    {
        std::string label;
        std::vector<PlotPoint> points;
        const char* colour;
        bool line, dashed, dots;
    };

    double X(double x) const;
    double Y(double y) const;

    std::string title_, xLabel_, yLabel_;
    AxisRange x_, y_;
    double width_, height_;
    std::vector<Series> series_;
    std::vector<std::string> notes_;
};

// Text escaped for XML content and attribute values.
std::string XmlEscaped(const std::string& text);

} // namespace cli
