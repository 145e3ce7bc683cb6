// Windows' word sort, without regard to case, as its documentation describes it: every
// symbol (punctuation, spaces, other marks) sorts before every digit and digits before
// letters; accents count only between texts that are equal without them, an unaccented
// letter first; the hyphen and the apostrophe count only between texts that are equal without
// them, so that "co-op" stays beside "coop" and "DESKTOP-Z9" beside "DESKTOPZ9", a text
// without them first.
//
// Computer names are letters, digits and a few symbols, whose order is the same in the word
// sort of every locale, so Unicode's own decomposition and case folding (Qt's tables) serve
// here, and no collator, whose data would be the largest thing the program maps, is loaded.
// Symbols sort among themselves by their code, letters by their case-folded base letter.
#include "platform/user/controls/word_sort.h"

#include <QList>

#include <algorithm>
#include <compare>
#include <utility>
#include <vector>

namespace {

bool hasLittleWeight(char32_t character)
{
    return character == U'-' || character == U'\'';
}

bool isDiacritic(char32_t character)
{
    switch (QChar::category(character)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return true;
    default:
        return false;
    }
}

enum class Group { Symbol, Digit, Letter };

// One character as the first level of the sort sees it, with the accents that follow it.
struct Element {
    Group group;
    char32_t weight;
    std::vector<char32_t> diacritics;

    auto primary() const { return std::pair(group, weight); }
};

// A text as the word sort sees it: its elements, and each lightly weighted mark with the
// place it stood at.
struct WordSortKey {
    std::vector<Element> elements;
    std::vector<std::pair<qsizetype, char32_t>> marks;
};

void addCharacter(WordSortKey& key, char32_t character)
{
    if (QChar::isDigit(character)) {
        key.elements.push_back({Group::Digit, char32_t(QChar::digitValue(character)), {}});
    } else if (QChar::isLetter(character)) {
        const char32_t folded = QChar::toCaseFolded(character);
        // The sharp s sorts as "ss", as Windows sorts it.
        if (folded == U'ß') {
            key.elements.push_back({Group::Letter, U's', {}});
            key.elements.push_back({Group::Letter, U's', {}});
        } else {
            key.elements.push_back({Group::Letter, folded, {}});
        }
    } else {
        key.elements.push_back({Group::Symbol, character, {}});
    }
}

WordSortKey keyOf(const QString& text)
{
    WordSortKey key;
    const QList<uint> characters = text.normalized(QString::NormalizationForm_D).toUcs4();
    for (qsizetype place = 0; place < characters.size(); ++place) {
        const auto character = static_cast<char32_t>(characters[place]);
        if (hasLittleWeight(character))
            key.marks.emplace_back(place, character);
        else if (isDiacritic(character) && !key.elements.empty())
            key.elements.back().diacritics.push_back(character);
        else
            addCharacter(key, character);
    }
    return key;
}

int sign(std::strong_ordering order)
{
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

int comparePrimary(const WordSortKey& left, const WordSortKey& right)
{
    const std::size_t common = std::min(left.elements.size(), right.elements.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (const auto order = left.elements[i].primary() <=> right.elements[i].primary();
            order != 0)
            return sign(order);
    }
    return sign(left.elements.size() <=> right.elements.size());
}

int compareDiacritics(const WordSortKey& left, const WordSortKey& right)
{
    for (std::size_t i = 0; i < left.elements.size(); ++i) {
        if (const auto order = left.elements[i].diacritics <=> right.elements[i].diacritics;
            order != 0)
            return sign(order);
    }
    return 0;
}

} // namespace

int compareWordSort(const QString& left, const QString& right)
{
    const WordSortKey leftKey = keyOf(left);
    const WordSortKey rightKey = keyOf(right);
    if (int order = comparePrimary(leftKey, rightKey); order != 0)
        return order;
    if (int order = compareDiacritics(leftKey, rightKey); order != 0)
        return order;
    return sign(leftKey.marks <=> rightKey.marks);
}
