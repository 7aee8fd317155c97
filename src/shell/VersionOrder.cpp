#include "shell/VersionOrder.h"

#include <QString>
#include <vector>

namespace bastovin::shell {

namespace {

// One part of a version: a number, or a pre-release word by its rank (below any number).
struct Part {
    bool number = false;
    qint64 value = 0;
};

// Words we do not know still sort before a release, and before the ones we do.
qint64 wordRank(const QString& word)
{
    if (word == u"a" || word == u"alpha")
        return -3;
    if (word == u"b" || word == u"beta")
        return -2;
    if (word == u"rc" || word == u"pre" || word == u"c")
        return -1;
    return -4;
}

std::vector<Part> partsOf(QStringView text)
{
    std::vector<Part> parts;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c.isDigit()) {
            qint64 value = 0;
            while (i < text.size() && text[i].isDigit()) {
                // A run too long for 64 bits stays at its largest value rather than wrapping.
                if (value < 100'000'000'000'000'000)
                    value = value * 10 + text[i].digitValue();
                ++i;
            }
            parts.push_back({ true, value });
        } else if (c.isLetter()) {
            QString word;
            while (i < text.size() && text[i].isLetter())
                word += text[i++].toLower();
            parts.push_back({ false, wordRank(word) });
        } else {
            ++i;
        }
    }
    return parts;
}

// A missing part is the release itself: 0 against a number, above any pre-release word.
int compareParts(const Part* a, const Part* b)
{
    if (!a && !b)
        return 0;
    if (!a)
        return b->number ? (b->value > 0 ? -1 : 0) : 1;
    if (!b)
        return -compareParts(b, a);
    if (a->number != b->number)
        return a->number ? 1 : -1;
    return a->value < b->value ? -1 : (a->value > b->value ? 1 : 0);
}

} // namespace

int compareVersions(QStringView a, QStringView b)
{
    const std::vector<Part> left = partsOf(a);
    const std::vector<Part> right = partsOf(b);
    const std::size_t count = std::max(left.size(), right.size());
    for (std::size_t i = 0; i < count; ++i) {
        const int order = compareParts(i < left.size() ? &left[i] : nullptr, i < right.size() ? &right[i] : nullptr);
        if (order != 0)
            return order;
    }
    return 0;
}

} // namespace bastovin::shell
