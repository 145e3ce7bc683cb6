// The order in which Windows sorts texts for the user by default (CompareString without
// SORT_STRINGSORT, the "word sort"), without regard to case: list boxes with LBS_SORT keep
// their lines in it.
#pragma once

#include <QString>

// Negative, zero or positive as left sorts before, with or after right.
int compareWordSort(const QString& left, const QString& right);
