#include "ui/LineBreaks.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <vector>

namespace boxtext {
namespace {

// What a place between two characters is to the breaking.
enum Place : signed char {
    NoBreak = 0,  // Unicode allows no break here
    Break,        // a break Unicode allows
    Kept,         // allowed, but inside a bracketed phrase no wider than a
                  // line or inside a path: taken only where a line would be
                  // less than a third full
    Last,         // allowed, but between a number and its unit: taken only
                  // where the line has no other place
};

// Punctuation of Chinese text, as wide as an ideograph.
bool isWide(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 0x3000 && u <= 0x303f) || (u >= 0xfe30 && u <= 0xfe4f) || (u >= 0xff00 && u <= 0xff60);
}

bool isOpening(QChar c)
{
    return c.category() == QChar::Punctuation_Open || c.category() == QChar::Punctuation_InitialQuote;
}

// Punctuation that reads wrong at a line's start.
bool isClosing(QChar c)
{
    static const QString marks = QStringLiteral("、。，．：；！？,.:;!?%％…");
    return c.category() == QChar::Punctuation_Close || c.category() == QChar::Punctuation_FinalQuote ||
           marks.contains(c);
}

// A character of a path or an address: anything but a blank and the
// characters of Chinese text (ideographs and their punctuation).
bool isPathChar(QChar c)
{
    return !c.isSpace() && c.unicode() < 0x2e80;
}

// Break or NoBreak at each place 0..n of `line`, as Unicode's line-breaking
// rules say (the ends count as NoBreak). Qt's rules predate one of them:
// a wide opening bracket after a Latin letter or a digit ("zip（241") may
// start a line.
std::vector<Place> unicodeBreaks(const QString& line)
{
    std::vector<Place> places(static_cast<size_t>(line.size()) + 1, NoBreak);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, line);
    for (int p = finder.toNextBoundary(); p > 0 && p < line.size(); p = finder.toNextBoundary())
        places[static_cast<size_t>(p)] = Break;
    for (int p = 1; p < line.size(); ++p) {
        if (isOpening(line.at(p)) && isWide(line.at(p)) && line.at(p - 1).isLetterOrNumber())
            places[static_cast<size_t>(p)] = Break;
    }
    return places;
}

void keepRange(std::vector<Place>& places, int from, int to)
{
    for (int p = from; p <= to; ++p)
        if (places[static_cast<size_t>(p)] == Break)
            places[static_cast<size_t>(p)] = Kept;
}

// The breaks between a number and what follows it ("4 MB", "241 道题").
void keepNumbersWithUnits(const QString& line, std::vector<Place>& places)
{
    for (int p = 1; p < line.size(); ++p) {
        if (places[static_cast<size_t>(p)] == NoBreak || !(line.at(p).isLetter() || line.at(p) == QLatin1Char('%')))
            continue;
        int before = p - 1;
        while (before > 0 && line.at(before) == QLatin1Char(' '))
            --before;
        if (line.at(before).isDigit())
            places[static_cast<size_t>(p)] = Last;
    }
}

// The breaks inside each bracketed phrase no wider than a line (`width`),
// brackets within it included ("（错题的知识点过长（超过 64 KB））"): such a
// phrase, with the closing punctuation after it, can go to the next line
// whole. `x` holds the offsets of
// clusterOffsets. A closing bracket closes the last one still open. Takes
// time in proportion to the length of `line` times the closing brackets of
// one run (each looks ahead at most a line's width); `line` is cut before it
// is laid out.
void keepBracketedPhrases(const QString& line, const std::vector<qreal>& x, qreal width, std::vector<Place>& places)
{
    const int n = line.size();
    // The offset at `p`, or at the next cluster boundary when `p` is inside
    // a cluster.
    const auto offset = [&](int p) {
        while (p < n && x[static_cast<size_t>(p)] < 0)
            ++p;
        return x[static_cast<size_t>(p)];
    };
    // +1 where a kept phrase's inside starts, -1 past its end: the places
    // with a positive running sum lie inside one.
    std::vector<int> depth(static_cast<size_t>(n) + 2, 0);
    std::vector<int> open;
    for (int p = 0; p < n; ++p) {
        const QChar c = line.at(p);
        if (isOpening(c)) {
            open.push_back(p);
        } else if (!open.empty() &&
                   (c.category() == QChar::Punctuation_Close || c.category() == QChar::Punctuation_FinalQuote)) {
            const int from = open.back();
            open.pop_back();
            // The phrase goes with what may not be parted from it ("）。").
            int end = p + 1;
            while (end < n && places[static_cast<size_t>(end)] == NoBreak && offset(end) - offset(from) <= width)
                ++end;
            if (offset(end) - offset(from) <= width) {
                ++depth[static_cast<size_t>(from + 1)];
                --depth[static_cast<size_t>(p + 1)];
            }
        }
    }
    int inside = 0;
    for (int p = 0; p <= n; ++p) {
        inside += depth[static_cast<size_t>(p)];
        if (inside > 0 && places[static_cast<size_t>(p)] == Break)
            places[static_cast<size_t>(p)] = Kept;
    }
}

// The breaks inside a run of path characters holding '/' or '\'.
void keepPaths(const QString& line, std::vector<Place>& places)
{
    for (int start = 0; start < line.size();) {
        int end = start;
        bool separator = false;
        while (end < line.size() && isPathChar(line.at(end))) {
            separator = separator || line.at(end) == QLatin1Char('/') || line.at(end) == QLatin1Char('\\');
            ++end;
        }
        if (separator)
            keepRange(places, start + 1, end - 1);
        start = end + 1;
    }
}

// Where each character cluster starts and the width of the text before it:
// x[p] >= 0 at every cluster boundary p, -1 elsewhere. Clusters are measured
// alone (a few distinct ones in most texts, so each is measured once).
std::vector<qreal> clusterOffsets(const QString& line, const QFontMetricsF& metrics)
{
    std::vector<qreal> x(static_cast<size_t>(line.size()) + 1, -1);
    QHash<QString, qreal> advances;
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, line);
    qreal width = 0;
    int start = 0;
    x[0] = 0;
    for (int end = clusters.toNextBoundary(); end > 0; end = clusters.toNextBoundary()) {
        const QString cluster = line.mid(start, end - start);
        auto known = advances.constFind(cluster);
        if (known == advances.constEnd())
            known = advances.insert(cluster, metrics.horizontalAdvance(cluster));
        width += known.value();
        x[static_cast<size_t>(end)] = width;
        start = end;
    }
    return x;
}

class Breaker {
public:
    Breaker(const QString& line, const QFont& font, int width)
        : line_(line), metrics_(font), width_(std::max(1, width)), places_(unicodeBreaks(line)),
          x_(clusterOffsets(line, metrics_))
    {
        keepBracketedPhrases(line, x_, width_, places_);
        keepPaths(line, places_);
        keepNumbersWithUnits(line, places_);
    }

    QStringList lines()
    {
        QStringList out;
        for (int start = 0; start < line_.size();) {
            const int end = lineEnd(start);
            out << line_.mid(start, end - start);
            start = end;
        }
        return out;
    }

private:
    qreal x(int p) const { return x_[static_cast<size_t>(p)]; }
    bool isCluster(int p) const { return x(p) >= 0; }

    int nextCluster(int p) const
    {
        do
            ++p;
        while (p < line_.size() && !isCluster(p));
        return p;
    }

    int previousCluster(int p) const
    {
        do
            --p;
        while (p > 0 && !isCluster(p));
        return p;
    }

    // The end of the line starting at `start`: the place chosen within
    // `limit`, narrowed while the line measured whole is still wider than
    // the width (clusters side by side can take more than each alone).
    int lineEnd(int start) const
    {
        qreal limit = width_;
        int end = start;
        for (int attempt = 0; attempt < 4; ++attempt) {
            end = choose(start, limit);
            const qreal measured = std::ceil(metrics_.horizontalAdvance(line_.mid(start, end - start)));
            if (measured <= width_ || end == nextCluster(start))
                break;
            limit -= measured - width_ + 1;
        }
        return end;
    }

    int choose(int start, qreal limit) const
    {
        // The furthest cluster boundary within the limit, at least one
        // cluster on.
        int fits = nextCluster(start);
        for (int p = fits; p < line_.size();) {
            const int next = nextCluster(p);
            if (x(next) - x(start) > limit)
                break;
            fits = p = next;
        }
        if (fits >= line_.size())
            return line_.size();
        int last[Last + 1] = {-1, -1, -1, -1};
        for (int p = start + 1; p <= fits; ++p)
            last[places_[static_cast<size_t>(p)]] = p;
        if (last[Break] > 0 && 3 * (x(last[Break]) - x(start)) >= width_)
            return last[Break];
        if (last[Break] > 0 || last[Kept] > 0) {
            const int chosen = std::max(last[Break], last[Kept]);
            // A short head ("还原失败：") is not left alone before a word
            // wider than a line, which is broken between its characters
            // wherever it starts: the word fills this line instead.
            if (3 * (x(chosen) - x(start)) < width_ && !wordFits(chosen))
                return betweenCharacters(start, fits);
            return chosen;
        }
        if (last[Last] > 0)
            return last[Last];
        return betweenCharacters(start, fits);
    }

    // Whether the word starting at `from` (up to the next allowed place,
    // or the end) fits a line of its own.
    bool wordFits(int from) const
    {
        for (int p = nextCluster(from); p < line_.size(); p = nextCluster(p)) {
            if (x(p) - x(from) > width_)
                return false;
            if (places_[static_cast<size_t>(p)] != NoBreak)
                return true;
        }
        return x(line_.size()) - x(from) <= width_;
    }

    // A break inside a word too wide for the line: at `fits`, or up to
    // three clusters earlier where that keeps closing punctuation from the
    // next line's start and opening punctuation from this line's end.
    int betweenCharacters(int start, int fits) const
    {
        int end = fits;
        for (int step = 0; step < 3; ++step) {
            if (!isClosing(line_.at(end)) && !isOpening(line_.at(end - 1)))
                return end;
            const int earlier = previousCluster(end);
            if (earlier <= start)
                break;
            end = earlier;
        }
        return fits;
    }

    const QString& line_;
    QFontMetricsF metrics_;
    int width_;
    std::vector<Place> places_;
    std::vector<qreal> x_;
};

}  // namespace

QStringList breakLine(const QString& line, const QFont& font, int width)
{
    if (line.isEmpty())
        return {QString()};
    return Breaker(line, font, width).lines();
}

}  // namespace boxtext
