// The process-wide host table; every test case runs in a fresh process, so it starts empty.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hosts/host_table.h"

namespace {

constexpr std::uint32_t ABSENT = 0xffffffffu;

struct Entry {
    std::string name;
    std::uint32_t address;
    std::uint32_t lastSeenTick;
    bool operator==(const Entry&) const = default;
};

std::ostream& operator<<(std::ostream& stream, const Entry& entry)
{
    return stream << "{" << entry.name << ", " << entry.address << ", " << entry.lastSeenTick
                  << "}";
}

std::vector<Entry> visited;

void record(const HostEntry& entry)
{
    visited.push_back({entry.name, entry.address, entry.lastSeenTick});
}

void recordAndRemove(const HostEntry& entry)
{
    record(entry);
    hostTable.remove(entry.name);
}

// The expiry sweep's shape: hosts last seen at tick 1 go.
void recordAndRemoveSeenAtTickOne(const HostEntry& entry)
{
    record(entry);
    if (entry.lastSeenTick == 1)
        hostTable.remove(entry.name);
}

std::vector<Entry> contents()
{
    visited.clear();
    hostTable.forEach(record);
    return visited;
}

void add(const std::vector<Entry>& entries)
{
    for (const Entry& entry : entries)
        hostTable.addOrUpdate(entry.name.c_str(), entry.address, entry.lastSeenTick);
}

std::string numberedName(int number)
{
    return "HOST" + std::to_string(number);
}

void fill()
{
    for (int number = 0; number < MAX_HOSTS; ++number)
        hostTable.addOrUpdate(numberedName(number).c_str(), static_cast<std::uint32_t>(number), 0);
}

} // namespace

TEST(HostTable, AnEmptyTableFindsNothingAndWalksNothing)
{
    EXPECT_EQ(hostTable.count(), 0);
    EXPECT_EQ(hostTable.find("PC1"), -1);
    EXPECT_FALSE(hostTable.contains("PC1"));
    EXPECT_EQ(hostTable.addressOf("PC1"), ABSENT);
    EXPECT_TRUE(contents().empty());
}

TEST(HostTable, NamesMatchWholeAndByLetterCase)
{
    add({{"PC1", 1, 0}, {"pc1", 2, 0}});
    struct Lookup {
        const char* name;
        int index;
        std::uint32_t address;
    };
    for (const Lookup& lookup :
         {Lookup{"PC1", 0, 1}, Lookup{"pc1", 1, 2}, Lookup{"PC", -1, ABSENT},
          Lookup{"PC12", -1, ABSENT}, Lookup{"Pc1", -1, ABSENT}, Lookup{"", -1, ABSENT}}) {
        EXPECT_EQ(hostTable.find(lookup.name), lookup.index) << lookup.name;
        EXPECT_EQ(hostTable.contains(lookup.name), lookup.index != -1) << lookup.name;
        EXPECT_EQ(hostTable.addressOf(lookup.name), lookup.address) << lookup.name;
    }
}

// Adding a present name and updating refresh address and tick in place; the order stays that of
// first addition.
TEST(HostTable, RefreshingKeepsEachHostInItsPlace)
{
    add({{"ALPHA", 1, 10}, {"BRAVO", 2, 10}, {"CHARLIE", 3, 10}});
    hostTable.addOrUpdate("ALPHA", 11, 20);
    hostTable.update("BRAVO", 12, 21);
    hostTable.update("DELTA", 4, 21);

    EXPECT_EQ(contents(),
              (std::vector<Entry>{{"ALPHA", 11, 20}, {"BRAVO", 12, 21}, {"CHARLIE", 3, 10}}));
}

TEST(HostTable, AFullTableDropsNewNamesButRefreshesPresentOnes)
{
    fill();
    hostTable.addOrUpdate("NEWCOMER", 99, 5);
    hostTable.addOrUpdate(numberedName(MAX_HOSTS - 1).c_str(), 99, 5);

    EXPECT_EQ(hostTable.count(), MAX_HOSTS);
    EXPECT_FALSE(hostTable.contains("NEWCOMER"));
    EXPECT_EQ(contents().back(), (Entry{numberedName(MAX_HOSTS - 1), 99, 5}));

    hostTable.remove(numberedName(0).c_str());
    hostTable.addOrUpdate("NEWCOMER", 99, 6);
    EXPECT_EQ(hostTable.find("NEWCOMER"), MAX_HOSTS - 1);
}

TEST(HostTable, RemovalClosesTheGapInOrder)
{
    struct Removal {
        const char* name;
        std::vector<Entry> left;
    };
    const std::vector<Entry> three = {{"ALPHA", 1, 1}, {"BRAVO", 2, 2}, {"CHARLIE", 3, 3}};
    for (const Removal& removal :
         {Removal{"ALPHA", {three[1], three[2]}}, Removal{"BRAVO", {three[0], three[2]}},
          Removal{"CHARLIE", {three[0], three[1]}}, Removal{"DELTA", three},
          Removal{"alpha", three}}) {
        hostTable.clear();
        add(three);
        hostTable.remove(removal.name);
        EXPECT_EQ(contents(), removal.left) << "removing " << removal.name;
        EXPECT_EQ(hostTable.count(), static_cast<int>(removal.left.size()));
    }
}

// A walk whose callback removes the entry it is given still visits every entry once.
TEST(HostTable, AWalkThatRemovesEntriesVisitsEachOnce)
{
    struct Walk {
        const char* name;
        HostTable::Callback callback;
        std::vector<std::string> left;
    };
    const std::vector<Entry> four = {
        {"ALPHA", 1, 1}, {"BRAVO", 2, 2}, {"CHARLIE", 3, 1}, {"DELTA", 4, 1}};
    for (const Walk& walk : {Walk{"every entry", recordAndRemove, {}},
                             Walk{"some entries", recordAndRemoveSeenAtTickOne, {"BRAVO"}}}) {
        hostTable.clear();
        add(four);
        visited.clear();
        hostTable.forEach(walk.callback);
        EXPECT_EQ(visited, four) << walk.name;
        std::vector<std::string> left;
        for (const Entry& entry : contents())
            left.push_back(entry.name);
        EXPECT_EQ(left, walk.left) << walk.name;
    }
}

// A name too long for a HostName is refused whole: cut, it would be stored again at every
// arrival, since the cut copy never equals the name that arrives.
TEST(HostTable, ANameLongerThanFifteenCharactersIsNotStored)
{
    hostTable.addOrUpdate("ABCDEFGHIJKLMNOP", 1, 1);
    hostTable.addOrUpdate("ABCDEFGHIJKLMNOP", 1, 2);
    hostTable.addOrUpdate("ABCDEFGHIJKLMNO", 2, 3);

    EXPECT_EQ(contents(), (std::vector<Entry>{{"ABCDEFGHIJKLMNO", 2, 3}}));
}
