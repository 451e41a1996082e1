/*
 * Turns database counts into the plain figures the statistics pages draw. stateSectors and
 * causeSectors build pie sectors. monthKey, applyMonthWindow and monthlySeries lay two month-keyed
 * maps over one twelve-month window and make aligned bar series from them. The remaining functions
 * format sizes and shares as text and order exam points by weight.
 */
#include "library/StatisticsData.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <set>

#include "core/ShownText.h"

namespace statistics {

std::vector<Sector> stateSectors(const std::vector<std::tuple<int, int, int>>& counts)
{
    // labels[i] and colors[i] belong to sector i, numbered 0 to 3.
    static const std::array<const char*, 4> labels = {"初次出错", "重复出错", "多次出错", "已掌握"};
    static const std::array<int, 4> colors = {0xff3333, 0xd62b2b, 0xb62424, 0x33ff33};
    std::array<double, 4> sums{};
    std::array<bool, 4> present{};
    for (const auto& [state, times, count] : counts) {
        int sector = -1;
        // A row (0, t, n) with t from 1 to 3 goes to sector t-1, and (1, any, n) goes to sector 3.
        // Rows such as (0, 4, n) or (2, 1, n) are dropped. Counts add up, so (0,2,3) and (0,2,4)
        // give 重复出错 a value of 7.
        if (state == 0 && times >= 1 && times <= 3)
            sector = times - 1;
        else if (state == 1)
            sector = 3;
        if (sector < 0)
            continue;
        sums[static_cast<std::size_t>(sector)] += count;
        present[static_cast<std::size_t>(sector)] = true;
    }
    std::vector<Sector> sectors;
    // Presence is tracked apart from the sum, so a sector whose rows all count 0 still appears,
    // with value 0.
    for (std::size_t i = 0; i < sums.size(); ++i)
        if (present[i])
            sectors.push_back({labels[i], sums[i], colors[i]});
    return sectors;
}

std::vector<Sector> causeSectors(const std::map<std::string, int>& counts)
{
    std::vector<Sector> sectors;
    for (const auto& [name, count] : counts)
        sectors.push_back({shown::utf8(name, shown::kChartChars), static_cast<double>(count), -1});
    return sectors;
}

std::string monthKey(int year, int month)
{
    char key[32];
    // The zero padding makes the key's string order follow month order for four-digit years, which
    // the map ordering below relies on.
    std::snprintf(key, sizeof key, "%04d%02d", year, month);
    return key;
}

void applyMonthWindow(std::map<std::string, int>& counts, int year, int month)
{
    if (counts.empty())
        return;
    // The window begins with the month after (year, month), one year earlier. For month 5 it
    // starts at month 6 of year-1; for month 12 it starts in January of the same year.
    int y = month == 12 ? year : year - 1;
    int m = month == 12 ? 1 : month + 1;
    const std::string first = monthKey(y, m);
    // Removes every key that sorts before the first window month. This works because all keys have
    // the same fixed width.
    counts.erase(counts.begin(), counts.lower_bound(first));
    for (int i = 0; i < 12; ++i) {
        // emplace keeps any count already stored and adds 0 only for missing months.
        counts.emplace(monthKey(y, m), 0);
        if (++m > 12) {
            m = 1;
            ++y;
        }
    }
}

MonthlySeries monthlySeries(std::map<std::string, int> added, std::map<std::string, int> mastered, int year, int month)
{
    applyMonthWindow(added, year, month);
    applyMonthWindow(mastered, year, month);
    std::set<std::string> months;
    for (const auto& entry : added)
        months.insert(entry.first);
    for (const auto& entry : mastered)
        months.insert(entry.first);
    MonthlySeries series;
    series.months.assign(months.begin(), months.end());
    // An empty map yields an empty values vector, not twelve zeros, so the chart can leave that
    // series out.
    auto fill = [&](const std::map<std::string, int>& counts, std::vector<double>& values) {
        if (counts.empty())
            return;
        for (const std::string& key : series.months) {
            const auto it = counts.find(key);
            values.push_back(it == counts.end() ? 0.0 : static_cast<double>(it->second));
        }
    };
    fill(added, series.added);
    fill(mastered, series.mastered);
    return series;
}

QString sizeText(qulonglong bytes)
{
    const double value = static_cast<double>(bytes);
    // The comparisons are strict: exactly 1073741824 bytes shows as "1024.00M", not "1.00G".
    if (bytes > 1073741824ull)
        return QString::number(value / 1024 / 1024 / 1024, 'f', 2) + QLatin1Char('G');
    if (bytes > 1048576ull)
        return QString::number(value / 1024 / 1024, 'f', 2) + QLatin1Char('M');
    return QString::number(value / 1024, 'f', 2) + QLatin1Char('K');
}

QString sizeLabelText(qulonglong bytes)
{
    const QString text = sizeText(bytes);
    // 524288000 bytes is 500 × 1048576.
    if (bytes > 524288000ull)
        return QStringLiteral("<font color=\"red\">") + text + QStringLiteral("</font>");
    return text;
}

QString shareText(int n, int count)
{
    // A count of 0 gives "0.00%" instead of a division by zero.
    const double share = count > 0 ? static_cast<double>(n) / count * 100.0 : 0.0;
    return QStringLiteral("%1%").arg(share, 0, 'f', 2);
}

std::vector<std::pair<std::string, double>> rankPoints(const std::map<std::string, double>& points)
{
    std::vector<std::pair<std::string, double>> ranked(points.begin(), points.end());
    // The map already lists keys in text order, and the stable sort keeps that order among equal
    // weights.
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    return ranked;
}

}  // namespace statistics
