#include "library/FolderNaming.h"

#include <QChar>

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <utility>

namespace rowless {

namespace {

// Separators that are neither blanks, dashes, connectors (the underscore)
// nor format characters, after compatibility mapping.
bool isOtherSeparator(uint c)
{
    switch (c) {
    case '/':
    case '\\':
    case '.':
    case 0x00B7:  // middle dot
    case 0x02D7:  // modifier letter minus
    case 0x2024:  // one dot leader
    case 0x2027:  // hyphenation point
    case 0x2043:  // hyphen bullet
    case 0x2212:  // minus sign
    case 0x2796:  // heavy minus sign
    case 0x30FB:  // katakana middle dot
    case 0x3002:  // ideographic full stop
        return true;
    default: return false;
    }
}

bool isSeparator(uint c)
{
    switch (QChar::category(c)) {
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Punctuation_Dash:
    case QChar::Punctuation_Connector:
    case QChar::Other_Format: return true;
    default: return QChar::isSpace(c) || isOtherSeparator(c);
    }
}

using Text = std::u32string;

std::size_t commonPrefix(const char32_t* a, const char32_t* b, std::size_t n)
{
    std::size_t i = 0;
    while (i < n && a[i] == b[i])
        ++i;
    return i;
}

std::size_t commonSuffix(const char32_t* a, std::size_t an, const char32_t* b, std::size_t bn)
{
    std::size_t i = 0;
    while (i < an && i < bn && a[an - 1 - i] == b[bn - 1 - i])
        ++i;
    return i;
}

// `longer` (n characters) without one of them equals `shorter`.
bool oneTakenOut(const char32_t* longer, const char32_t* shorter, std::size_t n)
{
    return commonPrefix(longer, shorter, n - 1) + commonSuffix(longer, n, shorter, n - 1) >= n - 1;
}

// For texts of n characters that differ inside [pre, n - suf): taking out
// s[i] and p[j], i < j, makes them equal. The smallest stretch to compare is
// i = pre and j = n - 1 - suf, where s runs one ahead of p.
bool movedLater(const char32_t* s, const char32_t* p, std::size_t n, std::size_t pre, std::size_t suf)
{
    for (std::size_t k = pre; k < n - 1 - suf; ++k) {
        if (s[k + 1] != p[k])
            return false;
    }
    return true;
}

// The two texts are equal, or equal once at most one character is taken
// out of each.
bool almostEqual(const char32_t* a, std::size_t an, const char32_t* b, std::size_t bn)
{
    if (an == bn + 1)
        return oneTakenOut(a, b, an);
    if (bn == an + 1)
        return oneTakenOut(b, a, bn);
    if (an != bn)
        return false;
    const std::size_t pre = commonPrefix(a, b, an);
    if (pre == an)
        return true;
    const std::size_t suf = commonSuffix(a, an, b, bn);
    if (pre + suf + 1 >= an)
        return true;  // one character changed
    return movedLater(a, b, an, pre, suf) || movedLater(b, a, an, pre, suf);
}

// Polynomial hashes of the runs of a text (modulo 2^64). A collision only
// costs a comparison: every match is checked on the characters.
class RunHashes {
public:
    static constexpr std::uint64_t kBase = 0x100000001B3ULL;

    explicit RunHashes(const Text& text) : prefix_(text.size() + 1, 0), power_(text.size() + 1, 1)
    {
        for (std::size_t i = 0; i < text.size(); ++i) {
            prefix_[i + 1] = prefix_[i] * kBase + static_cast<std::uint64_t>(text[i]) + 1;
            power_[i + 1] = power_[i] * kBase;
        }
    }
    std::uint64_t of(std::size_t begin, std::size_t length) const
    {
        return prefix_[begin + length] - prefix_[begin] * power_[length];
    }

private:
    std::vector<std::uint64_t> prefix_;
    std::vector<std::uint64_t> power_;
};

// A part of a folder's lenient form: the folder and where the part begins.
struct PartOf {
    std::size_t folder;
    std::size_t offset;
};

class Finder {
public:
    explicit Finder(const QStringList& folders) : named_(static_cast<std::size_t>(folders.size()), false)
    {
        for (const QString& folder : folders)
            keys_.push_back(lenientForm(folder));
        for (std::size_t f = 0; f < keys_.size(); ++f)
            indexParts(f);
    }

    void scan(const Text& row)
    {
        if (std::all_of(named_.begin(), named_.end(), [](bool n) { return n; }))
            return;
        const RunHashes hashes(row);
        for (const auto& [length, parts] : parts_) {
            for (std::size_t at = 0; at + length <= row.size(); ++at) {
                const auto found = parts.find(hashes.of(at, length));
                if (found == parts.end())
                    continue;
                for (const PartOf& part : found->second)
                    tryAround(row, part, at);
            }
        }
        for (std::size_t f : shortKeys_) {
            for (std::size_t at = 0; at <= row.size() && !named_[f]; ++at)
                tryAt(row, f, at);
        }
    }

    const std::vector<bool>& named() const { return named_; }

private:
    // Three parts of a name: any run that names it within one character
    // taken out of each holds one of them whole, at most one character from
    // its place. Names of fewer than three characters are looked for
    // everywhere.
    void indexParts(std::size_t f)
    {
        const std::size_t m = keys_[f].size();
        if (m < 3) {
            shortKeys_.push_back(f);
            return;
        }
        const std::size_t bounds[] = {0, m / 3, 2 * m / 3, m};
        const RunHashes hashes(keys_[f]);
        for (int p = 0; p < 3; ++p) {
            const std::size_t length = bounds[p + 1] - bounds[p];
            parts_[length][hashes.of(bounds[p], length)].push_back(PartOf{f, bounds[p]});
        }
    }

    // A part found at `at` of the row: the name would begin where the part
    // begins less its place in the name, give or take one character.
    void tryAround(const Text& row, const PartOf& part, std::size_t at)
    {
        const long long start = static_cast<long long>(at) - static_cast<long long>(part.offset);
        for (long long shift = -1; shift <= 1 && !named_[part.folder]; ++shift) {
            if (start + shift >= 0)
                tryAt(row, part.folder, static_cast<std::size_t>(start + shift));
        }
    }

    // The runs beginning at `at` one character shorter, as long and longer
    // than the name.
    void tryAt(const Text& row, std::size_t f, std::size_t at)
    {
        if (named_[f])
            return;
        const Text& key = keys_[f];
        for (std::size_t length = key.size() ? key.size() - 1 : 0; length <= key.size() + 1; ++length) {
            if (at + length <= row.size() && almostEqual(row.data() + at, length, key.data(), key.size())) {
                named_[f] = true;
                return;
            }
        }
    }

    std::vector<Text> keys_;
    std::vector<bool> named_;
    std::vector<std::size_t> shortKeys_;
    // By part length, the hash of each part and the folders it belongs to.
    std::unordered_map<std::size_t, std::unordered_map<std::uint64_t, std::vector<PartOf>>> parts_;
};

}  // namespace

Text lenientForm(const QString& text)
{
    const QVector<uint> folded = text.normalized(QString::NormalizationForm_KC).toCaseFolded().toUcs4();
    Text form;
    form.reserve(static_cast<std::size_t>(folded.size()));
    for (uint c : folded) {
        if (!isSeparator(c))
            form.push_back(static_cast<char32_t>(c));
    }
    return form;
}

std::vector<bool> namedFolders(const std::set<std::string>& paths, const QStringList& folders)
{
    Finder finder(folders);
    for (const std::string& path : paths)
        finder.scan(lenientForm(QString::fromStdString(path)));
    return finder.named();
}

}  // namespace rowless
