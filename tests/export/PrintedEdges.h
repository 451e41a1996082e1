#pragma once

// The lines of a printed grid of cells, measured edge by edge: where a page
// shows one table of rows x columns cells whose words sit at the top left
// of each cell above an empty line, each edge's thickness, whether it is
// broken (dashed, dotted) and its colour.

#include <QColor>
#include <QImage>

#include <algorithm>
#include <vector>

namespace printededges {

// What is printed along one edge; thickness 0 where no line is.
struct Line {
    int thickness = 0;    // pixels across the line that are dark along it (a double line's gap left out)
    bool broken = false;  // dashed or dotted
    char colour = 0;      // 'k' black, 'r' red, 'g' green, 'b' blue
};

inline bool dark(QRgb p)
{
    return qGray(p) < 160;
}

// Where the grid's lines run: rows + 1 heights, columns + 1 abscissas.
struct Grid {
    std::vector<int> ys;
    std::vector<int> xs;
};

namespace detail {

// Runs of true, each as its middle, runs closer than `gap` joined.
inline std::vector<int> bands(const std::vector<bool>& on, int gap)
{
    std::vector<int> middles;
    int start = -1;
    int end = -1;
    for (int i = 0; i <= static_cast<int>(on.size()); ++i) {
        const bool is = i < static_cast<int>(on.size()) && on[i];
        if (is && start >= 0 && i - end > gap) {
            middles.push_back((start + end) / 2);
            start = -1;
        }
        if (is) {
            if (start < 0)
                start = i;
            end = i;
        }
    }
    if (start >= 0)
        middles.push_back((start + end) / 2);
    return middles;
}

inline char colourOf(long r, long g, long b, long n)
{
    if (n == 0)
        return 0;
    r /= n;
    g /= n;
    b /= n;
    if (r < 90 && g < 90 && b < 90)
        return 'k';
    if (r >= g && r >= b)
        return 'r';
    return g >= b ? 'g' : 'b';
}

// The line across a strip: `across` positions, each dark along the strip
// in a share of `along` samples.
template <typename Pixel>
Line measure(int acrossFrom, int acrossTo, int alongFrom, int alongTo, Pixel pixel)
{
    Line line;
    long r = 0, g = 0, b = 0, n = 0;
    double fullest = 0;
    const int samples = std::max(1, alongTo - alongFrom);
    for (int a = acrossFrom; a < acrossTo; ++a) {
        int count = 0;
        for (int s = alongFrom; s < alongTo; ++s) {
            const QRgb p = pixel(a, s);
            if (!dark(p))
                continue;
            ++count;
            r += qRed(p);
            g += qGreen(p);
            b += qBlue(p);
            ++n;
        }
        const double share = double(count) / samples;
        if (share >= 0.3) {
            ++line.thickness;
            fullest = std::max(fullest, share);
        }
    }
    line.broken = line.thickness > 0 && fullest < 0.85;
    line.colour = line.thickness > 0 ? colourOf(r, g, b, n) : 0;
    return line;
}

}  // namespace detail

// The grid of the one table on `page`: its horizontal lines are the rows
// dark over at least `minLength` pixels (a cell's width of solid line is;
// a line of words is not), each at most `maxRow` below the one above, its
// vertical lines those dark over the lower half of a row (where no words
// are). Empty where the page shows no grid of that many lines.
inline Grid gridOf(const QImage& page, int rows, int columns, int minLength, int maxRow)
{
    Grid grid;
    std::vector<bool> lined(page.height());
    for (int y = 0; y < page.height(); ++y) {
        int n = 0;
        for (int x = 0; x < page.width(); ++x)
            n += dark(page.pixel(x, y));
        lined[y] = n >= minLength;
    }
    // The grid: rows + 1 lines each at most `maxRow` below the last (a rule
    // of the page's heading stands apart).
    const std::vector<int> ys = detail::bands(lined, 10);
    for (size_t first = 0; first < ys.size() && grid.ys.empty(); ++first) {
        size_t last = first;
        while (last + 1 < ys.size() && ys[last + 1] - ys[last] <= maxRow)
            ++last;
        if (last - first == static_cast<size_t>(rows))
            grid.ys.assign(ys.begin() + first, ys.begin() + last + 1);
        first = last;
    }
    if (grid.ys.empty())
        return Grid();
    std::vector<bool> upright(page.width());
    for (int r = 0; r < rows; ++r) {
        const int from = (grid.ys[r] + grid.ys[r + 1]) / 2 + 4;
        const int to = grid.ys[r + 1] - 12;
        for (int x = 0; x < page.width() && to > from; ++x) {
            int n = 0;
            for (int y = from; y < to; ++y)
                n += dark(page.pixel(x, y));
            if (n >= (to - from) * 3 / 10)
                upright[x] = true;
        }
    }
    grid.xs = detail::bands(upright, 10);
    if (static_cast<int>(grid.xs.size()) != columns + 1)
        return Grid();
    return grid;
}

// The horizontal edge on the grid's line `row` (0 the top, the number of
// rows the bottom) in column `column`, measured along the cell's middle
// (clear of its words) within `reach` pixels of the line.
inline Line horizontal(const QImage& page, const Grid& grid, int row, int column, int reach)
{
    const int left = grid.xs[column], right = grid.xs[column + 1];
    const int y = grid.ys[row];
    return detail::measure(std::max(0, y - reach), std::min(page.height(), y + reach + 1),
                           left + (right - left) * 3 / 10, right - (right - left) / 10,
                           [&page](int across, int along) { return page.pixel(along, across); });
}

// The vertical edge on the grid's line `column` (0 the left, the number of
// columns the right) in row `row`, measured along the row's lower half
// (clear of its words) within `reach` pixels of the line.
inline Line vertical(const QImage& page, const Grid& grid, int row, int column, int reach)
{
    const int x = grid.xs[column];
    return detail::measure(std::max(0, x - reach), std::min(page.width(), x + reach + 1),
                           (grid.ys[row] + grid.ys[row + 1]) / 2 + 4, grid.ys[row + 1] - 12,
                           [&page](int across, int along) { return page.pixel(across, along); });
}

}  // namespace printededges
