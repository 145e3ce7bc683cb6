// Windows gives the hyphen and the apostrophe almost no weight in its word sort, so that
// "co-op" stays beside "coop" and "DESKTOP-Z9" beside "DESKTOPZ9": the texts compare first as
// if neither mark were there, all other symbols still sorting before digits and letters; only
// texts equal that way are ordered by their marks, a text without them first.
#include "platform/user/controls/word_sort.h"

#include <QCollator>
#include <QLocale>
#include <compare>
#include <utility>
#include <vector>

namespace {

bool hasLittleWeight(QChar character)
{
    return character == u'-' || character == u'\'';
}

// A text as the word sort sees it: what counts fully, and each lightly weighted mark with the
// place it stood at.
struct WordSortKey {
    QString weighted;
    std::vector<std::pair<qsizetype, char16_t>> marks;
};

WordSortKey keyOf(const QString& text)
{
    WordSortKey key;
    for (qsizetype place = 0; place < text.size(); ++place) {
        if (hasLittleWeight(text[place]))
            key.marks.emplace_back(place, text[place].unicode());
        else
            key.weighted.append(text[place]);
    }
    return key;
}

// The user's collation, without regard to case. The C locale has no collation of its own;
// English order stands in for it.
const QCollator& userCollator()
{
    static QCollator* collator = [] {
        QLocale locale = QLocale::system();
        if (locale.language() == QLocale::C)
            locale = QLocale(QLocale::English);
        auto* made = new QCollator(locale);
        made->setCaseSensitivity(Qt::CaseInsensitive);
        return made;
    }();
    return *collator;
}

} // namespace

int compareWordSort(const QString& left, const QString& right)
{
    const WordSortKey leftKey = keyOf(left);
    const WordSortKey rightKey = keyOf(right);
    if (int order = userCollator().compare(leftKey.weighted, rightKey.weighted); order != 0)
        return order;
    const auto marks = leftKey.marks <=> rightKey.marks;
    return marks < 0 ? -1 : (marks > 0 ? 1 : 0);
}
